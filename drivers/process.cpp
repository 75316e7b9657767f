#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace drivers {

namespace {

// Where `program` lies: itself when it names a path, otherwise the first
// executable of that name in PATH; empty when there is none.
std::string find_program(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// The parent's environment with `changes` set on top, as "NAME=value"; of
// two changes to one variable, the later holds.
std::vector<std::string> child_environment(const Environment& changes) {
    const auto changed = [&](const std::string& name, std::size_t after) {
        return std::any_of(changes.begin() + static_cast<std::ptrdiff_t>(after), changes.end(),
                           [&](const auto& change) { return change.first == name; });
    };
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (!changed(text.substr(0, text.find('=')), 0)) {
            entries.push_back(text);
        }
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!changed(changes[i].first, i + 1)) {
            entries.push_back(changes[i].first + "=" + changes[i].second);
        }
    }
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Starts `argv` in a child with `options` applied; `output_fd`, when not -1,
// becomes the child's standard output and error. Everything the child needs
// is made before the fork, so that between fork and exec it makes only
// async-signal-safe calls. A program that cannot be started throws at once,
// with its name and the reason, which the child reports through a
// close-on-exec pipe.
int spawn(const std::vector<std::string>& argv, const Process::Options& options,
          int output_fd = -1) {
    if (argv.empty()) {
        throw std::invalid_argument("no command to start");
    }
    const std::string program = find_program(argv[0]);
    if (program.empty()) {
        throw std::runtime_error("cannot start " + argv[0] + ": not found");
    }
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = child_environment(options.environment);
    std::vector<char*> arg_pointers = pointers(arguments);
    std::vector<char*> env_pointers = pointers(environment);
    Descriptor null_output(options.quiet && output_fd < 0 ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                                          : -1);
    if (null_output.get() >= 0) {
        output_fd = null_output.get();
    }
    Pipe report;

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("cannot start " + argv[0] + ": fork failed");
    }
    if (pid == 0) {
        // Ends with the test, even when the test itself dies; if it died
        // before this took effect, end now.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        if (output_fd >= 0) {
            dup2(output_fd, STDOUT_FILENO);
            dup2(output_fd, STDERR_FILENO);
        }
        if (options.inherited_fd >= 0) {
            const int flags = fcntl(options.inherited_fd, F_GETFD);
            fcntl(options.inherited_fd, F_SETFD, flags & ~FD_CLOEXEC);
        }
        execve(program.c_str(), arg_pointers.data(), env_pointers.data());
        const int error = errno;
        ssize_t written = write(report.write_end.get(), &error, sizeof error);
        static_cast<void>(written);
        _exit(127);
    }
    // The pipe reaches its end when the exec succeeds; otherwise it carries
    // the child's errno.
    report.write_end.reset();
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(report.read_end.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error)) {
        waitpid(pid, nullptr, 0);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
    return pid;
}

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

void Descriptor::reset(int fd) {
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = fd;
}

Pipe::Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
    }
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds poll) {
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

Environment x11_environment(const std::string& display_name) {
    // No desktop session's buses either: the program offers its window to
    // assistive technology only where a test starts a bus of its own.
    return {{"DISPLAY", display_name},
            {"FLTK_BACKEND", "x11"},
            {"DBUS_SESSION_BUS_ADDRESS", ""},
            {"AT_SPI_BUS_ADDRESS", ""},
            {"XDG_RUNTIME_DIR", ""}};
}

Process::Process(const std::vector<std::string>& command, const std::string& display_name)
    : Process(command, Options{x11_environment(display_name), false, -1}) {}

Process::~Process() {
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
    const std::string text = read_proc_file("/proc/" + std::to_string(pid_) + "/stat");
    // Fields after the parenthesised command name; utime and stime are the
    // 14th and 15th of the line.
    const auto after_name = text.rfind(')');
    if (after_name == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(after_name + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; index <= 15 && (fields >> field); ++index) {
        if (index >= 14) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<CommandResult> run_command(const std::vector<std::string>& command,
                                         const Environment& environment,
                                         std::chrono::milliseconds timeout) {
    // A file rather than a pipe: daemons that the command leaves behind (a
    // Wine server, say) inherit the descriptor, and reading a pipe to its end
    // would wait for them too.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    if (file == nullptr) {
        return std::nullopt;
    }
    std::FILE* output = file.get();
    int pid = -1;
    try {
        pid = spawn(command, {environment, false, -1}, fileno(output));
    } catch (const std::runtime_error& error) {
        // Not started: said at once, and as a failure.
        std::fprintf(stderr, "%s\n", error.what());
        return std::nullopt;
    }
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!ended) {
        stop_child(pid);
    }
    std::string text;
    std::rewind(output);
    for (int c = std::fgetc(output); c != EOF; c = std::fgetc(output)) {
        text.push_back(static_cast<char>(c));
    }
    if (!ended || !WIFEXITED(status)) {
        return std::nullopt;
    }
    return CommandResult{WEXITSTATUS(status), text};
}

namespace {

// Calls `visit` with each other process's id and the contents of its file
// /proc/PID/`file`, until `visit` returns true; whether one did.
bool any_process(const char* file, const std::function<bool(int, const std::string&)>& visit) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0 || pid == getpid()) {
            continue;
        }
        if (visit(pid, read_proc_file("/proc/" + std::string(entry->d_name) + "/" + file))) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

} // namespace

void end_processes_naming(const std::string& text) {
    any_process("cmdline", [&](int pid, const std::string& command) {
        if (command.find(text) != std::string::npos) {
            kill(pid, SIGTERM);
        }
        return false;
    });
}

// With read(2) rather than a stream: a process that ends between two reads
// fails the second with ESRCH, which the C++ library of GCC 13 and later
// throws from a stream's buffer.
std::string read_proc_file(const std::string& path) {
    std::string text;
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return text;
    }
    char buffer[4096];
    for (ssize_t got = 0; (got = read(file.get(), buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::string make_temporary_folder(const std::string& name) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") +
                          "/michelson-" + name + "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

} // namespace drivers
