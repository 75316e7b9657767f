#pragma once

// Helpers for tests that need a real X display: a private Xvfb server, a
// program started on it, and a client connection that reads pixels back and
// sends input as a user would (XTEST), as no window manager is running.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace xtest {

// An RGB image, 3 bytes per pixel, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool operator==(const Image& other) const {
        return width == other.width && height == other.height && rgb == other.rgb;
    }
    bool operator!=(const Image& other) const { return !(*this == other); }
};

// Converts a 4-byte-per-pixel buffer (red, green, blue, unused) to an Image.
Image image_from_rgbx(const std::uint8_t* pixels, int width, int height);

// Writes an image as a PNG file; returns false on failure.
bool write_png(const std::string& path, const Image& image);
// Reads a PNG file as RGB; nullopt on failure.
std::optional<Image> read_png(const std::string& path);

// Polls `condition` until it holds or `timeout` passes; returns whether it held.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(20),
                std::chrono::milliseconds poll = std::chrono::milliseconds(20));

// A private Xvfb server with a 24-bit TrueColor screen, so that pixels read
// back are exactly the bytes drawn. Picks a free display number and checks
// that the display's lock file names its own process.
class Xvfb {
  public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display_name() const { return name_; }

  private:
    int pid_ = -1;
    std::string name_;
};

// A child process started with DISPLAY set; killed if still running when
// destroyed. The command's first word is looked up in PATH.
class Process {
  public:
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

// A client connection to a display.
class Client {
  public:
    explicit Client(const std::string& display_name);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Display* display() const { return display_; }

    // The first mapped top-level window with a title; waits for it.
    Window wait_for_window(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Client-area origin of a window in root coordinates.
    void origin(Window window, int& x, int& y);
    // Reads back a rectangle of a window's client area; an empty image while
    // the window is not viewable.
    Image grab(Window window, int x, int y, int width, int height);

    std::string utf8_property(Window window, const char* name);
    // A 32-bit property such as _NET_WM_ICON, as longs.
    std::vector<long> cardinal_property(Window window, const char* name);
    // WM_CLASS as "instance/class".
    std::string wm_class(Window window);

    // Gives a window the keyboard focus, as a window manager would.
    void focus(Window window);
    void key(const char* keysym_name);
    void mouse_move(int root_x, int root_y);
    void mouse_button(bool press, unsigned button = 1);
    void click(int root_x, int root_y);
    // The close box: a WM_DELETE_WINDOW message, as a window manager sends it.
    void close_window(Window window);
    void sync();

  private:
    Display* display_ = nullptr;
};

} // namespace xtest
