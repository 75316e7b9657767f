// The program as a native Wayland client, in a headless sway started by the
// test: its window, its image at output scales 1 and 2, and keys. Pointer
// input cannot be sent there (the headless seat has no pointer), so clicks
// and drags are left to the X11 tests.

#include <gtest/gtest.h>

#include "expected_display.h"
#include "failure_images.h"
#include "sway.h"

#include <FL/Enumerations.H>

#include <csignal>
#include <memory>
#include <set>
#include <thread>

#include <unistd.h>

#ifndef MICHELSON_PROGRAM
#error "MICHELSON_PROGRAM must name the program under test"
#endif
#ifndef MICHELSON_APP_ID
#error "MICHELSON_APP_ID must name the desktop entry"
#endif

namespace {

using drivers::blocks;
using drivers::expected_display;
using drivers::Image;

// FLTK takes the Wayland app id from the window's class from 1.4.5 on, so
// that it names the desktop entry; an earlier 1.4 takes the program's name.
#if FL_API_VERSION >= 10405
constexpr const char* APP_ID = MICHELSON_APP_ID;
#else
constexpr const char* APP_ID = "michelson";
#endif

// The start values.
constexpr double A0 = CONTROLS.wavelength_a.initial;
constexpr double B0 = CONTROLS.wavelength_b.initial;

class OnWayland : public ::testing::TestWithParam<int> {
  protected:
    int scale() const { return GetParam(); }

    void SetUp() override {
        sway = std::make_unique<drivers::Sway>();
        sway->message({"output", "*", "scale", std::to_string(scale())});
        program = std::make_unique<drivers::Process>(
            std::vector<std::string>{MICHELSON_PROGRAM},
            drivers::Process::Options{sway->client_environment(), false, -1});
        const auto found = sway->wait_for_view();
        ASSERT_TRUE(found) << "the program's window did not appear";
        view = *found;
    }

    void TearDown() override {
        if (program != nullptr && !program->exit_awaited()) {
            EXPECT_TRUE(program->running()) << "the program ended during the test";
        }
        program.reset();
        sway.reset();
    }

    // The display, in logical pixels on the screen, where the window is now:
    // the compositor moves a new window into place after it has shown it.
    drivers::Rect display_area() {
        if (const auto now = sway->wait_for_view()) {
            view = *now;
        }
        return {view.content.x + drivers::DISPLAY_X, view.content.y + drivers::DISPLAY_Y,
                drivers::DISPLAY_SIZE, drivers::DISPLAY_SIZE};
    }

