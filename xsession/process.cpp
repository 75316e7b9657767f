/*
 * Starts child processes, watches them and ends them, for callers that drive programs from
 * outside. Process and run_command both launch through spawn, which forks and execs, and both wait
 * by having wait_until poll waitpid without blocking. A child can be reaped just once, so Process
 * keeps the status and a flag that later calls and the destructor consult. run_command instead
 * collects the output in a temporary file and leaves no Process behind.
 */
#include "process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xsession {

namespace {

// Execs `argv` in a child with `options` applied; `output_fd`, when not -1,
// becomes the child's standard output and error.
int spawn(const std::vector<std::string>& argv, const Process::Options& options,
          int output_fd = -1) {
    // The pointers borrow from argv's strings, and execvp needs the null entry that ends the list.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid != 0) {
        return pid;
    }
    // Ends with the test, even when the test itself dies; if it died before
    // this took effect, end now.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(127);
    }
    if (options.quiet && output_fd < 0) {
        output_fd = open("/dev/null", O_WRONLY);
    }
    // The copies that dup2 makes stay open across exec, even if output_fd itself is marked
    // close-on-exec.
    if (output_fd >= 0) {
        dup2(output_fd, STDOUT_FILENO);
        dup2(output_fd, STDERR_FILENO);
    }
    if (options.inherited_fd >= 0) {
        const int flags = fcntl(options.inherited_fd, F_GETFD);
        fcntl(options.inherited_fd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    for (const auto& [name, value] : options.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    execvp(args[0], args.data());
    // Reached only when execvp fails, so a command that cannot be started shows up as exit status
    // 127. _exit leaves the parent's copied stdio buffers unflushed.
    _exit(127);
}

// Asks politely, then kills after five seconds; either way the child is reaped. The guard matters
// because kill with 0 or -1 would signal a whole group of processes.
void stop_child(int pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    const bool ended = wait_until([pid] { return waitpid(pid, nullptr, WNOHANG) == pid; },
                                  std::chrono::seconds(5));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

} // namespace

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds poll) {
    // The condition is tested before the deadline, so it runs at least once even with a zero
    // timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
}

Process::Process(const std::vector<std::string>& command, const Options& options)
    : pid_(spawn(command, options)) {}

Process::Process(const std::vector<std::string>& command, const std::string& display_name)
    : Process(command, Options{{{"DISPLAY", display_name}}, false, -1}) {}

Process::~Process() {
    // A reaped pid may already belong to another process, so it must not be signalled.
    if (!reaped_) {
        stop_child(pid_);
    }
}

bool Process::running() {
    if (reaped_) {
        return false;
    }
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        reaped_ = true;
    }
    return !reaped_;
}

std::optional<int> Process::wait_exit(std::chrono::milliseconds timeout) {
    // Set even if the wait then times out, which leaves the process running.
    exit_awaited_ = true;
    if (!wait_until([this] { return !running(); }, timeout)) {
        return std::nullopt;
    }
    if (!WIFEXITED(status_)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status_);
}

double Process::cpu_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the parenthesised command name; utime and stime are the
    // 14th and 15th of the line.
    const auto after_name = text.rfind(')');
    // The last parenthesis is sought because the command name may itself contain one.
    if (after_name == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(after_name + 2));
    std::string field;
    double ticks = 0;
    // Counting starts at 3, the first field after the name.
    for (int index = 3; index <= 15 && (fields >> field); ++index) {
        if (index >= 14) {
            ticks += std::stod(field);
        }
    }
    // For example, 250 ticks at 100 a second give 2.5.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<CommandResult> run_command(const std::vector<std::string>& command,
                                         const Environment& environment,
                                         std::chrono::milliseconds timeout) {
    // A file rather than a pipe: daemons that the command leaves behind (a
    // Wine server, say) inherit the descriptor, and reading a pipe to its end
    // would wait for them too.
    std::FILE* output = std::tmpfile();
    if (output == nullptr) {
        return std::nullopt;
    }
    const int pid = spawn(command, {environment, false, -1}, fileno(output));
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!ended) {
        stop_child(pid);
    }
    std::string text;
    // The child shares this file's offset and has left it at the end of its output.
    std::rewind(output);
    for (int c = std::fgetc(output); c != EOF; c = std::fgetc(output)) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(output);
    // After a timeout status is still 0, which would read as a successful exit, so ended is tested
    // first.
    if (!ended || !WIFEXITED(status)) {
        return std::nullopt;
    }
    return CommandResult{WEXITSTATUS(status), text};
}

} // namespace xsession
