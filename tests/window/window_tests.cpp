// The built program in a real window on its own Xvfb, driven only as a user
// can: keys, clicks and drags through the X server, and the close box.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "program_window.h"
#include "window_icon_pixels.h"

#include <X11/Xutil.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using drivers::expected_display;

// The start values.
constexpr double A0 = CONTROLS.wavelength_a.initial;
constexpr double B0 = CONTROLS.wavelength_b.initial;

#if MICHELSON_UNDER_WINE
// Wine writes the title into WM_NAME in Latin-1, and names the window's
// class after the program's file.
constexpr const char* TITLE_IN_WM_NAME = "Interfer\xF4metro de Michelson";
constexpr const char* WM_CLASS = "michelson.exe/michelson.exe";
#else
// The toolkit writes UTF-8 there too; the class matches the desktop entry's
// StartupWMClass.
constexpr const char* TITLE_IN_WM_NAME = "Interfer\xC3\xB4metro de Michelson";
constexpr const char* WM_CLASS = "michelson/Michelson";
#endif

class Michelson : public drivers::ProgramWindow {
  protected:
    // Seconds between two instants, as a bound on the motor steps taken.
    static double seconds(std::chrono::steady_clock::time_point from,
                          std::chrono::steady_clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    }
};

TEST_F(Michelson, StartsWithTheSodiumDoubletInAFixedFramedWindow) {
    EXPECT_TRUE(display_shows(expected_display(A0, B0, 0)));

    EXPECT_EQ(client->text_property(window, "_NET_WM_NAME"), "Interfer\xC3\xB4metro de Michelson");
    EXPECT_EQ(client->text_property(window, "WM_NAME"), TITLE_IN_WM_NAME);
    EXPECT_EQ(client->wm_class(window), WM_CLASS);
    // The application's icon, 48 x 48, pixel for pixel: 32-bit ARGB values,
    // which Xlib hands over in longs.
    const std::vector<long> icon = client->cardinal_property(window, "_NET_WM_ICON");
    ASSERT_EQ(icon.size(), 2u + 48 * 48);
    EXPECT_EQ(icon[0], 48);
    EXPECT_EQ(icon[1], 48);
    std::vector<std::uint32_t> shown;
    std::vector<std::uint32_t> artwork;
    for (int i = 0; i < 48 * 48; ++i) {
        shown.push_back(static_cast<std::uint32_t>(icon[2 + i]));
        const unsigned char* rgba = &WINDOW_ICON_RGBA[4 * i];
        artwork.push_back(std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 |
                          std::uint32_t{rgba[1]} << 8 | rgba[2]);
    }
    EXPECT_EQ(shown, artwork);

    XWindowAttributes attributes;
    XGetWindowAttributes(client->display(), window, &attributes);
    EXPECT_EQ(attributes.width, drivers::WINDOW_W);
    EXPECT_EQ(attributes.height, drivers::WINDOW_H);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(client->display(), window, &hints, &supplied), 0);
    ASSERT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(
        std::vector({hints.min_width, hints.min_height, hints.max_width, hints.max_height}),
        std::vector({drivers::WINDOW_W, drivers::WINDOW_H, drivers::WINDOW_W, drivers::WINDOW_H}));

    // The engraved frame: a 2-pixel groove around the display, with shades
    // darker and lighter than the window's background.
    const drivers::Image frame = client->grab(window, 140, 139, 204, 204);
    const drivers::Image background = client->grab(window, 5, 200, 1, 1);
    int darker = 0;
    int lighter = 0;
    for (int row = 0; row < 204; ++row) {
        for (int column = 0; column < 204; ++column) {
            const bool border = row < 2 || row >= 202 || column < 2 || column >= 202;
            if (!border) {
                continue;
            }
            const int level = frame.rgb[(row * 204 + column) * 3];
            darker += level < background.rgb[0];
            lighter += level > background.rgb[0];
        }
    }
    EXPECT_GT(darker, 400);
    EXPECT_GT(lighter, 400);
}

TEST_F(Michelson, ArrowKeysStepTheFocusedSliderAndTabMovesTheFocus) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    const struct {
        std::vector<const char*> keys;
        double a, b, reading;
    } steps[] = {
        {{"Right"}, 589.1, B0, 0},
        {{"Left", "Left"}, 588.9, B0, 0},
        {{"Tab", "Right"}, 588.9, 589.7, 0},
        {{"Tab", "Right", "Right", "Right"}, 588.9, 589.7, 0.3},
        {{"Left"}, 588.9, 589.7, 0.2},
        {{"Left", "Left", "Left"}, 588.9, 589.7, 0}, // stops at 0
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message()
                     << step.a << " / " << step.b << " nm at " << step.reading);
        for (const char* key : step.keys) {
            client->key(key);
        }
        EXPECT_TRUE(display_shows(expected_display(step.a, step.b, step.reading)));
    }
}

