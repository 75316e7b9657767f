#pragma once

// A client connection to an X display that reads pixels back and sends input
// as a user would (XTEST). No window manager runs on a private server, so the
// client also does what one would: it gives the focus and sends the close box.

#include "image.h"

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace drivers {

class Client {
  public:
    explicit Client(const std::string& display_name);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Display* display() const { return display_; }

    // The first mapped top-level window with a title; waits for it.
    Window wait_for_window(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The mapped top-level window whose title (_NET_WM_NAME) is `title`;
    // waits for it, and returns 0 where none appears.
    Window wait_for_window_named(const std::string& title,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Whether a window is mapped and viewable now.
    bool viewable(Window window);
    // What a program put on the clipboard (the CLIPBOARD selection), as
    // UTF-8, as a paste into a spreadsheet takes it; empty where no
    // program owns it or none answers within `timeout`.
    std::string clipboard(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Client-area origin of a window in root coordinates.
    void origin(Window window, int& x, int& y);
    // Client-area size of a window.
    void size(Window window, int& width, int& height);
    // Reads back a rectangle of a window's client area; an empty image while
    // the window is not viewable.
    Image grab(Window window, int x, int y, int width, int height);

    // An 8-bit property such as _NET_WM_NAME, as its bytes.
    std::string text_property(Window window, const char* name);
    // A 32-bit property such as _NET_WM_ICON, as longs.
    std::vector<long> cardinal_property(Window window, const char* name);
    // WM_CLASS as "instance/class".
    std::string wm_class(Window window);
    // Sets a text property of the root window, such as RESOURCE_MANAGER,
    // which the X resources (Xft.dpi) come from, as xrdb does.
    void set_root_property(const char* name, const std::string& text);

    // Gives a window the keyboard focus, as a window manager would.
    void focus(Window window);
    // A key, with the keys in `held` (such as "Control_L") held down.
    void key(const char* keysym_name, std::initializer_list<const char*> held = {});
    void mouse_move(int root_x, int root_y);
    void mouse_button(bool press, unsigned button = 1);
    void click(int root_x, int root_y);
    // The close box: a WM_DELETE_WINDOW message, as a window manager sends it.
    void close_window(Window window);
    void sync();

  private:
    // The first top-level window that is `wanted`; waits for it, 0 where
    // none appears.
    Window wait_for_top_level(const std::function<bool(Window)>& wanted,
                              std::chrono::milliseconds timeout);
    // A WM_PROTOCOLS message, as a window manager sends it.
    void send_protocol_message(Window window, Atom protocol);

    Display* display_ = nullptr;
};

} // namespace drivers
