// The Windows program under Wine at the display scales that laptops use:
// Windows' own setting, LogPixels, in a prefix of the test's own. The
// toolkit scales the window and its drawing; at a whole scale each image
// pixel becomes an exact square block, at a fractional one the image is
// drawn smooth.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "program_window.h"

#include <cmath>
#include <set>
#include <string>

namespace {

using xsession::Image;
using xsession::WinePrefix;

constexpr double A0 = 589.0;
constexpr double B0 = 589.6;

// An image scaled up by a whole factor, each pixel a square block.
Image blocks(const Image& image, int factor) {
    Image scaled{image.width * factor, image.height * factor, {}};
    scaled.rgb.resize(static_cast<std::size_t>(scaled.width) * scaled.height * 3);
    for (int row = 0; row < scaled.height; ++row) {
        for (int column = 0; column < scaled.width; ++column) {
            const auto from = ((row / factor) * image.width + column / factor) * 3;
            const auto to = (row * scaled.width + column) * 3;
            for (int c = 0; c < 3; ++c) {
                scaled.rgb[to + c] = image.rgb[from + c];
            }
        }
    }
    return scaled;
}

std::set<std::uint32_t> colours(const Image& image) {
    std::set<std::uint32_t> found;
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
        found.insert(std::uint32_t{image.rgb[i]} << 16 | std::uint32_t{image.rgb[i + 1]} << 8 |
                     image.rgb[i + 2]);
    }
    return found;
}

class ScaledWindow : public xsession::ProgramWindow, public ::testing::WithParamInterface<int> {
  protected:
    int dpi() const { return GetParam(); }
    double scale() const { return dpi() / 96.0; }

    void before_start() override {
        const auto set = xsession::run_command(
            WinePrefix::wine({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                              "REG_DWORD", "/d", std::to_string(dpi()), "/f"}),
            environment);
        ASSERT_TRUE(set && set->status == 0) << "cannot set LogPixels";
    }

    // The toolkit's rectangle for the display, in device pixels: its
    // corners scaled and rounded down.
    xsession::Rect scaled_display_rect() const {
        const int x = static_cast<int>(std::floor(xsession::DISPLAY_X * scale()));
        const int y = static_cast<int>(std::floor(xsession::DISPLAY_Y * scale()));
        const int right =
            static_cast<int>(std::floor((xsession::DISPLAY_X + xsession::DISPLAY_SIZE) * scale()));
        const int bottom =
            static_cast<int>(std::floor((xsession::DISPLAY_Y + xsession::DISPLAY_SIZE) * scale()));
        return {x, y, right - x, bottom - y};
    }

    Image scaled_display() {
        const xsession::Rect r = scaled_display_rect();
        return client->grab(window, r.x, r.y, r.w, r.h);
    }

    // Waits until the scaled display has stopped changing for a while.
    Image settled_scaled_display() {
        return settled([this] { return scaled_display(); }, std::chrono::milliseconds(800),
                       std::chrono::milliseconds(50));
    }

    void expect_window_size() {
        int width = 0;
        int height = 0;
        client->size(window, width, height);
        EXPECT_EQ(width, static_cast<int>(std::floor(xsession::WINDOW_W * scale())));
        EXPECT_EQ(height, static_cast<int>(std::floor(xsession::WINDOW_H * scale())));
    }
};

using WholeScale = ScaledWindow;
using FractionalScale = ScaledWindow;

// 200 %: a window of 970 x 710 whose image is the model's in exact 2 x 2
// blocks, also after a key.
TEST_P(WholeScale, DrawsEachImagePixelAsAnExactSquareBlock) {
    expect_window_size();
    const int factor = static_cast<int>(scale());
    ASSERT_EQ(scaled_display_rect().w, xsession::DISPLAY_SIZE * factor);
    for (const double a : {A0, 589.1}) {
        if (a != A0) {
            client->key("Right");
        }
        const Image expected = blocks(xsession::expected_display(a, B0, 0), factor);
        Image shown;
        EXPECT_TRUE(
            xsession::wait_until([&] { return (shown = scaled_display()) == expected; }, patience))
            << "the display at " << dpi() << " DPI is not the model's image in blocks for " << a;
    }
}

// 150 %: a window of 727 x 532; the image covers 300 x 300 device pixels,
// smooth rather than blocky, and a key and a motor step still change it.
TEST_P(FractionalScale, DrawsTheImageSmoothAndFollowsKeysAndTheMotor) {
    expect_window_size();
    const xsession::Rect r = scaled_display_rect();
    EXPECT_EQ(r.w, 300);
    EXPECT_EQ(r.h, 300);
    const Image start = settled_scaled_display();
    ASSERT_EQ(start.width, 300);
    // Smoothing blends neighbouring pixels into colours the model's image
    // does not have; blocks of its pixels would have none.
    const std::set<std::uint32_t> model = colours(xsession::expected_display(A0, B0, 0));
    int blended = 0;
    for (const std::uint32_t colour : colours(start)) {
        blended += model.count(colour) == 0 ? 1 : 0;
    }
    EXPECT_GT(blended, 100) << "the image at " << dpi() << " DPI is not smoothed";

    client->key("Right");
    const Image after_key = settled_scaled_display();
    EXPECT_NE(after_key, start) << "Right changed nothing";

    client->key("Tab");
    client->key("Tab");
    client->key("Tab");
    client->key("space"); // the motor on
    client->key("space"); // and off: one step still comes
    const Image after_step = settled_scaled_display();
    EXPECT_NE(after_step, after_key) << "the motor's step changed nothing";
}

INSTANTIATE_TEST_SUITE_P(Dpi, WholeScale, ::testing::Values(192));
INSTANTIATE_TEST_SUITE_P(Dpi, FractionalScale, ::testing::Values(144));

} // namespace