TEST_F(Michelson, DraggingPastEitherEndStopsAtTheRangeEnds) {
    const int far_left = 0;
    const int far_right = 1023;
    const struct {
        int track_y;
        int to_x;
        double a, b, reading;
    } drags[] = {
        {drivers::SLIDER_A_Y, far_left, 380, B0, 0},
        {drivers::SLIDER_A_Y, far_right, 780, B0, 0},
        {drivers::SLIDER_B_Y, far_left, 780, 380, 0},
        {drivers::MICROMETER_Y, far_right, 780, 380, 7000},
        {drivers::MICROMETER_Y, far_left, 780, 380, 0},
        {drivers::SLIDER_B_Y, far_right, 780, 780, 0},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(::testing::Message() << d.a << " / " << d.b << " nm at " << d.reading);
        const int from_x = d.to_x == far_left ? drivers::TRACK_RIGHT_X : drivers::TRACK_LEFT_X;
        drag({from_x, d.track_y}, {d.to_x, root({0, d.track_y}).y});
        EXPECT_TRUE(display_shows(expected_display(d.a, d.b, d.reading)));
    }
}

TEST_F(Michelson, ClicksThatChangeNoValueChangeNothing) {
    // Wavelength A to its right end, then a click on its knob there.
    drag({drivers::TRACK_LEFT_X, drivers::SLIDER_A_Y}, {1023, root({0, drivers::SLIDER_A_Y}).y});
    ASSERT_TRUE(display_shows(expected_display(780, B0, 0)));
    const drivers::Image before = settled_display();
    click({470, drivers::SLIDER_A_Y});
    // A click on the display; the keyboard focus stays where it was.
    click({drivers::DISPLAY_X + 100, drivers::DISPLAY_Y + 100});
    EXPECT_EQ(settled_display(), before);
    client->key("Left");
    EXPECT_TRUE(display_shows(expected_display(779.9, B0, 0)));
}

TEST_F(Michelson, MotorStepsTheReadingAndTakesOneLastStepAfterOff) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    const auto on = std::chrono::steady_clock::now();
    click(drivers::MOTOR_BUTTON);
    // Off just as a step appears: the next tick is then most of a period
    // away, and it is the one step that a motor switched off still takes.
    const int shown_at_off = motor_step_appearing(A0, B0, 0, 5, 100);
    ASSERT_GE(shown_at_off, 5) << "the display shows no whole number of motor steps";
    click(drivers::MOTOR_BUTTON);
    const auto off = std::chrono::steady_clock::now();

    const int steps = motor_steps_shown(A0, B0, 0, 100);
    ASSERT_GE(steps, 1) << "the display shows no whole number of motor steps";
    // Never faster than one step per period, plus the last step after off.
    EXPECT_LE(steps, static_cast<int>(seconds(on, off) / 0.1) + 2);
    // Exactly one more step; two only if the program was held up for most
    // of a period between drawing a step and taking the click, so that the
    // next tick overtook it. A motor that stopped at once would show none.
    // (The exact count of one is pinned in-process by the app tests.)
    EXPECT_GE(steps - shown_at_off, 1);
    EXPECT_LE(steps - shown_at_off, 2);
    // Stopped.
    const drivers::Image stopped = display();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(display(), stopped);
}

TEST_F(Michelson, QuickOffAndOnDoesNotSpeedTheMotorUp) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    const auto on = std::chrono::steady_clock::now();
    click(drivers::MOTOR_BUTTON);
    for (int burst = 0; burst < 3; ++burst) {
        std::this_thread::sleep_for(400ms);
        click(drivers::MOTOR_BUTTON);
        click(drivers::MOTOR_BUTTON);
    }
    std::this_thread::sleep_for(400ms);
    click(drivers::MOTOR_BUTTON);
    const auto off = std::chrono::steady_clock::now();

    const int steps = motor_steps_shown(A0, B0, 0, 200);
    ASSERT_GE(steps, 1) << "the display shows no whole number of motor steps";
    EXPECT_LE(steps, static_cast<int>(seconds(on, off) / 0.1) + 2);
}

