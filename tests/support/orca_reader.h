#pragma once

// Debian's screen reader itself, Orca, on a test's private buses and
// display, its speech written to its debug log and never spoken: what a
// blind student hears, one utterance at a time.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "process.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#ifndef MICHELSON_ORCA_WITH_LINE_LOG
#error "MICHELSON_ORCA_WITH_LINE_LOG must name orca_with_line_log.py"
#endif

namespace drivers {

class OrcaReader {
  public:
    // Whether Orca can run here: installed. Empty when it can, otherwise
    // why not. An Orca of the user's own may run meanwhile.
    static std::string cannot_run();
    // The installed Orca's major version (43 on Debian 12, 48 on Debian 13),
    // 0 where it cannot be told.
    static int major_version();
    // Starts Orca on the buses and display of `environment`, in English,
    // whose phrases the tests know, with its settings in a folder of its own,
    // and waits until it says it is on.
    explicit OrcaReader(const Environment& environment);
    ~OrcaReader();
    OrcaReader(const OrcaReader&) = delete;
    OrcaReader& operator=(const OrcaReader&) = delete;

    [[nodiscard]] bool started() const { return started_; }
    // What Orca has said, one utterance each.
    [[nodiscard]] std::vector<std::string> said() const;
    // Waits until Orca says something that begins with `text`, after what
    // it had said at the last such wait.
    ::testing::AssertionResult says(const std::string& text,
                                    std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits until Orca has said nothing new for `quiet`, at most `limit`;
    // what it said until then counts as heard.
    bool quiet(std::chrono::milliseconds quiet,
               std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Waits until Orca has done nothing for `quiet`, its log unchanged, at
    // most `limit`: at start, Orca 48 reads the window it finds before it
    // listens for events.
    bool settle(std::chrono::milliseconds quiet,
                std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Where what it said stays after a failed test.
    void keep_log() { keep_ = true; }
    [[nodiscard]] const std::string& log() const { return log_; }

  private:
    std::string home_;
    std::string log_;
    std::unique_ptr<Process> orca_;
    std::size_t heard_ = 0;
    bool started_ = false;
    bool keep_ = false;
};

} // namespace drivers
