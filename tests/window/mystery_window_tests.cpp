// A mystery wavelength, as a teacher starts the program with one: source A
// shows its fringes but not its number, and everything else works as
// always; a command line that cannot be taken stops the program at once
// with one line that says what it takes.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "program_window.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using drivers::expected_display;

constexpr double B0 = CONTROLS.wavelength_b.initial;

class MysteryWindow : public drivers::ProgramWindow {
  protected:
    std::vector<std::string> command() const override {
        std::vector<std::string> line = ProgramWindow::command();
        line.push_back(std::string(CONTROLS.mystery.option) + "=" + mystery);
        return line;
    }

    // The window's pixels but for the display, where the fringes are.
    drivers::Image all_but_the_display() {
        drivers::Image whole = client->grab(window, 0, 0, drivers::WINDOW_W, drivers::WINDOW_H);
        for (int y = drivers::DISPLAY_Y; y < drivers::DISPLAY_Y + drivers::DISPLAY_SIZE; ++y) {
            const auto row = whole.rgb.begin() + 3 * (y * whole.width + drivers::DISPLAY_X);
            std::fill(row, row + 3 * drivers::DISPLAY_SIZE, std::uint8_t{0});
        }
        return whole;
    }

    std::string mystery = "632.8";
};

TEST_F(MysteryWindow, ShowsTheHiddenWavelengthsFringesButNotItsNumber) {
    EXPECT_TRUE(display_shows(expected_display(632.8, B0, 0)));
    const drivers::Image at_start =
        settled([this] { return all_but_the_display(); }, std::chrono::milliseconds(500));
    // B takes the keys, with the focus that A, which takes none, leaves it.
    client->key("Right");
    EXPECT_TRUE(display_shows(expected_display(632.8, B0 + 0.1, 0)));
    client->key("Left");
    EXPECT_TRUE(display_shows(expected_display(632.8, B0, 0)));
    // The motor turns.
    click(drivers::MOTOR_BUTTON);
    click(drivers::MOTOR_BUTTON);
    EXPECT_GE(motor_steps_shown(632.8, B0, 0, 100), 1);

    // Another wavelength hidden: at its start the window looks the same but
    // for the fringes, so nothing of the number is drawn anywhere.
    client->close_window(window);
    ASSERT_EQ(program->wait_exit(patience), std::optional<int>(0));
    mystery = "450.0";
    program = std::make_unique<drivers::Process>(command(),
                                                 drivers::Process::Options{environment, false, -1});
    window = client->wait_for_window(patience);
    ASSERT_NE(window, 0u);
    client->focus(window);
    EXPECT_TRUE(display_shows(expected_display(450.0, B0, 0)));
    EXPECT_TRUE(settled([this] { return all_but_the_display(); }, std::chrono::milliseconds(500)) ==
                at_start)
        << "the window shows something of the hidden wavelength";
}

// Anything but --misterio=NM or --help stops the program before its window
// opens, with one line that says what it takes and a status that says it
// failed; --help says what it takes and succeeds.
TEST(MysteryCommandLine, WhatCannotBeTakenStopsTheProgramWithOneLine) {
#if MICHELSON_UNDER_WINE
    const auto run = [](const std::vector<std::string>& arguments) {
        std::vector<std::string> line{MICHELSON_PROGRAM};
        line.insert(line.end(), arguments.begin(), arguments.end());
        const drivers::WinePrefix prefix;
        return drivers::run_command(drivers::WinePrefix::wine(line), prefix.environment());
    };
#else
    const auto run = [](const std::vector<std::string>& arguments) {
        std::vector<std::string> line{MICHELSON_PROGRAM};
        line.insert(line.end(), arguments.begin(), arguments.end());
        // No display at all: a program that got that far would fail there.
        return drivers::run_command(line, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    };
#endif
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"--misterio"},
                                                  {"--misterio=900"},
                                                  {"--misterio=nan"},
                                                  {"--misterio", "abc"},
                                                  {"--mystery=632.8"}}) {
        const auto result = run(wrong);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->status, 2) << wrong[0];
#if !MICHELSON_UNDER_WINE
        EXPECT_EQ(std::count(result->output.begin(), result->output.end(), '\n'), 1)
            << result->output;
        EXPECT_NE(result->output.find("--misterio=NM, com NM de 380 a 780"), std::string::npos)
            << result->output;
#endif
    }
    const auto help = run({"--help"});
    ASSERT_TRUE(help.has_value());
    EXPECT_EQ(help->status, 0);
#if !MICHELSON_UNDER_WINE
    EXPECT_NE(help->output.find("--misterio=NM"), std::string::npos) << help->output;
#endif
}

} // namespace