// The motor follows completed switches only. A press on Motor that is held
// while the motor steps, slid off and let go beside the button switches
// nothing; let go over the button, it switches. Either way the button shows
// what the motor does.
TEST_F(Michelson, APressSlidOffTheMotorButtonSwitchesNothing) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    // The focus on Motor (Tab from wavelength A past B and the micrometer),
    // where a click would put it too, so that the button is drawn focused in
    // every picture of it.
    for (int i = 0; i < 3; ++i) {
        client->key("Tab");
    }
    const auto button = [&] {
        const drivers::Rect r = drivers::MOTOR_RECT;
        return settled([&] { return client->grab(window, r.x, r.y, r.w, r.h); }, 300ms);
    };
    const auto changing = [&] {
        const drivers::Image before = display();
        return drivers::wait_until([&] { return display() != before; }, 1500ms);
    };
    const drivers::Image off = button();
    client->key("space");
    ASSERT_TRUE(changing()) << "Space on Motor started nothing";
    const drivers::Image on = button();
    ASSERT_TRUE(on != off) << "the button looks the same on and off";

    const drivers::Point over = root(drivers::MOTOR_BUTTON);
    const drivers::Point beside = root({drivers::MOTOR_BUTTON.x, drivers::DISPLAY_Y + 40});
    const auto press_and_hold = [&] {
        client->mouse_move(over.x, over.y);
        client->mouse_button(true);
        // Held across several of the motor's ticks, which go on meanwhile.
        const drivers::Image pressed = display();
        std::this_thread::sleep_for(350ms);
        EXPECT_TRUE(display() != pressed) << "the motor stopped while the button was held";
    };

    press_and_hold();
    client->mouse_move(beside.x, beside.y);
    client->sync();
    std::this_thread::sleep_for(50ms);
    client->mouse_button(false);
    EXPECT_EQ(button(), on) << "the button no longer shows the motor on";
    EXPECT_TRUE(changing()) << "the motor stopped after a press that was slid off";
    EXPECT_TRUE(changing()) << "the motor stopped after a press that was slid off";

    // Let go over the button just after a step has appeared, most of a
    // period before the next: the motor is off, takes the one step already
    // scheduled, and stops.
    press_and_hold();
    const drivers::Image held = display();
    ASSERT_TRUE(drivers::wait_until([&] { return display() != held; }, 1500ms));
    const drivers::Image at_release = display();
    client->mouse_button(false);
    const drivers::Image stopped = settled_display();
    const auto steps_in = [&](const drivers::Image& image) {
        for (int steps = 0; steps <= 1000; ++steps) {
            if (image == expected_display(A0, B0, expected::reading_after_steps(0, steps))) {
                return steps;
            }
        }
        return -1;
    };
    const int steps_at_release = steps_in(at_release);
    ASSERT_GE(steps_at_release, 1) << "the display shows no whole number of motor steps";
    EXPECT_GE(steps_in(stopped) - steps_at_release, 1);
    EXPECT_LE(steps_in(stopped) - steps_at_release, 2);
    EXPECT_EQ(button(), off);
    EXPECT_FALSE(changing()) << "the motor still runs after it was switched off";
}

TEST_F(Michelson, MotorKeepsTurningPastTheEndOfTheScale) {
    drag({drivers::TRACK_LEFT_X, drivers::MICROMETER_Y},
         {1023, root({0, drivers::MICROMETER_Y}).y});
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 7000)));
    const drivers::Image at_end = display();
    click(drivers::MOTOR_BUTTON);
    ASSERT_TRUE(drivers::wait_until([&] { return display() != at_end; }));
    click(drivers::MOTOR_BUTTON);
    EXPECT_GE(motor_steps_shown(A0, B0, 7000, 100), 1);
}

TEST_F(Michelson, EscapeOrTheCloseBoxEndsWithStatusZero) {
    // Each way of closing on a program of its own. Escape while a number is
    // typed on the focused slider drops the number and leaves the window
    // open; the next Escape closes it. A first key shows that the window
    // has the keyboard.
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    client->key("Right");
    ASSERT_TRUE(display_shows(expected_display(A0 + 0.1, B0, 0)));
    client->key("5");
    client->key("Escape");
    client->key("Right");
    EXPECT_TRUE(display_shows(expected_display(A0 + 0.2, B0, 0)));
    EXPECT_TRUE(program->running());
    client->key("Escape");
    EXPECT_EQ(program->wait_exit(), std::optional<int>(0));

    TearDown();
    SetUp();
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    client->close_window(window);
    EXPECT_EQ(program->wait_exit(), std::optional<int>(0));
}

} // namespace
