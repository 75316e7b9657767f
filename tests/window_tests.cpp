// The built program in a real window on its own Xvfb, driven only as a user
// can: keys, clicks and drags through the X server, and the close box.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "program_window.h"

#include <X11/Xutil.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using xtest::expected_display;

// Both in nm. The tests build the expected start image from these two, so they must equal the
// program's start values. The literals 589.1, 588.9 and 589.7 further down lie one 0.1 nm key step
// away and have to move with them.
constexpr double A0 = 589.0;
constexpr double B0 = 589.6;

class Michelson : public xtest::ProgramWindow {
  protected:
    // Seconds between two instants, as a bound on the motor steps taken.
    static double seconds(std::chrono::steady_clock::time_point from,
                          std::chrono::steady_clock::time_point to) {
        // A duration of double keeps the fraction: 1.25 s stays 1.25, where whole seconds would
        // cut the step bound short.
        return std::chrono::duration<double>(to - from).count();
    }
};

TEST_F(Michelson, StartsWithTheSodiumDoubletInAFixedFramedWindow) {
    EXPECT_TRUE(display_shows(expected_display(A0, B0, 0)));

    EXPECT_EQ(client->utf8_property(window, "_NET_WM_NAME"), "Interfer\xC3\xB4metro de Michelson");
    EXPECT_EQ(client->utf8_property(window, "WM_NAME"), "Interfer\xC3\xB4metro de Michelson");
    // Matched with the desktop entry's StartupWMClass; the icon is 48 x 48.
    EXPECT_EQ(client->wm_class(window), "michelson/Michelson");
    const std::vector<long> icon = client->cardinal_property(window, "_NET_WM_ICON");
    // Two leading values, width and height, then one per pixel: 2 + 2304 = 2306. The assertion
    // guards the indexing below.
    ASSERT_EQ(icon.size(), 2u + 48 * 48);
    EXPECT_EQ(icon[0], 48);
    EXPECT_EQ(icon[1], 48);

    XWindowAttributes attributes;
    XGetWindowAttributes(client->display(), window, &attributes);
    EXPECT_EQ(attributes.width, xtest::WINDOW_W);
    EXPECT_EQ(attributes.height, xtest::WINDOW_H);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(client->display(), window, &hints, &supplied), 0);
    // The minimum and maximum fields mean something only when their flags are set. Equal minimum
    // and maximum sizes are what keep the window from being resized.
    ASSERT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(std::vector({hints.min_width, hints.min_height, hints.max_width, hints.max_height}),
              std::vector({xtest::WINDOW_W, xtest::WINDOW_H, xtest::WINDOW_W, xtest::WINDOW_H}));

    // The engraved frame: a 2-pixel groove around the display, with shades
    // darker and lighter than the window's background.
    const xtest::Image frame = client->grab(window, 140, 139, 204, 204);
    // One pixel of plain window background, the reference level for the groove's shades.
    const xtest::Image background = client->grab(window, 5, 200, 1, 1);
    int darker = 0;
    int lighter = 0;
    for (int row = 0; row < 204; ++row) {
        for (int column = 0; column < 204; ++column) {
            // The grab is 204 wide, 2 + 200 + 2, so indices 0, 1, 202 and 203 are groove. The ring
            // holds 204 * 204 - 200 * 200 = 1616 pixels, and each shade must cover more than 400
            // of them.
            const bool border = row < 2 || row >= 202 || column < 2 || column >= 202;
            if (!border) {
                continue;
            }
            // Pixels lie row by row, three bytes each; the first byte alone serves as the
            // brightness.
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
    // The rows build on each other, in values and in focus: the two Left presses start from 589.1
    // and end at 588.9, and each Tab moves on from the slider used before.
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
    // These rows are cumulative too: a slider that is not dragged keeps the value an earlier row
    // left it at.
    const struct {
        int track_y;
        int to_x;
        double a, b, reading;
    } drags[] = {
        {xtest::SLIDER_A_Y, far_left, 380, B0, 0},
        {xtest::SLIDER_A_Y, far_right, 780, B0, 0},
        {xtest::SLIDER_B_Y, far_left, 780, 380, 0},
        {xtest::MICROMETER_Y, far_right, 780, 380, 7000},
        {xtest::MICROMETER_Y, far_left, 780, 380, 0},
        {xtest::SLIDER_B_Y, far_right, 780, 780, 0},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(::testing::Message() << d.a << " / " << d.b << " nm at " << d.reading);
        // The press lands at the end of the track opposite the target, so each drag crosses the
        // whole track before running past its end.
        const int from_x = d.to_x == far_left ? xtest::TRACK_RIGHT_X : xtest::TRACK_LEFT_X;
        // The start point is in window coordinates, the target in root coordinates. Hence only the
        // target's y goes through root(), while x is already a screen position.
        drag({from_x, d.track_y}, {d.to_x, root({0, d.track_y}).y});
        EXPECT_TRUE(display_shows(expected_display(d.a, d.b, d.reading)));
    }
}

TEST_F(Michelson, ClicksThatChangeNoValueChangeNothing) {
    // Wavelength A to its right end, then a click on its knob there.
    drag({xtest::TRACK_LEFT_X, xtest::SLIDER_A_Y}, {1023, root({0, xtest::SLIDER_A_Y}).y});
    ASSERT_TRUE(display_shows(expected_display(780, B0, 0)));
    const xtest::Image before = settled_display();
    click({470, xtest::SLIDER_A_Y});
    // A click on the display; the keyboard focus stays where it was.
    click({xtest::DISPLAY_X + 100, xtest::DISPLAY_Y + 100});
    EXPECT_EQ(settled_display(), before);
    // One step down from 780 to 779.9 shows that wavelength A still has the focus after the click
    // on the display.
    client->key("Left");
    EXPECT_TRUE(display_shows(expected_display(779.9, B0, 0)));
}

TEST_F(Michelson, MotorStepsTheReadingAndTakesOneLastStepAfterOff) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    const auto on = std::chrono::steady_clock::now();
    click(xtest::MOTOR_BUTTON);
    std::this_thread::sleep_for(1s);
    click(xtest::MOTOR_BUTTON);
    // Read after the second click, as the first instant is read before the first click, so the
    // interval covers all the time the motor was on. With 1.02 s the bound is 10 + 2 = 12 steps.
    const auto off = std::chrono::steady_clock::now();

    const int steps = motor_steps_shown(A0, B0, 0, 100);
    // Without this, a failed match would pass the upper bound below unnoticed.
    ASSERT_GE(steps, 1) << "the display shows no whole number of motor steps";
    // Never faster than one step per period, plus the last step after off.
    EXPECT_LE(steps, static_cast<int>(seconds(on, off) / 0.1) + 2);
    // Stopped.
    const xtest::Image stopped = display();
    // Three motor periods of 0.1 s, long enough for a motor still running to change the picture.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(display(), stopped);
}

