#include "xvfb.h"

#include <stdexcept>

#include <poll.h>
#include <unistd.h>

namespace drivers {

namespace {

// Reads the display number that the server writes, followed by a newline,
// once it accepts connections; empty if it does not within `timeout`.
std::string read_display_number(int fd, std::chrono::milliseconds timeout) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (read(fd, &c, 1) != 1) {
            return {}; // the server ended
        }
        if (c == '\n') {
            return number;
        }
        number.push_back(c);
    }
    return {};
}

} // namespace

Xvfb::Xvfb() {
    // The pipe on which the server reports its display, closed however the
    // start ends.
    Pipe report;
    const int read_end = report.read_end.get();
    const int write_end = report.write_end.get();
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(write_end), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp",
                                 // Without it the server resets when its last
                                 // client leaves and refuses connections
                                 // meanwhile.
                                 "-noreset"},
        Process::Options{{}, true, write_end});
    // Only the server holds the write end now: if it dies, reading ends.
    report.write_end.reset();
    const std::string number = read_display_number(read_end, std::chrono::seconds(30));
    if (number.empty()) {
        server_.reset();
        throw std::runtime_error("could not start Xvfb (is the package xvfb installed?)");
    }
    name_ = ":" + number;
}

Xvfb::~Xvfb() = default;

} // namespace drivers
