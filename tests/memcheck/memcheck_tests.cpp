// A scripted session of the real program under valgrind's memcheck: start,
// move every slider, run the motor, close; with a screen reader reading the
// window on a private accessibility bus, so that the bridge to it runs too. Any memory error, and
// any block of the program's own that is definitely or indirectly lost, fails the exit. The system
// libraries' own reports are suppressed, entry by entry; a copy of the program with errors planted
// in its code shows that the suppressions hide none of the program's.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "program_window.h"
#if MICHELSON_ACCESSIBILITY_BUS
#include "atspi_reader.h"
#include "expected_tree.h"
#endif

#include <cstdio>
#include <fstream>
#include <sstream>

#ifndef VALGRIND_SUPPRESSIONS
#error "VALGRIND_SUPPRESSIONS must name the suppression file for system libraries"
#endif
#ifndef MICHELSON_PLANTED
#error "MICHELSON_PLANTED must name the program with planted errors"
#endif

namespace {

using drivers::expected_display;

constexpr int VALGRIND_FOUND_ERRORS = 99;

class UnderMemcheck : public drivers::ProgramWindow {
  protected:
    UnderMemcheck() { patience = std::chrono::minutes(3); }

    void TearDown() override {
        drivers::ProgramWindow::TearDown();
        std::remove(log_file.c_str());
    }

#if MICHELSON_ACCESSIBILITY_BUS
    void before_start() override { drivers::AtSpiBus::get().offer_to(environment); }
#endif

    std::vector<std::string> command() const override {
        return {"valgrind", "--quiet", "--error-exitcode=" + std::to_string(VALGRIND_FOUND_ERRORS),
                "--leak-check=full", "--show-leak-kinds=definite,indirect",
                "--errors-for-leak-kinds=definite,indirect",
                // Deep enough to see the system library behind a leak.
                "--num-callers=40", "--suppressions=" VALGRIND_SUPPRESSIONS,
                "--log-file=" + log_file, program_under_test};
    }

    // What valgrind reported.
    std::string report() const {
        std::ifstream file(log_file);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string program_under_test = MICHELSON_PROGRAM;
    const std::string log_file = ::testing::TempDir() + "memcheck-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".log";
};

TEST_F(UnderMemcheck, SessionEndsWithoutErrorsOrLeaks) {
    ASSERT_TRUE(display_shows(
        expected_display(CONTROLS.wavelength_a.initial, CONTROLS.wavelength_b.initial, 0)));
#if MICHELSON_ACCESSIBILITY_BUS
    // The reader listens throughout, reads every node, and sets a value.
    drivers::EventRecorder events(
        {"object:state-changed:focused", "object:property-change:accessible-value"});
    const drivers::Accessible application = drivers::application_of(program->pid());
    ASSERT_TRUE(application) << "the program is not on the accessibility bus";
    const std::vector<drivers::Accessible> windows = application.children();
    ASSERT_EQ(windows.size(), 1U);
    const std::vector<drivers::Accessible> nodes = windows.front().children();
    ASSERT_EQ(nodes.size(), expected::CHILD_COUNT);
    for (const drivers::Accessible& node : nodes) {
        EXPECT_FALSE(node.name().empty());
        node.states();
        node.extents();
    }
    ASSERT_TRUE(nodes[expected::WAVELENGTH_A].set_value(589.0));
    drivers::pump();
#endif
    // Every slider by key, then one by mouse.
    for (const char* key : {"Right", "Tab", "Left", "Tab", "Right"}) {
        client->key(key);
    }
    ASSERT_TRUE(display_shows(expected_display(589.1, 589.5, 0.1)));
    drag({drivers::TRACK_RIGHT_X, drivers::SLIDER_A_Y}, {0, root({0, drivers::SLIDER_A_Y}).y});
    ASSERT_TRUE(display_shows(expected_display(380, 589.5, 0.1)));

    // The motor, for a few steps.
    click(drivers::MOTOR_BUTTON);
    const drivers::Image before = display();
    ASSERT_TRUE(drivers::wait_until([&] { return display() != before; }, patience));
    click(drivers::MOTOR_BUTTON);
    EXPECT_GE(motor_steps_shown(380, 589.5, 0.1, 200), 1);

#if MICHELSON_ACCESSIBILITY_BUS
    drivers::pump();
    EXPECT_FALSE(events.events().empty()) << "the reader heard nothing";
#endif
    client->key("Escape");
    EXPECT_EQ(program->wait_exit(patience), std::optional<int>(0))
        << "valgrind exits with " << VALGRIND_FOUND_ERRORS << " when it found errors:\n"
        << report();
}

class PlantedErrorsUnderMemcheck : public UnderMemcheck {
  protected:
    PlantedErrorsUnderMemcheck() { program_under_test = MICHELSON_PLANTED; }
};

TEST_F(PlantedErrorsUnderMemcheck, AreReportedThroughTheSuppressions) {
    ASSERT_TRUE(display_shows(
        expected_display(CONTROLS.wavelength_a.initial, CONTROLS.wavelength_b.initial, 0)));
    // The errors come with a timeout soon after the start; the report of
    // the unwritten value is written as it happens.
    EXPECT_TRUE(drivers::wait_until(
        [&] { return report().find("uninitialised value") != std::string::npos; }, patience))
        << report();
    client->key("Escape");
    EXPECT_EQ(program->wait_exit(patience), std::optional<int>(VALGRIND_FOUND_ERRORS)) << report();
    const std::string found = report();
    EXPECT_NE(found.find("definitely lost"), std::string::npos) << found;
    EXPECT_NE(found.find("planted_errors"), std::string::npos) << found;
}

} // namespace
