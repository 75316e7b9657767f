// The test helpers' child processes: a program that cannot be started is
// reported at once with its name and the reason, not as a silent exit that
// a test would wait out; the environment and the exit status come through.

#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using drivers::Process;

// The message of what `start` throws; empty when it throws nothing.
template <typename Start> std::string failure_of(Start start) {
    try {
        start();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

TEST(ChildProcess, AProgramThatCannotStartIsReportedAtOnceByNameAndReason) {
    const std::string folder = drivers::make_temporary_folder("not-a-program");
    ASSERT_FALSE(folder.empty());
    const std::string script = folder + "/program";
    const int fd = open(script.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd,
                    "\x7f"
                    "ELF garbage",
                    12),
              12);
    close(fd);

    const struct {
        std::string program;
        std::string reason;
    } cases[] = {
        {"michelson-no-such-program", "not found"},
        {"/nonexistent/folder/program", "not found"},
        {script, "Exec format error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const auto started = std::chrono::steady_clock::now();
        const std::string message =
            failure_of([&] { Process process({c.program}, Process::Options{}); });
        EXPECT_NE(message.find(c.program), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(drivers::run_command({c.program}), std::nullopt);
    }
    std::remove(script.c_str());
    rmdir(folder.c_str());
}

TEST(ChildProcess, RunsWithItsEnvironmentAndReportsItsStatus) {
    // A variable named twice: the later setting holds.
    const auto result = drivers::run_command(
        {"sh", "-c", "echo \"$MICHELSON_GREETING $HOME\"; exit 3"},
        {{"MICHELSON_GREETING", "oi"}, {"HOME", "/nowhere"}, {"MICHELSON_GREETING", "olá"}});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 3);
    EXPECT_EQ(result->output, "olá /nowhere\n");

    Process sleeper({"sleep", "30"}, Process::Options{});
    EXPECT_TRUE(sleeper.running());
}

} // namespace
