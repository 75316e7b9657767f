#pragma once

// Child processes for tests and tools: started with an environment of their
// own, ended with their parent, and watched until they exit.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace drivers {

// Polls `condition` until it holds or `timeout` passes; returns whether it held.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(20),
                std::chrono::milliseconds poll = std::chrono::milliseconds(20));

// A descriptor, closed when its owner goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes the descriptor held, and holds `fd` instead.
    void reset(int fd = -1);

  private:
    int fd_;
};

// A close-on-exec pipe whose two ends are closed with it.
struct Pipe {
    Pipe();
    Descriptor read_end;
    Descriptor write_end;
};

// Variables set in a child's environment on top of the parent's; where one
// is named twice, the later entry holds, so a caller may append to a list
// that it was given.
using Environment = std::vector<std::pair<std::string, std::string>>;

// What a program needs to open its windows on an X display, and there only:
// FLTK 1.4 would take a Wayland compositor instead, where the environment
// names one, and the program would offer its window on the desktop
// session's accessibility bus.
Environment x11_environment(const std::string& display_name);

// A child process, killed if still running when destroyed, and killed too if
// the parent dies first. The command's first word is looked up in PATH. A
// command that cannot be started throws std::runtime_error at once, naming
// the program and the reason.
class Process {
  public:
    struct Options {
        Environment environment;
        // Drops the child's standard output and error.
        bool quiet = false;
        // A descriptor the child keeps open, as the same number; -1 for none.
        int inherited_fd = -1;
    };

    Process(const std::vector<std::string>& command, const Options& options);
    // A program on an X display.
    Process(const std::vector<std::string>& command, const std::string& display_name);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int pid() const { return pid_; }
    bool running();
    // Waits for the exit; returns the exit status, or nullopt on time-out or
    // when the process was killed by a signal.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Whether wait_exit was called: the exit was expected.
    bool exit_awaited() const { return exit_awaited_; }
    // CPU time (user + system) the process has used so far, in seconds.
    double cpu_seconds() const;

  private:
    int pid_ = -1;
    bool reaped_ = false;
    bool exit_awaited_ = false;
    int status_ = 0;
};

// Runs a command to its end with its output captured; nullopt when it could
// not be started (said on standard error), was killed or outlived `timeout`.
struct CommandResult {
    int status;
    std::string output; // standard output and error, interleaved
};
std::optional<CommandResult>
run_command(const std::vector<std::string>& command, const Environment& environment = {},
            std::chrono::milliseconds timeout = std::chrono::minutes(2));

// Ends, with SIGTERM, every process whose command line names `text`: the
// helpers that a test's own daemons start in its private folder, which
// outlive them otherwise.
void end_processes_naming(const std::string& text);

// The contents of a file of /proc, as far as they could be read: a process
// that ends while it is read leaves a shorter text, or none, and no error.
std::string read_proc_file(const std::string& path);

// A new folder of the caller's own, michelson-NAME-XXXXXX in TMPDIR (as
// every program takes it; /tmp where it is unset), mode 0700; empty where it
// cannot be made.
std::string make_temporary_folder(const std::string& name);

} // namespace drivers
