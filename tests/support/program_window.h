#pragma once

// The built simulator running on its own Xvfb, driven as a user would drive
// it, with its window's pixels read back.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "expected_display.h"
#include "image.h"
#include "michelson_window.h"
#include "process.h"
#include "x_client.h"
#include "xvfb.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef MICHELSON_PROGRAM
#error "MICHELSON_PROGRAM must name the program under test"
#endif

// With MICHELSON_WINE_TEMPLATE, the program is a Windows program that runs
// under Wine, each test in a Wine prefix of its own.
#ifdef MICHELSON_WINE_TEMPLATE
#include "wine_prefix.h"
#define MICHELSON_UNDER_WINE 1
#else
#define MICHELSON_UNDER_WINE 0
#endif

namespace drivers {

class ProgramWindow : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The command that starts the program; a fixture may wrap it, in
    // valgrind for instance, and then allow more time for every wait.
    virtual std::vector<std::string> command() const;
    // Runs after the server (and the Wine prefix) are ready, before the
    // program starts.
    virtual void before_start() {}
    std::chrono::milliseconds patience = std::chrono::seconds(MICHELSON_UNDER_WINE ? 60 : 20);

    Image display();
    // Waits until the display shows `expected`; on a time-out saves the
    // captured and the expected image as PNG files named in the failure.
    ::testing::AssertionResult display_shows(const Image& expected);
    // Waits until the display has stopped changing for `quiet` and returns it.
    Image settled_display(std::chrono::milliseconds quiet = std::chrono::milliseconds(600));
    // The same for any part of the window that `grab` reads back, polled
    // every `poll`.
    Image settled(const std::function<Image()>& grab, std::chrono::milliseconds quiet,
                  std::chrono::milliseconds poll = std::chrono::milliseconds(20));
    // Number of motor steps from `start` that the settled display shows, or -1.
    int motor_steps_shown(double nm_a, double nm_b, double start, int most_steps);
    // While the motor runs: waits until the display shows a number of steps
    // from `start` of at least `least`, and returns it as soon as it appears;
    // -1 if none up to `most` appeared.
    int motor_step_appearing(double nm_a, double nm_b, double start, int least, int most);

    void click(Point at);
    // G, and the detector's window that it opens; 0, and a failure, where
    // none appears.
    Window open_trace();
    // Presses at `from`, moves in steps to `to_root` and releases. With
    // `settle`, the release waits until the display has followed the pointer;
    // otherwise it comes after a short pause, as in a hurried hand.
    void drag(Point from, Point to_root, bool settle = true);
    Point root(Point at) const { return {origin_x + at.x, origin_y + at.y}; }

    std::unique_ptr<Xvfb> server;
    // What the program's environment adds: DISPLAY, and Wine's settings.
    Environment environment;
#if MICHELSON_UNDER_WINE
    std::unique_ptr<WinePrefix> wine_prefix;
#endif
    std::unique_ptr<Process> program;
    std::unique_ptr<Client> client;
    Window window = 0;
    int origin_x = 0;
    int origin_y = 0;
    int saved_images = 0;
};

} // namespace drivers
