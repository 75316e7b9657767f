/*
 * Drives programs on an X display from outside: finds their windows, reads their pixels,
 * properties and clipboard, and sends them keys, mouse events and window-manager messages. One
 * Xlib connection carries it all. A caller first waits for a window, then passes its id to the
 * other methods. Input is faked through the XTest extension, so it reaches programs by way of the
 * server like a real device's, and the input methods end with a sync so that the server has
 * handled it before they return. Queries that may meet a vanished window run inside an ErrorTrap.
 */
#include "x_client.h"

#include "process.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace drivers {

namespace {

// Requests about windows that may not be viewable yet, or already gone, fail
// with an X error; the caller sees an empty result and tries again. Xlib's
// default handler would end the process instead. The handler is process-wide,
// so it is installed only around such requests, and only takes the errors of
// this client's own connection: another connection's errors, such as a
// toolkit's in the same process, go to the handler that was there before.
class ErrorTrap {
  public:
    // Errors arrive some time after their requests. The sync first brings in those of earlier
    // requests, so that they go to the earlier handler and are not swallowed here. Traps must not
    // be nested: the handler and display are static, so an inner trap would save `handle` itself
    // as the previous handler and clear the display on its way out.
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        trapped_display = display_;
        previous_ = XSetErrorHandler(handle);
    }
    ~ErrorTrap() {
        // Waits for the errors of the trapped requests while `handle` is still installed; without
        // this, a late one would reach the previous handler.
        XSync(display_, False);
        XSetErrorHandler(previous_);
        trapped_display = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

  private:
    static int handle(Display* display, XErrorEvent* error) {
        if (display == trapped_display) {
            return 0;
        }
        return previous_ != nullptr ? previous_(display, error) : 0;
    }

    Display* display_;
    static inline Display* trapped_display = nullptr;
    static inline XErrorHandler previous_ = nullptr;
};

// The number of zero bits below a colour mask: 16 for 0xff0000, 8 for 0x00ff00. A zero mask gives
// 0 instead of looping for ever.
int shift_of(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The items of a window property in the given format: 8-bit items as chars,
// 32-bit ones as longs, as Xlib hands them over.
template <typename Item>
std::vector<Item> property_items(Display* display, Window window, const char* name, int format) {
    const ErrorTrap trap(display);
    Atom type = 0;
    int actual_format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Item> items;
    // The length is in 32-bit units, so 1 << 20 of them reads at most 4 MiB. Any property type is
    // accepted, so STRING and UTF8_STRING texts both come through.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &actual_format, &count, &remaining,
                           &data) == Success &&
        data != nullptr) {
        // Xlib lays out the data by its actual format, so a property of another format would be
        // misread as Item; it gives an empty result instead.
        if (actual_format == format) {
            const auto* first = reinterpret_cast<const Item*>(data);
            items.assign(first, first + count);
        }
        XFree(data);
    }
    return items;
}

} // namespace

// When this throws, the destructor does not run, so XCloseDisplay never gets a null display.
Client::Client(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open display " + display_name);
    }
}

Client::~Client() { XCloseDisplay(display_); }

// Passes over override-redirect windows, such as menus and tooltips, and windows that have no
// WM_NAME yet. Returns 0 on time-out.
Window Client::wait_for_window(std::chrono::milliseconds timeout) {
    return wait_for_top_level(
        [this](Window window) {
            XWindowAttributes attributes;
            // The trap has a block of its own so that it is gone before text_property sets up
            // another.
            bool viewable = false;
            {
                const ErrorTrap trap(display_);
                viewable = XGetWindowAttributes(display_, window, &attributes) != 0 &&
                           attributes.map_state == IsViewable && !attributes.override_redirect;
            }
            return viewable && !text_property(window, "WM_NAME").empty();
        },
        timeout);
}

Window Client::wait_for_window_named(const std::string& title, std::chrono::milliseconds timeout) {
    return wait_for_top_level(
        [&](Window window) {
            return viewable(window) && text_property(window, "_NET_WM_NAME") == title;
        },
        timeout);
}

