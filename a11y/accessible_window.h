#pragma once

// The window as assistive technology sees it, whatever the platform: its
// children under the window (the sliders, the Motor, the image), each with
// a role, a name, a description and a place, and for the sliders and the
// Motor their value or state and what can be done to them. The platform
// bridges (AT-SPI, MSAA) translate this; the texts come from the table of
// controls and the model. It tells no one of changes: the session does.

#include "accessibility.h"
#include "controls.h"

#include <string>

enum class AccessibleRole : unsigned char { Window, Slider, ToggleButton, Image };

// The window itself, then its children by index: the sliders in the
// table's order, the Motor, the image.
constexpr int WINDOW_NODE = -1;
constexpr int SLIDER_COUNT = static_cast<int>(CONTROLS.sliders().size());
constexpr int MOTOR_CHILD = SLIDER_COUNT;
constexpr int IMAGE_CHILD = MOTOR_CHILD + 1;
constexpr int CHILD_COUNT = IMAGE_CHILD + 1;
// The detector's window, beside the main one: a second window of the
// application, with no children.
constexpr int TRACE_WINDOW_NODE = WINDOW_NODE - 2;
// The slider that the motor turns.
constexpr int MICROMETER_CHILD = CONTROLS.slider_index(CONTROLS.micrometer);

struct AccessibleBounds {
    int x, y, w, h; // device pixels
};

// What a node is now, in the terms that every platform shares; each bridge
// says it in its own.
struct AccessibleStates {
    // Takes changes: the window always, a slider whose value the teacher
    // hides never.
    bool enabled;
    // Every child but the image takes the keyboard focus; `focused` while
    // it has it and the window is active.
    bool focusable;
    bool focused;
    // The Motor is a toggle, checked while it is switched on.
    bool checkable;
    bool checked;
    // The window, while it has the keyboard.
    bool active;
};

class AccessibleWindow {
  public:
    // Active when the toolkit's focus is in the window, as it is only after
    // the window system gave the window the keyboard.
    explicit AccessibleWindow(const AccessibleWidgets& widgets);

    [[nodiscard]] Fl_Window* window() const { return widgets_.window; }
    // The detector's window, or null; shown or not.
    [[nodiscard]] Fl_Window* trace_window() const { return widgets_.trace.window; }
    [[nodiscard]] bool trace_shown() const;
    [[nodiscard]] static AccessibleRole role(int node);
    [[nodiscard]] static const char* name(int node);
    // What a screen reader may say after the name: for the window, the keys
    // that describe the image and switch its sound; for the image, what it
    // shows now; nothing for the others.
    [[nodiscard]] std::string description(int node) const;
    // The child that shows `widget`, or WINDOW_NODE.
    [[nodiscard]] int node_of(const Fl_Widget* target) const;

    [[nodiscard]] static bool is_slider(int node) { return node >= 0 && node < SLIDER_COUNT; }
    [[nodiscard]] static bool focusable(int node) {
        return node >= 0 && node < CHILD_COUNT && node != IMAGE_CHILD;
    }
    [[nodiscard]] AccessibleStates states(int node) const;
    // Whether a node takes changes: a slider whose value the teacher set
    // and hides does not.
    [[nodiscard]] bool enabled(int node) const;
    [[nodiscard]] double value(int node) const;
    [[nodiscard]] double minimum(int node) const;
    [[nodiscard]] double maximum(int node) const;
    [[nodiscard]] double step(int node) const;
    // As the slider's read-out shows it, with one decimal also past the end
    // of the scale, where the motor may carry the micrometer; then the
    // unit: "589.0 nm". A stand-in for a value that is hidden.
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
    // refuses it then. Calls the focus listener after the attempt, since
    // no event of the toolkit tells of it.
    [[nodiscard]] bool focus(int node) const;
    void on_focus_request(void (*listener)()) { focus_listener_ = listener; }
    // The child that has the keyboard focus, WINDOW_NODE when none has or
    // the window is not active.
    [[nodiscard]] int focused() const;
    // Whether the window has the keyboard: what the window system last told
    // it, not the toolkit's focus, which a program may set at any time.
    [[nodiscard]] bool active() const { return active_; }
    void window_focus_changed(bool has_keyboard) { active_ = has_keyboard; }
    // The same for the detector's window, which has the keyboard only while
    // it is shown.
    [[nodiscard]] bool trace_active() const { return trace_active_ && trace_shown(); }
    void trace_focus_changed(bool has_keyboard) { trace_active_ = has_keyboard; }
    // A node's place: relative to the window's client area, in device
    // pixels at the window's scale, or on the screen where the platform
    // tells where the window is. The detector's window's is its own
    // client area.
    [[nodiscard]] AccessibleBounds bounds(int node) const;
    // The child under a point of the client area (device pixels), or
    // WINDOW_NODE.
    [[nodiscard]] int child_at(int x, int y) const;

  private:
    [[nodiscard]] Fl_Widget* widget(int node) const;

    AccessibleWidgets widgets_;
    bool active_;
    bool trace_active_ = false;
    void (*focus_listener_)() = nullptr;
};

// Whether the toolkit's focus is in `window`: it puts it there when the
// window system gives the window the keyboard, and takes it out when it
// takes the keyboard away.
bool toolkit_focus_in(const Fl_Window* window);
