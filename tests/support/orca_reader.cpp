/*
 * Runs Orca as a child process with a temporary home folder and treats its log file as the one
 * channel back. said() parses the whole log anew on each call, and the waiting methods poll the
 * log until a condition holds or their limit passes. says() and quiet() share heard_, the index of
 * the first utterance not yet accounted for, so their order in a test matters: what one of them
 * has passed over, a later says() no longer finds.
 */
#include "orca_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace drivers {

std::string OrcaReader::cannot_run() {
    if (access("/usr/bin/orca", X_OK) != 0) {
        return "/usr/bin/orca is missing: install the package orca";
    }
    return {};
}

int OrcaReader::major_version() {
    // From its Python package, not from `orca --version`: a process named
    // "orca", even for a moment, makes every Orca that starts meanwhile
    // refuse to.
    const auto result = run_command(
        {"/usr/bin/python3", "-c", "from orca import orca_platform; print(orca_platform.version)"});
    // 0 stands both for a failed run and, below, for output without a digit. Otherwise atoi reads
    // from the first digit to the next non-digit, so "48.1" gives 48.
    if (!result || result->status != 0) {
        return 0;
    }
    const std::string& text = result->output;
    const auto digit = std::find_if(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    return digit == text.end() ? 0 : std::atoi(&*digit);
}

OrcaReader::OrcaReader(const Environment& environment) {
    home_ = make_temporary_folder("orca");
    if (home_.empty()) {
        return;
    }
    log_ = home_ + "/orca.log";
    Environment orca_environment = environment;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        orca_environment.emplace_back(name, home_);
    }
    orca_environment.emplace_back("GSETTINGS_BACKEND", "memory");
    orca_environment.emplace_back("LANG", "C.UTF-8");
    orca_environment.emplace_back("LANGUAGE", "en");
    orca_ = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/python3", MICHELSON_ORCA_WITH_LINE_LOG, log_},
        Process::Options{orca_environment, true, -1});
    // This has to come after log_ is set and the process is started, since says() reads that log.
    // A match also moves heard_ past the greeting, so a test's first says() starts behind it.
    // After a time-out the object still exists, with started_ false.
    started_ = static_cast<bool>(says("Screen reader on.", std::chrono::seconds(60)));
}

OrcaReader::~OrcaReader() {
    // Orca ends before its folder goes. With an empty home_ nothing was started, and the early
    // return keeps an empty name from reaching the clean-up calls.
    orca_.reset();
    if (home_.empty()) {
        return;
    }
    end_processes_naming(home_);
    if (keep_) {
        std::printf("Orca's log is kept in %s\n", log_.c_str());
    } else {
        run_command({"rm", "-rf", home_});
    }
}

std::vector<std::string> OrcaReader::said() const {
    std::ifstream file(log_);
    std::vector<std::string> utterances;
    const std::string marker = "SPEECH OUTPUT: '";
    for (std::string line; std::getline(file, line);) {
        // SPEECH OUTPUT: 'text' {'established': False}
        const std::size_t at = line.find(marker);
        // Searches backwards from the last "{'", so apostrophes within the text survive. In SPEECH
        // OUTPUT: 'it's on' {'established': False} the text starts at 16 and the closing quote is
        // at 23, which gives the 7 characters of "it's on".
        const std::size_t end = line.rfind('\'', line.rfind("{'") - 1);
        if (at != std::string::npos && end != std::string::npos && end >= at + marker.size()) {
            utterances.push_back(line.substr(at + marker.size(), end - at - marker.size()));
        }
    }
    return utterances;
}

bool OrcaReader::quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    std::size_t count = said().size();
    auto since = std::chrono::steady_clock::now();
    const bool quietened = wait_until(
        [&] {
            const std::size_t now = said().size();
            // Each new utterance restarts the quiet period. The log is only appended to the count
            // here; heard_ moves once, after the wait, and does so on a time-out too.
            if (now != count) {
                count = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= quiet;
        },
        limit, std::chrono::milliseconds(50));
    heard_ = count;
    return quietened;
}

bool OrcaReader::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    std::ifstream file(log_, std::ios::ate);
    std::streamoff size = -1;
    auto since = std::chrono::steady_clock::now();
    return wait_until(
        [&] {
            // An error flag left on the stream would make tellg return -1, so it is cleared before
            // each look at the size. Unlike quiet(), growth of any kind counts here, not just
            // speech, and heard_ stays as it is.
            file.clear();
            file.seekg(0, std::ios::end);
            const std::streamoff now = file.tellg();
            if (now != size) {
                size = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= quiet;
        },
        limit, std::chrono::milliseconds(50));
}

::testing::AssertionResult OrcaReader::says(const std::string& text,
                                            std::chrono::milliseconds limit) {
    std::vector<std::string> now;
    const bool found = wait_until(
        [&] {
            now = said();
            for (std::size_t i = heard_; i < now.size(); ++i) {
                if (now[i].rfind(text, 0) == 0) {
                    // Utterances skipped on the way are given up as well: with heard_ at 3 and a
                    // match at 5, heard_ becomes 6, and 3 and 4 can't match later.
                    heard_ = i + 1;
                    return true;
                }
            }
            return false;
        },
        limit);
    if (found) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "Orca did not say \"" << text << "\"; it said:";
    // heard_ has not moved on a failure, so this lists all that the last poll found unaccounted
    // for, and the next says() searches it again.
    for (std::size_t i = heard_; i < now.size(); ++i) {
        failure << " \"" << now[i] << "\"";
    }
    return failure;
}

} // namespace drivers
