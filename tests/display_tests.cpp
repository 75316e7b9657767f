// Fl_FastImage on a real (virtual) screen: what it draws, and exactly where.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "Fl_FastImage.h"
#include "x_session.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdlib>
#include <memory>

namespace {

// An odd size and offset, so that swapped or off-by-one geometry shows.
constexpr int IMAGE_X = 11;
constexpr int IMAGE_Y = 7;
constexpr int IMAGE_W = 37;
constexpr int IMAGE_H = 23;
constexpr int WINDOW_W = 60;
constexpr int WINDOW_H = 40;

class FastImageOnScreen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<xtest::Xvfb>();
        setenv("DISPLAY", server->display_name().c_str(), 1);
        fl_open_display();
        client = std::make_unique<xtest::Client>(server->display_name());
    }

    static void TearDownTestSuite() {
        client.reset();
        fl_close_display();
        server.reset();
    }

    void SetUp() override {
        window = std::make_unique<Fl_Window>(WINDOW_W, WINDOW_H);
        image = new Fl_FastImage(IMAGE_X, IMAGE_Y, IMAGE_W, IMAGE_H);
        window->end();
        window->show();
    }

    void TearDown() override { window.reset(); }

    xtest::Image grab() { return client->grab(fl_xid(window.get()), 0, 0, WINDOW_W, WINDOW_H); }

    // Lets the toolkit draw until the window shows `expected` inside the
    // image's rectangle; returns the whole window's pixels.
    xtest::Image shown_after_drawing(const xtest::Image& expected) {
        xtest::Image shown;
        xtest::wait_until([&] {
            Fl::wait(0.01);
            shown = grab();
            return inside(shown) == expected;
        });
        return shown;
    }

    static xtest::Image inside(const xtest::Image& whole) {
        if (whole.width != WINDOW_W || whole.height != WINDOW_H) {
            return {}; // not on screen yet
        }
        xtest::Image part{IMAGE_W, IMAGE_H, {}};
        for (int row = IMAGE_Y; row < IMAGE_Y + IMAGE_H; ++row) {
            const auto* start = whole.rgb.data() + (row * whole.width + IMAGE_X) * 3;
            part.rgb.insert(part.rgb.end(), start, start + IMAGE_W * 3);
        }
        return part;
    }

    // The pixels of `whole` outside the image's rectangle, blanked inside.
    static xtest::Image outside(xtest::Image whole) {
        if (whole.width != WINDOW_W || whole.height != WINDOW_H) {
            return whole;
        }
        for (int row = IMAGE_Y; row < IMAGE_Y + IMAGE_H; ++row) {
            std::fill_n(whole.rgb.begin() + (row * whole.width + IMAGE_X) * 3, IMAGE_W * 3, 0);
        }
        return whole;
    }

    static std::unique_ptr<xtest::Xvfb> server;
    static std::unique_ptr<xtest::Client> client;
    std::unique_ptr<Fl_Window> window;
    Fl_FastImage* image = nullptr;
};

std::unique_ptr<xtest::Xvfb> FastImageOnScreen::server;
std::unique_ptr<xtest::Client> FastImageOnScreen::client;

TEST_F(FastImageOnScreen, NewImageIsBlackAndFilledBufferIsDrawnOverExactlyItsRectangle) {
    const xtest::Image black{IMAGE_W, IMAGE_H, std::vector<std::uint8_t>(IMAGE_W * IMAGE_H * 3, 0)};
    const xtest::Image before = shown_after_drawing(black);
    ASSERT_EQ(inside(before), black);

    // Pure red, then a pattern that differs in every pixel and channel, so
    // that a wrong stride, channel order or offset shows.
    std::vector<std::uint8_t> red(IMAGE_W * IMAGE_H * 4);
    std::vector<std::uint8_t> pattern(IMAGE_W * IMAGE_H * 4);
    for (int i = 0; i < IMAGE_W * IMAGE_H; ++i) {
        red[4 * i] = 255;
        pattern[4 * i] = static_cast<std::uint8_t>(i % IMAGE_W * 6);
        pattern[4 * i + 1] = static_cast<std::uint8_t>(i / IMAGE_W * 11);
        pattern[4 * i + 2] = static_cast<std::uint8_t>(i * 7);
        pattern[4 * i + 3] = 0xEE; // never read
    }
    for (const auto* fill : {&red, &pattern}) {
        std::copy(fill->begin(), fill->end(), image->pixels);
        image->redraw();
        const xtest::Image expected = xtest::image_from_rgbx(fill->data(), IMAGE_W, IMAGE_H);
        const xtest::Image after = shown_after_drawing(expected);
        EXPECT_EQ(inside(after), expected);
        EXPECT_EQ(outside(after), outside(before));
    }
}

} // namespace
