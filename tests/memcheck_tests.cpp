// A scripted session of the real program under valgrind's memcheck: start,
// move every slider, run the motor, close. Any memory error, and any block of
// the program's own that is definitely or indirectly lost, fails the exit.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "program_window.h"

#ifndef VALGRIND_SUPPRESSIONS
#error "VALGRIND_SUPPRESSIONS must name the suppression file for system libraries"
#endif

namespace {

using xsession::expected_display;

constexpr int VALGRIND_FOUND_ERRORS = 99;

class UnderMemcheck : public xsession::ProgramWindow {
  protected:
    UnderMemcheck() { patience = std::chrono::minutes(3); }

    std::vector<std::string> command() const override {
        return {"valgrind", "--quiet", "--error-exitcode=" + std::to_string(VALGRIND_FOUND_ERRORS),
                "--leak-check=full", "--show-leak-kinds=definite,indirect",
                "--errors-for-leak-kinds=definite,indirect",
                // Deep enough to see the system library behind a leak.
                "--num-callers=40", "--suppressions=" VALGRIND_SUPPRESSIONS, MICHELSON_PROGRAM};
    }
};

TEST_F(UnderMemcheck, SessionEndsWithoutErrorsOrLeaks) {
    ASSERT_TRUE(display_shows(expected_display(589.0, 589.6, 0)));
    // Every slider by key, then one by mouse.
    for (const char* key : {"Right", "Tab", "Left", "Tab", "Right"}) {
        client->key(key);
    }
    ASSERT_TRUE(display_shows(expected_display(589.1, 589.5, 0.1)));
    drag({xsession::TRACK_RIGHT_X, xsession::SLIDER_A_Y}, {0, root({0, xsession::SLIDER_A_Y}).y});
    ASSERT_TRUE(display_shows(expected_display(380, 589.5, 0.1)));

    // The motor, for a few steps.
    click(xsession::MOTOR_BUTTON);
    const xsession::Image before = display();
    ASSERT_TRUE(xsession::wait_until([&] { return display() != before; }, patience));
    click(xsession::MOTOR_BUTTON);
    EXPECT_GE(motor_steps_shown(380, 589.5, 0.1, 200), 1);

    client->key("Escape");
    EXPECT_EQ(program->wait_exit(patience), std::optional<int>(0))
        << "valgrind exits with " << VALGRIND_FOUND_ERRORS << " when it found errors";
}

} // namespace
