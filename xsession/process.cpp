#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>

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

namespace xtest {

namespace {

// Execs `argv` in a child with DISPLAY set; with `quiet` the child's standard
// output and error are dropped.
int spawn(const std::vector<std::string>& argv, const std::string& display_name, bool quiet) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // Ends with the test, even when the test itself dies.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (quiet) {
            const int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
        }
        if (!display_name.empty()) {
            setenv("DISPLAY", display_name.c_str(), 1);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

int lock_file_pid(int display_number) {
    std::ifstream lock("/tmp/.X" + std::to_string(display_number) + "-lock");
    int pid = -1;
    return (lock >> pid) ? pid : -1;
}

bool lock_file_exists(int display_number) {
    return access(("/tmp/.X" + std::to_string(display_number) + "-lock").c_str(), F_OK) == 0;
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

int shift_of(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

Image image_from_rgbx(const std::uint8_t* pixels, int width, int height) {
    Image image{width, height, {}};
    image.rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int i = 0; i < width * height; ++i) {
        image.rgb.insert(image.rgb.end(), pixels + 4 * i, pixels + 4 * i + 3);
    }
    return image;
}

bool write_png(const std::string& path, const Image& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int row = 0; row < image.height; ++row) {
            png_write_row(png, image.rgb.data() + static_cast<std::size_t>(row) * image.width * 3);
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

std::optional<Image> read_png(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGB;
    Image image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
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

Xvfb::Xvfb() {
    // Spread concurrent runs over the display numbers; the lock file then
    // tells whether a number is really ours.
    const int first = 100 + static_cast<int>(getpid() % 400);
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int number = first + attempt;
        if (lock_file_exists(number)) {
            continue;
        }
        const std::string name = ":" + std::to_string(number);
        const int pid = spawn({"Xvfb", name, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                               // Without it the server resets when its last client
                               // leaves and refuses connections meanwhile.
                               "-noreset"},
                              "", true);
        bool exited = false;
        const bool locked = wait_until(
            [&] {
                if (waitpid(pid, nullptr, WNOHANG) == pid) {
                    exited = true;
                    return true;
                }
                return lock_file_pid(number) == pid;
            },
            std::chrono::seconds(20));
        if (exited) {
            continue;
        }
        if (!locked) {
            stop_child(pid);
            continue;
        }
        const bool answers = wait_until([&] {
            Display* display = XOpenDisplay(name.c_str());
            if (display != nullptr) {
                XCloseDisplay(display);
            }
            return display != nullptr;
        });
        if (!answers) {
            stop_child(pid);
            continue;
        }
        pid_ = pid;
        name_ = name;
        return;
    }
    throw std::runtime_error("could not start Xvfb (is the package xvfb installed?)");
}

Xvfb::~Xvfb() { stop_child(pid_); }

Process::Process(const std::vector<std::string>& command, const std::string& display_name)
    : pid_(spawn(command, display_name, false)) {}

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
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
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

namespace {

// A request on a window that is not (yet) viewable fails; the caller sees an
// empty result and tries again, so the error must not end the process, as
// Xlib's default handler would.
int ignore_x_error(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

} // namespace

Client::Client(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open display " + display_name);
    }
    XSetErrorHandler(ignore_x_error);
}

Client::~Client() { XCloseDisplay(display_); }

Window Client::wait_for_window(std::chrono::milliseconds timeout) {
    Window found = 0;
    wait_until(
        [&] {
            Window root_return = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children,
                       &count);
            for (unsigned i = 0; i < count && found == 0; ++i) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable && !attributes.override_redirect &&
                    !utf8_property(children[i], "WM_NAME").empty()) {
                    found = children[i];
                }
            }
            if (children != nullptr) {
                XFree(children);
            }
            return found != 0;
        },
        timeout);
    return found;
}

void Client::origin(Window window, int& x, int& y) {
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
}

Image Client::grab(Window window, int x, int y, int width, int height) {
    XImage* ximage = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (ximage == nullptr) {
        return {};
    }
    const int red_shift = shift_of(ximage->red_mask);
    const int green_shift = shift_of(ximage->green_mask);
    const int blue_shift = shift_of(ximage->blue_mask);
    Image image{width, height, {}};
    image.rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(ximage, column, row);
            image.rgb.push_back(static_cast<std::uint8_t>((pixel & ximage->red_mask) >> red_shift));
            image.rgb.push_back(
                static_cast<std::uint8_t>((pixel & ximage->green_mask) >> green_shift));
            image.rgb.push_back(
                static_cast<std::uint8_t>((pixel & ximage->blue_mask) >> blue_shift));
        }
    }
    XDestroyImage(ximage);
    return image;
}

namespace {

// The items of a window property in the given format: 8-bit items as chars,
// 32-bit ones as longs, as Xlib hands them over.
template <typename Item>
std::vector<Item> property_items(Display* display, Window window, const char* name, int format) {
    Atom type = 0;
    int actual_format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Item> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &actual_format, &count, &remaining,
                           &data) == Success &&
        data != nullptr) {
        if (actual_format == format) {
            const auto* first = reinterpret_cast<const Item*>(data);
            items.assign(first, first + count);
        }
        XFree(data);
    }
    return items;
}

} // namespace

std::string Client::utf8_property(Window window, const char* name) {
    const std::vector<char> bytes = property_items<char>(display_, window, name, 8);
    return {bytes.begin(), bytes.end()};
}

std::vector<long> Client::cardinal_property(Window window, const char* name) {
    return property_items<long>(display_, window, name, 32);
}

std::string Client::wm_class(Window window) {
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint) == 0) {
        return {};
    }
    std::string value = std::string(hint.res_name) + "/" + hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return value;
}

void Client::focus(Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    sync();
}

void Client::key(const char* keysym_name) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name));
    if (code == 0) {
        throw std::runtime_error(std::string("no key for ") + keysym_name);
    }
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    sync();
}

void Client::mouse_move(int root_x, int root_y) {
    XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
    sync();
}

void Client::mouse_button(bool press, unsigned button) {
    XTestFakeButtonEvent(display_, button, press ? True : False, CurrentTime);
    sync();
}

void Client::click(int root_x, int root_y) {
    mouse_move(root_x, root_y);
    mouse_button(true);
    mouse_button(false);
}

void Client::close_window(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    sync();
}

void Client::sync() { XSync(display_, False); }

} // namespace xtest
