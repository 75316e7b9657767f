// The program at the display scales of high-DPI laptops and projectors. The
// toolkit scales the window and its drawing: at a whole scale each image
// pixel becomes an exact square block, at a fractional one the image is
// drawn smooth. The scale comes from the desktop: under Wine, Windows' own
// setting, LogPixels, in a prefix of the test's own; on X11, the Xft.dpi
// resource that GNOME and KDE set. On X11 the keyboard zoom (Ctrl with +, -
// and 0) scales the window as well.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "program_window.h"

#include <cmath>
#include <set>
#include <string>

namespace {

using drivers::blocks;
using drivers::Image;

// The start values.
constexpr double A0 = CONTROLS.wavelength_a.initial;
constexpr double B0 = CONTROLS.wavelength_b.initial;

std::set<std::uint32_t> colours(const Image& image) {
    std::set<std::uint32_t> found;
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
        found.insert(std::uint32_t{image.rgb[i]} << 16 | std::uint32_t{image.rgb[i + 1]} << 8 |
                     image.rgb[i + 2]);
    }
    return found;
}

// A scaled window's parts, in device pixels.
class Scaled : public drivers::ProgramWindow {
  protected:
    // The toolkit's rectangle for the display: its corners scaled and
    // rounded down.
    static drivers::Rect display_rect(double scale) {
        const int x = static_cast<int>(std::floor(drivers::DISPLAY_X * scale));
        const int y = static_cast<int>(std::floor(drivers::DISPLAY_Y * scale));
        const int right =
            static_cast<int>(std::floor((drivers::DISPLAY_X + drivers::DISPLAY_SIZE) * scale));
        const int bottom =
            static_cast<int>(std::floor((drivers::DISPLAY_Y + drivers::DISPLAY_SIZE) * scale));
        return {x, y, right - x, bottom - y};
    }

    Image scaled_display(double scale) {
        const drivers::Rect r = display_rect(scale);
        return client->grab(window, r.x, r.y, r.w, r.h);
    }

    // Waits until the scaled display has stopped changing for a while.
    Image settled_scaled_display(double scale) {
        return settled([this, scale] { return scaled_display(scale); },
                       std::chrono::milliseconds(800), std::chrono::milliseconds(50));
    }

    // Waits until the scaled display leaves `before`, then until it has
    // settled: a slow program may still show `before` for a while after a
    // key.
    Image settled_after_change(double scale, const Image& before) {
        drivers::wait_until([&] { return scaled_display(scale) != before; }, patience);
        return settled_scaled_display(scale);
    }

    static int scaled_size(int size, double scale) {
        return static_cast<int>(std::floor(size * scale));
    }

    ::testing::AssertionResult has_size_at(double scale) {
        int width = 0;
        int height = 0;
        const bool sized = drivers::wait_until(
            [&] {
                client->size(window, width, height);
                return width == scaled_size(drivers::WINDOW_W, scale) &&
                       height == scaled_size(drivers::WINDOW_H, scale);
            },
            patience);
        if (sized) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the window is " << width << " x " << height << " at scale " << scale;
    }

    // The display shows the model's image in exact blocks of `factor`.
    ::testing::AssertionResult shows_blocks(double nm_a, int factor) {
        const Image expected = blocks(drivers::expected_display(nm_a, B0, 0), factor);
        if (drivers::wait_until([&] { return scaled_display(factor) == expected; }, patience)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the display is not the model's image for " << nm_a
                                             << " nm in blocks of " << factor;
    }

    // Smoothing blends neighbouring pixels into colours that the model's
    // image does not have; blocks of its pixels would have none.
    static int blended_colours(const Image& shown, double nm_a) {
        const std::set<std::uint32_t> model = colours(drivers::expected_display(nm_a, B0, 0));
        int blended = 0;
        for (const std::uint32_t colour : colours(shown)) {
            blended += model.count(colour) == 0 ? 1 : 0;
        }
        return blended;
    }
};

// Started at a display scale of `GetParam()` dots per inch.
class ScaledWindow : public Scaled, public ::testing::WithParamInterface<int> {
  protected:
    int dpi() const { return GetParam(); }
    double scale() const { return dpi() / 96.0; }