    // Waits until the display shows the model's image for these settings,
    // each pixel a block of the output's scale.
    ::testing::AssertionResult shows(double nm_a, double nm_b, double reading) {
        const Image expected = blocks(expected_display(nm_a, nm_b, reading), scale());
        Image shown;
        if (drivers::wait_until(
                [&] { return (shown = sway->screenshot(display_area())) == expected; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the display at scale " << scale() << " is not the model's image for " << nm_a
               << " / " << nm_b << " nm at " << reading << "; "
               << drivers::save_failure_images(shown, expected, ++saved_images);
    }

    std::unique_ptr<drivers::Sway> sway;
    std::unique_ptr<drivers::Process> program;
    drivers::Sway::View view;
    int saved_images = 0;
};

TEST_P(OnWayland, IsANativeWindowNamedForItsDesktopEntry) {
    EXPECT_EQ(view.shell, "xdg_shell");
    EXPECT_EQ(view.app_id, APP_ID);
    EXPECT_EQ(view.title, "Interfer\xC3\xB4metro de Michelson");
    EXPECT_EQ(view.content.w, drivers::WINDOW_W);
    EXPECT_EQ(view.content.h, drivers::WINDOW_H);
    EXPECT_TRUE(shows(A0, B0, 0));
}

TEST_P(OnWayland, KeysStepTheFocusedSliderAndTheImageFollows) {
    ASSERT_TRUE(shows(A0, B0, 0));
    sway->key("Right");
    EXPECT_TRUE(shows(589.1, B0, 0));
    sway->key("Tab");
    sway->key("Left");
    EXPECT_TRUE(shows(589.1, 589.5, 0));
}

// The zoom keys on Wayland: four times Ctrl and + make 150 %, which the
// output's scale multiplies. At scale 2 the image's pixels are then 3 x 3
// device pixels, and exact blocks; at scale 1 they are 1.5 and smooth.
TEST_P(OnWayland, ZoomedTheImageIsExactBlocksAtAWholeDeviceScale) {
    ASSERT_TRUE(shows(A0, B0, 0));
    for (int i = 0; i < 4; ++i) {
        sway->key("plus", "ctrl");
    }
    constexpr double ZOOM = 1.5;
    const double device = ZOOM * scale();
    // The display's rectangle in device pixels, from the window's origin.
    const int x = static_cast<int>(drivers::DISPLAY_X * device);
    const int y = static_cast<int>(drivers::DISPLAY_Y * device);
    const int side = static_cast<int>(drivers::DISPLAY_SIZE * device);
    // The screenshot is taken in whole logical pixels around it.
    const auto shown = [&] {
        display_area();
        const drivers::Rect around{view.content.x + x / scale(), view.content.y + y / scale(),
                                   side / scale() + 2, side / scale() + 2};
        return sway->screenshot(around).crop(x % scale(), y % scale(), side, side);
    };
    if (device == static_cast<int>(device)) {
        const Image expected = blocks(expected_display(A0, B0, 0), static_cast<int>(device));
        Image last;
        EXPECT_TRUE(drivers::wait_until([&] { return (last = shown()) == expected; }))
            << "not the model's image in blocks of " << device << "; "
            << drivers::save_failure_images(last, expected, ++saved_images);
    } else {
        // Smooth: many colours blended from the model's, which blocks of
        // its pixels would not have.
        const auto colours = [](const Image& image) {
            std::set<std::uint32_t> found;
            for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
                found.insert(std::uint32_t{image.rgb[i]} << 16 |
                             std::uint32_t{image.rgb[i + 1]} << 8 | image.rgb[i + 2]);
            }
            return found;
        };
        const std::set<std::uint32_t> model = colours(expected_display(A0, B0, 0));
        EXPECT_TRUE(drivers::wait_until([&] {
            int blended = 0;
            for (const std::uint32_t colour : colours(shown())) {
                blended += model.count(colour) == 0 ? 1 : 0;
            }
            return blended > 100;
        })) << "the image at "
            << device << " device pixels per pixel is not smooth";
    }
}

INSTANTIATE_TEST_SUITE_P(Scale, OnWayland, ::testing::Values(1, 2));

// The compositor says that the seat has no keymap, as wlroots does from
// 0.18 on (sway 1.10, Debian 13) when the keyboard in use goes away while
// another stays: an external keyboard unplugged, an on-screen keyboard
// closed. FLTK 1.4.5 as released maps the empty keymap and crashes; the
// scripts' build carries the fix (third_party/). A go-between on the
// program's connection sends the message, since Debian 12's sway 1.7
// never does.
TEST(OnWaylandWithoutAKeymap, TheProgramKeepsItsKeymapAndGoesOn) {
#if !MICHELSON_FLTK_KEEPS_KEYMAP
    GTEST_SKIP() << "this FLTK has no fix for a seat without a keymap (Debian 13's 1.4.3 has "
                    "none): the program built on it crashes there";
#endif
    drivers::Sway sway;
    const std::string proxy_socket = sway.runtime_path("no-keymap-proxy");
    drivers::Process proxy({"python3", MICHELSON_NO_KEYMAP_PROXY, proxy_socket, sway.socket_path()},
                           drivers::Process::Options{{}, false, -1});
    ASSERT_TRUE(drivers::wait_until([&] { return access(proxy_socket.c_str(), F_OK) == 0; }));
    drivers::Environment environment = sway.client_environment();
    environment.emplace_back("WAYLAND_DISPLAY", proxy_socket);
    drivers::Process program({MICHELSON_PROGRAM},
                             drivers::Process::Options{environment, false, -1});
    const auto view = sway.wait_for_view();
    ASSERT_TRUE(view) << "the program's window did not appear";
    const auto display = [&] {
        const auto now = sway.wait_for_view();
        return sway.screenshot({now->content.x + drivers::DISPLAY_X,
                                now->content.y + drivers::DISPLAY_Y, drivers::DISPLAY_SIZE,
                                drivers::DISPLAY_SIZE});
    };
    sway.key("Right");
    ASSERT_TRUE(drivers::wait_until([&] { return display() == expected_display(589.1, B0, 0); }));

    ASSERT_EQ(kill(proxy.pid(), SIGUSR1), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(program.running()) << "the program ended when the seat lost its keymap";
    // The next keyboard's keymap comes with its first key.
    sway.key("Right");
    EXPECT_TRUE(drivers::wait_until([&] { return display() == expected_display(589.2, B0, 0); }));
    EXPECT_TRUE(program.running());
}

} // namespace