// Looks at the direct children of the root only, again at each poll, and returns the first that
// `wanted` accepts, or 0 on time-out. The server lists them from the bottom of the stack up, so
// the lowest match wins.
Window Client::wait_for_top_level(const std::function<bool(Window)>& wanted,
                                  std::chrono::milliseconds timeout) {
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
                if (wanted(children[i])) {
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

// The window's top left corner in root coordinates, which are what mouse_move and click take. The
// window must still exist, as no trap is set here.
void Client::origin(Window window, int& x, int& y) {
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
}

void Client::size(Window window, int& width, int& height) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    width = attributes.width;
    height = attributes.height;
}

Image Client::grab(Window window, int x, int y, int width, int height) {
    XImage* ximage = nullptr;
    {
        // XGetImage fails when the window is not viewable or the rectangle reaches outside it; the
        // caller then gets an empty image.
        const ErrorTrap trap(display_);
        ximage = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
    }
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
            // XGetPixel takes care of the image's byte order and depth. With a red mask of
            // 0xff0000, pixel 0x336699 gives 0x330000 >> 16 = 0x33; the channels are expected to
            // be 8 bits wide, as they are not scaled.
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

std::string Client::text_property(Window window, const char* name) {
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
    // The instance name and the class, joined as "name/class"; Xlib allocates both strings, and
    // the caller frees them.
    std::string value = std::string(hint.res_name) + "/" + hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return value;
}

bool Client::viewable(Window window) {
    XWindowAttributes attributes;
    const ErrorTrap trap(display_);
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

std::string Client::clipboard(std::chrono::milliseconds timeout) {
    // The window is never mapped; it only gives the clipboard's owner a place to put the text and
    // to send its answer.
    const Window requestor =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display_, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    const Atom into = XInternAtom(display_, "MICHELSON_PASTE", False);
    XConvertSelection(display_, selection, utf8, into, requestor, CurrentTime);
    XFlush(display_);
    bool answered = false;
    Atom property = 0;
    wait_until(
        [&] {
            XEvent event;
            while (XCheckTypedWindowEvent(display_, requestor, SelectionNotify, &event)) {
                answered = true;
                // The property is None (0) when there is no owner or it cannot supply UTF-8; the
                // text then stays empty, as it does on time-out.
                property = event.xselection.property;
            }
            return answered;
        },
        timeout, std::chrono::milliseconds(10));
    std::string text;
    if (answered && property != 0) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        // The whole property, however long: its length is in 32-bit units.
        if (XGetWindowProperty(display_, requestor, into, 0, 1L << 28, True, AnyPropertyType, &type,
                               &format, &items, &left, &data) == Success &&
            data != nullptr) {
            // An owner with too much for one property announces a transfer in pieces with this
            // type, and the data is then not the text.
            if (type == XInternAtom(display_, "INCR", False)) {
                XFree(data);
                XDestroyWindow(display_, requestor);
                throw std::runtime_error("the clipboard came in pieces (INCR), which this "
                                         "helper does not read");
            }
            text.assign(reinterpret_cast<const char*>(data), items * (format / 8));
            XFree(data);
        }
    }
    XDestroyWindow(display_, requestor);
    sync();
    return text;
}

void Client::focus(Window window) {
    // The server refuses the focus to a window that is not viewable, so wait for the window first.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    // A window that takes part in giving the focus (WM_TAKE_FOCUS among its
    // protocols: Wine's) is told as well, as ICCCM has window managers do;
    // Wine takes the keyboard only then.
    Atom* protocols = nullptr;
    int count = 0;
    const Atom take_focus = XInternAtom(display_, "WM_TAKE_FOCUS", False);
    bool takes_part = false;
    {
        const ErrorTrap trap(display_);
        if (XGetWMProtocols(display_, window, &protocols, &count) != 0) {
            takes_part = std::find(protocols, protocols + count, take_focus) != protocols + count;
            XFree(protocols);
        }
    }
    if (takes_part) {
        send_protocol_message(window, take_focus);
    }
    sync();
}

void Client::key(const char* keysym_name, std::initializer_list<const char*> held) {
    // Every key is looked up before the first is pressed, so a missing one throws without leaving
    // a modifier held down.
    const auto code_of = [this](const char* name) {
        const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
        if (code == 0) {
            throw std::runtime_error(std::string("no key for ") + name);
        }
        return code;
    };
    std::vector<KeyCode> modifiers;
    for (const char* name : held) {
        modifiers.push_back(code_of(name));
    }
    const KeyCode code = code_of(keysym_name);
    // A symbol on its key's shifted level, such as "plus", is typed with
    // Shift, as a hand types it.
    if (XkbKeycodeToKeysym(display_, code, 0, 0) != XStringToKeysym(keysym_name)) {
        modifiers.push_back(code_of("Shift_L"));
    }
    for (const KeyCode modifier : modifiers) {
        XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    // Releases the modifiers in reverse order, the last pressed first.
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
        XTestFakeKeyEvent(display_, *modifier, False, CurrentTime);
    }
    sync();
}

void Client::set_root_property(const char* name, const std::string& text) {
    XChangeProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, name, False),
                    XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    sync();
}

void Client::mouse_move(int root_x, int root_y) {
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
    sync();
}

void Client::mouse_button(bool press, unsigned button) {
    XTestFakeButtonEvent(display_, button, press ? True : False, CurrentTime);
    sync();
}

// The move comes first because a faked button event carries no position: it happens wherever the
// pointer is.
void Client::click(int root_x, int root_y) {
    mouse_move(root_x, root_y);
    mouse_button(true);
    mouse_button(false);
}

// Asks the program to close the window, as a window manager's close button does. It may ask the
// user first or refuse, and this does not wait for the outcome.
void Client::close_window(Window window) {
    send_protocol_message(window, XInternAtom(display_, "WM_DELETE_WINDOW", False));
    sync();
}

void Client::send_protocol_message(Window window, Atom protocol) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(protocol);
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask, the server delivers the message to the client that created the window,
    // whatever events it selected. The callers sync afterwards.
    XSendEvent(display_, window, False, NoEventMask, &event);
}

// Returns once the server has handled all requests so far, though the program may not have reacted
// yet. False keeps the events already queued.
void Client::sync() { XSync(display_, False); }

} // namespace drivers