TEST_F(Michelson, QuickOffAndOnDoesNotSpeedTheMotorUp) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    const auto on = std::chrono::steady_clock::now();
    click(xtest::MOTOR_BUTTON);
    // Each burst switches off and on again, so the motor is running after the loop and the last
    // click turns it off. If every burst added another series of ticks, the four 400 ms stretches
    // would give 4 + 8 + 12 + 16 = 40 steps, far above the bound of about 18.
    for (int burst = 0; burst < 3; ++burst) {
        std::this_thread::sleep_for(400ms);
        click(xtest::MOTOR_BUTTON);
        click(xtest::MOTOR_BUTTON);
    }
    std::this_thread::sleep_for(400ms);
    click(xtest::MOTOR_BUTTON);
    const auto off = std::chrono::steady_clock::now();

    const int steps = motor_steps_shown(A0, B0, 0, 200);
    ASSERT_GE(steps, 1) << "the display shows no whole number of motor steps";
    EXPECT_LE(steps, static_cast<int>(seconds(on, off) / 0.1) + 2);
}

TEST_F(Michelson, MotorKeepsTurningPastTheEndOfTheScale) {
    drag({xtest::TRACK_LEFT_X, xtest::MICROMETER_Y}, {1023, root({0, xtest::MICROMETER_Y}).y});
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 7000)));
    const xtest::Image at_end = display();
    click(xtest::MOTOR_BUTTON);
    // Switching off only after the picture has changed proves that the motor moved on from 7000
    // while it was on.
    ASSERT_TRUE(xtest::wait_until([&] { return display() != at_end; }));
    click(xtest::MOTOR_BUTTON);
    // Steps are counted from 7000 here, not from 0.
    EXPECT_GE(motor_steps_shown(A0, B0, 7000, 100), 1);
}

TEST_F(Michelson, EscapeOrTheCloseBoxEndsWithStatusZero) {
    // Each way of closing on a program of its own.
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    client->key("Escape");
    // An empty optional never equals one holding 0, so a missing exit status fails as well as a
    // nonzero one.
    EXPECT_EQ(program->wait_exit(), std::optional<int>(0));

    // Called by hand to replace the ended program with a fresh one. GoogleTest runs TearDown once
    // more after the test body, which then matches this SetUp.
    TearDown();
    SetUp();
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    client->close_window(window);
    EXPECT_EQ(program->wait_exit(), std::optional<int>(0));
}

} // namespace
