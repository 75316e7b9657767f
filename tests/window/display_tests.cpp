// Fl_FastImage on a real (virtual) screen: what it draws, and exactly where.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "Fl_FastImage.h"
#include "image.h"
#include "process.h"
#include "x_client.h"
#include "xvfb.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// An odd size and offset, so that swapped or off-by-one geometry shows.
constexpr int IMAGE_X = 11;
constexpr int IMAGE_Y = 7;
constexpr int IMAGE_W = 37;
constexpr int IMAGE_H = 23;
constexpr int WINDOW_W = 60;
constexpr int BYTES = Fl_FastImage::BYTES_PER_PIXEL;
constexpr int WINDOW_H = 40;

// A pattern that differs in every pixel and channel, so that a wrong stride,
// channel order or offset shows.
std::vector<std::uint8_t> pattern_pixels() {
    std::vector<std::uint8_t> pattern(IMAGE_W * IMAGE_H * BYTES);
    for (int i = 0; i < IMAGE_W * IMAGE_H; ++i) {
        pattern[BYTES * i] = static_cast<std::uint8_t>(i % IMAGE_W * 6);
        pattern[BYTES * i + 1] = static_cast<std::uint8_t>(i / IMAGE_W * 11);
        pattern[BYTES * i + 2] = static_cast<std::uint8_t>(i * 7);
        pattern[BYTES * i + 3] = 0xEE; // never read
    }
    return pattern;
}

class FastImageOnScreen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<drivers::Xvfb>();
        for (const auto& [name, value] : drivers::x11_environment(server->display_name())) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        fl_open_display();
        client = std::make_unique<drivers::Client>(server->display_name());
    }

    static void TearDownTestSuite() {
        client.reset();
        fl_close_display();
        server.reset();
    }

    void SetUp() override { make_window(IMAGE_W, IMAGE_H); }

    void TearDown() override { window.reset(); }

    void make_window(int image_w, int image_h) {
        window = std::make_unique<Fl_Window>(WINDOW_W, WINDOW_H);
        image = new Fl_FastImage(IMAGE_X, IMAGE_Y, image_w, image_h);
        window->end();
        window->show();
    }

    drivers::Image grab() const {
        return client->grab(fl_xid(window.get()), 0, 0, WINDOW_W, WINDOW_H);
    }

    // Lets the toolkit draw until `shown(window's pixels)` holds; returns
    // the window's pixels.
    template <typename Condition> drivers::Image drawn_until(Condition shown) {
        drivers::Image whole;
        drivers::wait_until([&] {
            Fl::wait(0.01);
            whole = grab();
            return whole.width == WINDOW_W && whole.height == WINDOW_H && shown(whole);
        });
        return whole;
    }

    // Lets the toolkit draw until the image's rectangle shows `expected`.
    drivers::Image shown_after_drawing(const drivers::Image& expected) {
        return drawn_until([&](const drivers::Image& whole) { return inside(whole) == expected; });
    }

    static drivers::Image inside(const drivers::Image& whole) {
        return whole.crop(IMAGE_X, IMAGE_Y, IMAGE_W, IMAGE_H);
    }

    // The pixels of `whole` outside a rectangle, blanked inside it.
    static drivers::Image outside(drivers::Image whole, int x = IMAGE_X, int y = IMAGE_Y,
                                  int w = IMAGE_W, int h = IMAGE_H) {
        for (int row = y; row < y + h; ++row) {
            std::fill_n(whole.rgb.begin() + (row * whole.width + x) * 3, w * 3, 0);
        }
        return whole;
    }

    // `base` with a rectangle, clipped to it, painted black and then the top
    // left of `content` (if any) drawn at its corner.
    static drivers::Image painted(drivers::Image base, int x, int y, int w, int h,
                                  const drivers::Image* content = nullptr) {
        for (int row = std::max(y, 0); row < std::min(y + h, base.height); ++row) {
            for (int column = std::max(x, 0); column < std::min(x + w, base.width); ++column) {
                const bool inside_content =
                    content != nullptr && row - y < content->height && column - x < content->width;
                for (int c = 0; c < 3; ++c) {
                    base.rgb[(row * base.width + column) * 3 + c] =
                        inside_content
                            ? content->rgb[((row - y) * content->width + column - x) * 3 + c]
                            : 0;
                }
            }
        }
        return base;
    }

    // The window's own background, as a window without the image shows it.
    static drivers::Image background() {
        Fl_Window empty(WINDOW_W, WINDOW_H);
        empty.end();
        empty.show();
        const drivers::Image unpainted{WINDOW_W, WINDOW_H,
                                       std::vector<std::uint8_t>(WINDOW_W * WINDOW_H * 3, 0)};
        drivers::Image shown;
        drivers::Image previous;
        // Drawn: two grabs a moment apart agree, and show more than the
        // black that a window not yet painted can read back as.
        drivers::wait_until([&] {
            Fl::wait(0.05);
            previous = shown;
            shown = client->grab(fl_xid(&empty), 0, 0, WINDOW_W, WINDOW_H);
            return shown.width == WINDOW_W && shown == previous && shown != unpainted;
        });
        return shown;
    }

    static std::unique_ptr<drivers::Xvfb> server;
    static std::unique_ptr<drivers::Client> client;
    std::unique_ptr<Fl_Window> window;
    Fl_FastImage* image = nullptr;
};