    void before_start() override {
#if MICHELSON_UNDER_WINE
        const auto set = drivers::run_command(
            drivers::WinePrefix::wine({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v",
                                       "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi()),
                                       "/f"}),
            environment);
        ASSERT_TRUE(set && set->status == 0) << "cannot set LogPixels";
        wine_prefix->end_session();
#else
        // The server keeps it after this client leaves: it never resets.
        drivers::Client(server->display_name())
            .set_root_property("RESOURCE_MANAGER", "Xft.dpi:\t" + std::to_string(dpi()) + "\n");
#endif
    }
};

using WholeScale = ScaledWindow;
using FractionalScale = ScaledWindow;

// 200 %: a window of 970 x 710 whose image is the model's in exact 2 x 2
// blocks, also after a key.
TEST_P(WholeScale, DrawsEachImagePixelAsAnExactSquareBlock) {
    EXPECT_TRUE(has_size_at(scale()));
    const int factor = static_cast<int>(scale());
    ASSERT_EQ(display_rect(scale()).w, drivers::DISPLAY_SIZE * factor);
    EXPECT_TRUE(shows_blocks(A0, factor));
    client->key("Right");
    EXPECT_TRUE(shows_blocks(589.1, factor));
}

// 150 %: a window of 727 x 532; the image covers 300 x 300 device pixels,
// smooth rather than blocky, and a key and a motor step still change it.
TEST_P(FractionalScale, DrawsTheImageSmoothAndFollowsKeysAndTheMotor) {
    EXPECT_TRUE(has_size_at(scale()));
    const drivers::Rect r = display_rect(scale());
    EXPECT_EQ(r.w, 300);
    EXPECT_EQ(r.h, 300);
    const Image start = settled_scaled_display(scale());
    ASSERT_EQ(start.width, 300);
    EXPECT_GT(blended_colours(start, A0), 100)
        << "the image at " << dpi() << " DPI is not smoothed";

    client->key("Right");
    const Image after_key = settled_after_change(scale(), start);
    EXPECT_NE(after_key, start) << "Right changed nothing";

    client->key("Tab");
    client->key("Tab");
    client->key("Tab");
    client->key("space"); // the motor on
    client->key("space"); // and off: one step still comes
    const Image after_step = settled_after_change(scale(), after_key);
    EXPECT_NE(after_step, after_key) << "the motor's step changed nothing";
}

INSTANTIATE_TEST_SUITE_P(Dpi, WholeScale, ::testing::Values(192));
INSTANTIATE_TEST_SUITE_P(Dpi, FractionalScale, ::testing::Values(144));

#if !MICHELSON_UNDER_WINE
using KeyboardZoom = Scaled;

// FLTK's zoom keys, as a teacher enlarges the window for a projector. The
// toolkit shows its new scale in a small box over the middle of the window
// for a moment; the image at 589 nm has no blue, and the box has.
TEST_F(KeyboardZoom, CtrlPlusMinusAndZeroScaleTheWindowAndItsImage) {
    const auto zoom = [this](const char* key, int times) {
        for (int i = 0; i < times; ++i) {
            client->key(key, {"Control_L"});
        }
    };
    // The display inside by a pixel (at a fractional scale its edge may
    // share a device pixel with the frame), once the scale box has come
    // and gone.
    const auto without_the_scale_box = [this](double scale) {
        Image shown;
        bool box = false;
        const auto look = [&] {
            const Image whole = scaled_display(scale);
            shown = whole.crop(1, 1, whole.width - 2, whole.height - 2);
            box = false;
            for (std::size_t i = 2; i < shown.rgb.size() && !box; i += 3) {
                box = shown.rgb[i] != 0;
            }
            return !shown.rgb.empty();
        };
        drivers::wait_until([&] { return look() && box; }, std::chrono::seconds(3));
        drivers::wait_until([&] { return look() && !box; }, patience);
        return shown;
    };

    zoom("plus", 6); // 100 % to 200 %
    ASSERT_TRUE(has_size_at(2));
    EXPECT_TRUE(shows_blocks(A0, 2));

    zoom("0", 1); // back to the display's scale
    ASSERT_TRUE(has_size_at(1));
    EXPECT_TRUE(display_shows(drivers::expected_display(A0, B0, 0)));

    zoom("plus", 4); // 150 %
    ASSERT_TRUE(has_size_at(1.5));
    EXPECT_GT(blended_colours(without_the_scale_box(1.5), A0), 100);

    zoom("0", 1);
    zoom("minus", 1); // 90 %
    ASSERT_TRUE(has_size_at(0.9));
    EXPECT_GT(blended_colours(without_the_scale_box(0.9), A0), 100);
}
#endif

} // namespace
