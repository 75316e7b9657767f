#pragma once

// What a platform's accessibility bridge (AT-SPI through ATK, MSAA) is told
// by the session, after each change, and how the session starts it.

#include <string>

class AccessibleWindow;

class AccessibilityBridge {
  public:
    virtual ~AccessibilityBridge() = default;
    virtual void focus_moved(int node) = 0;
    virtual void value_changed(int node) = 0;
    virtual void state_changed(int node) = 0;
    // A node's description is not what it was when last told.
    virtual void description_changed(int node) = 0;
    // A window (WINDOW_NODE, TRACE_WINDOW_NODE) has the keyboard, or has
    // lost it.
    virtual void activation_changed(int window, bool active) = 0;
    // The detector's window was shown, or hidden; the main window is shown
    // throughout.
    virtual void window_shown(int /*window*/, bool /*shown*/) {}
    // Says `text` at once, through the platform's own way of announcing,
    // whatever has the focus.
    virtual void announce(const std::string& text) = 0;
    // A key press or release (FL_KEYDOWN, FL_KEYUP) before the window
    // handles it: true where assistive technology took it for itself.
    virtual bool key_taken(int /*event*/) { return false; }
};

// The platform's side. Prepared before the window is shown; started once it
// is, for `window`, which lives as long as the program. `ready` is called
// with the bridge once assistive technology can reach the window: at once,
// later (when the bus answers), or never (no bus, a build without one).
void prepare_platform_bridge();
void start_platform_bridge(const AccessibleWindow& window, void (*ready)(AccessibilityBridge*));