std::unique_ptr<drivers::Xvfb> FastImageOnScreen::server;
std::unique_ptr<drivers::Client> FastImageOnScreen::client;

TEST_F(FastImageOnScreen, NewImageIsBlackAndFilledBufferIsDrawnOverExactlyItsRectangle) {
    // The whole window drawn: its background, and the new image black.
    const drivers::Image before = painted(background(), IMAGE_X, IMAGE_Y, IMAGE_W, IMAGE_H);
    EXPECT_EQ(drawn_until([&](const drivers::Image& whole) { return whole == before; }), before);

    std::vector<std::uint8_t> red(IMAGE_W * IMAGE_H * BYTES);
    for (int i = 0; i < IMAGE_W * IMAGE_H; ++i) {
        red[BYTES * i] = 255;
    }
    const std::vector<std::uint8_t> pattern = pattern_pixels();
    for (const std::vector<std::uint8_t>* fill : {&std::as_const(red), &pattern}) {
        std::copy(fill->begin(), fill->end(), image->pixels);
        image->redraw();
        const drivers::Image expected = drivers::image_from_rgbx(fill->data(), IMAGE_W, IMAGE_H);
        const drivers::Image after = shown_after_drawing(expected);
        EXPECT_EQ(inside(after), expected);
        EXPECT_EQ(outside(after), outside(before));
    }
}

// The buffer keeps its size when the widget is resized; the widget shows the
// part of it that its new rectangle covers, never reads past it, and paints
// the rest of its rectangle black.
TEST_F(FastImageOnScreen, ResizedWidgetDrawsTheBufferAtItsOwnSize) {
    const std::vector<std::uint8_t> pattern = pattern_pixels();
    std::copy(pattern.begin(), pattern.end(), image->pixels);
    const drivers::Image whole = drivers::image_from_rgbx(pattern.data(), IMAGE_W, IMAGE_H);
    const drivers::Image empty = background();

    const struct {
        int x, y, w, h;
    } geometries[] = {
        {IMAGE_X, IMAGE_Y, 20, 9},          // smaller: its top left part
        {3, 2, IMAGE_W + 15, IMAGE_H + 12}, // larger, and moved: all of it
    };
    for (const auto& g : geometries) {
        SCOPED_TRACE(::testing::Message() << g.w << " x " << g.h);
        image->resize(g.x, g.y, g.w, g.h);
        window->redraw();
        EXPECT_EQ(image->buffer_width(), IMAGE_W);
        EXPECT_EQ(image->buffer_height(), IMAGE_H);
        const drivers::Image expected = painted(empty, g.x, g.y, g.w, g.h, &whole);
        EXPECT_EQ(drawn_until([&](const drivers::Image& shown) { return shown == expected; }),
                  expected);
    }
}

// Redrawn alone after growing, with no window redraw to paint over what it
// leaves: the part beyond the buffer is black, not what was there before.
TEST_F(FastImageOnScreen, GrownWidgetRedrawnAlonePaintsBeyondItsBuffer) {
    const std::vector<std::uint8_t> pattern = pattern_pixels();
    std::copy(pattern.begin(), pattern.end(), image->pixels);
    image->redraw();
    const drivers::Image whole = drivers::image_from_rgbx(pattern.data(), IMAGE_W, IMAGE_H);
    const drivers::Image before = shown_after_drawing(whole);

    image->resize(IMAGE_X, IMAGE_Y, IMAGE_W + 9, IMAGE_H + 6);
    image->redraw();
    const drivers::Image expected =
        painted(before, IMAGE_X, IMAGE_Y, IMAGE_W + 9, IMAGE_H + 6, &whole);
    EXPECT_EQ(drawn_until([&](const drivers::Image& shown) { return shown == expected; }),
              expected);
}

// A widget whose buffer could not be allocated reads nothing and shows
// black, however large it claims to be.
TEST_F(FastImageOnScreen, WidgetWithoutABufferShowsBlack) {
    const drivers::Image empty = background();
    window.reset();
    make_window(1 << 30, 1 << 30);
    ASSERT_EQ(image->pixels, nullptr);
    EXPECT_EQ(image->buffer_width(), 0);
    EXPECT_EQ(image->buffer_height(), 0);
    const drivers::Image expected = painted(empty, IMAGE_X, IMAGE_Y, WINDOW_W, WINDOW_H);
    EXPECT_EQ(drawn_until([&](const drivers::Image& whole) { return whole == expected; }),
              expected);
}

} // namespace
