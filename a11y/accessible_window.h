#pragma once

// The window as assistive technology sees it, whatever the platform: five
// children under the window (three sliders, the Motor, the image), each with
// a role, a name and a place, and for the sliders and the Motor their value
// or state and what can be done to them. The platform bridges (AT-SPI,
// MSAA) translate this; the texts come from the table of controls.

#include "accessibility.h"

#include <chrono>
#include <string>

enum class AccessibleRole : unsigned char { Window, Slider, ToggleButton, Image };

// The window itself, then its children by index.
constexpr int WINDOW_NODE = -1;
constexpr int CHILD_COUNT = 5;
constexpr int MICROMETER_CHILD = 2;
constexpr int MOTOR_CHILD = 3;
constexpr int IMAGE_CHILD = 4;

struct AccessibleBounds {
    int x, y, w, h; // device pixels
};

class AccessibleWindow {
  public:
    // Active when the toolkit's focus is in the window, as it is only after
    // the window system gave the window the keyboard.
    explicit AccessibleWindow(const AccessibleWidgets& widgets);

    [[nodiscard]] Fl_Window* window() const { return widgets_.window; }
    [[nodiscard]] static AccessibleRole role(int node);
    [[nodiscard]] static const char* name(int node);
    // The child that shows `widget`, or WINDOW_NODE.
    [[nodiscard]] int node_of(const Fl_Widget* target) const;

    [[nodiscard]] static bool is_slider(int node) { return node >= 0 && node < MOTOR_CHILD; }
    [[nodiscard]] double value(int node) const;
    [[nodiscard]] double minimum(int node) const;
    [[nodiscard]] double maximum(int node) const;
    [[nodiscard]] double step(int node) const;
    // As the slider's read-out shows it: one decimal, also past the end of
    // the scale, where the motor may carry the micrometer.
    [[nodiscard]] std::string value_text(int node) const;
    // Sets a slider as a user's change does: rounded to its step and kept
    // within its range; a change redraws the image and is told. False for a
    // node that is no slider.
    [[nodiscard]] bool set_value(int node, double wanted) const;

    [[nodiscard]] bool motor_on() const { return widgets_.motor_on(); }
    // Switches the Motor as Space on it does.
    void press_motor() const;

    // Gives a slider or the Motor the keyboard focus; false for the others,
    // and while the window does not have the keyboard, as a native control
    // refuses it then.
    [[nodiscard]] bool focus(int node) const;
    // The child that has the keyboard focus, WINDOW_NODE when none has or
    // the window is not active.
    [[nodiscard]] int focused() const;
    // Whether the window has the keyboard: what the window system last told
    // it, not the toolkit's focus, which a program may set at any time.
    [[nodiscard]] bool active() const { return active_; }
    void window_focus_changed(bool has_keyboard) { active_ = has_keyboard; }
    // A node's place: relative to the window's client area, in device
    // pixels at the window's scale, or on the screen where the platform
    // tells where the window is.
    [[nodiscard]] AccessibleBounds bounds(int node) const;
    // The child under a point of the client area (device pixels), or
    // WINDOW_NODE.
    [[nodiscard]] int child_at(int x, int y) const;

  private:
    [[nodiscard]] Fl_Widget* widget(int node) const;

    AccessibleWidgets widgets_;
    bool active_;
};

// What a platform bridge is told, after the change.
class AccessibilityBridge {
  public:
    virtual ~AccessibilityBridge() = default;
    virtual void focus_moved(int node) = 0;
    virtual void value_changed(int node) = 0;
    virtual void state_changed(int node) = 0;
    virtual void activation_changed(bool active) = 0;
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

// When the values that the motor sets may be told: at once when the last
// value was told an interval ago or more, otherwise once at the end of the
// interval, for all the changes meanwhile. Any value told counts.
class ValueThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ValueThrottle(Clock::duration interval) : interval_(interval) {}

    // Seconds until a change may be told: 0 for now; negative when one is
    // already due for later, which will tell this change too.
    [[nodiscard]] double wait(Clock::time_point now) const;
    void told(Clock::time_point now);
    void scheduled() { pending_ = true; }
    [[nodiscard]] bool pending() const { return pending_; }

  private:
    Clock::duration interval_;
    Clock::time_point last_told_;
    bool told_before_ = false;
    bool pending_ = false;
};
