// The window offered to assistive technology, and where its changes go: the
// session holds the view and the platform's bridge, follows the focus after
// every event, tells values (the motor's through a throttle), and the
// image's description once the image has settled.

#include "accessibility.h"
#include "accessible_window.h"
#include "controls.h"
#include "platform_bridge.h"
#include "value_throttle.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr ReaderTimes TIMES = CONTROLS.readers;

struct Session {
    explicit Session(const AccessibleWidgets& widgets) : window(widgets) {}
    AccessibleWindow window;
    std::unique_ptr<AccessibilityBridge> bridge;
    ValueThrottle motor_values{std::chrono::duration_cast<ValueThrottle::Clock::duration>(
        std::chrono::duration<double>(TIMES.motor_value_interval_seconds))};
    int focused = WINDOW_NODE;
    bool active = false;
    bool trace_shown = false;
    bool trace_active = false;
    // The image's description when last told.
    std::string description;
    Fl_Event_Dispatch earlier_dispatch = nullptr;
};

// Null until the bridge is ready.
Session* session = nullptr;

void tell_value(int node) {
    session->motor_values.told(ValueThrottle::Clock::now());
    session->bridge->value_changed(node);
}

void tell_motor_value(void* /*data*/) { tell_value(MICROMETER_CHILD); }

void tell_settled_description(void* /*data*/) {
    std::string now = session->window.description(IMAGE_CHILD);
    if (now != session->description) {
        session->description = std::move(now);
        session->bridge->description_changed(IMAGE_CHILD);
    }
}

// Focus and activation, after every event the toolkit has handled and after
// a focus that assistive technology asked for: the toolkit itself tells no
// one when they move.
void follow_focus() {
    if (session == nullptr) {
        return;
    }
    const AccessibleWindow& window = session->window;
    AccessibilityBridge& bridge = *session->bridge;
    // The detector's window comes and goes before it is told active, and
    // is told inactive before it goes.
    const bool trace_shown = window.trace_shown();
    const bool trace_active = window.trace_active();
    if (trace_shown && !session->trace_shown) {
        session->trace_shown = true;
        bridge.window_shown(TRACE_WINDOW_NODE, true);
    }
    if (trace_active != session->trace_active) {
        session->trace_active = trace_active;
        bridge.activation_changed(TRACE_WINDOW_NODE, trace_active);
    }
    if (!trace_shown && session->trace_shown) {
        session->trace_shown = false;
        bridge.window_shown(TRACE_WINDOW_NODE, false);
    }
    // A window hidden with the keyboard may hear of it no more: shown
    // again, it has the keyboard once the window system says so.
    if (!trace_shown) {
        session->window.trace_focus_changed(false);
    }
    const bool active = window.active();
    if (active != session->active) {
        session->active = active;
        bridge.activation_changed(WINDOW_NODE, active);
    }
    const int focused = window.focused();
    if (focused != session->focused) {
        session->focused = focused;
        bridge.focus_moved(focused);
    }
}

int dispatch(int event, Fl_Window* window) {
    // A screen reader hears every key first, and keeps its own commands.
    if ((event == FL_KEYDOWN || event == FL_KEYUP) && session->bridge->key_taken(event)) {
        return 1;
    }
    if ((event == FL_FOCUS || event == FL_UNFOCUS) && window == session->window.window()) {
        session->window.window_focus_changed(event == FL_FOCUS);
    }
    if ((event == FL_FOCUS || event == FL_UNFOCUS) && window != nullptr &&
        window == session->window.trace_window()) {
        session->window.trace_focus_changed(event == FL_FOCUS);
    }
    const int handled = session->earlier_dispatch != nullptr
                            ? session->earlier_dispatch(event, window)
                            : Fl::handle_(event, window);
    follow_focus();
    return handled;
}

} // namespace

void prepare_accessibility() { prepare_platform_bridge(); }

void start_accessibility(const AccessibleWidgets& widgets) {
    static Session* starting = nullptr;
    if (starting != nullptr) {
        return;
    }
    // Kept until the process ends, as the window is: the bridge may come
    // at any time.
    starting = new Session(widgets);
    starting->window.on_focus_request(follow_focus);
    // The bridge is handed over to be owned here, so it cannot be const.
    // cppcheck-suppress constParameterPointer
    start_platform_bridge(starting->window, [](AccessibilityBridge* bridge) {
        if (bridge == nullptr || session != nullptr) {
            return;
        }
        starting->bridge.reset(bridge);
        // The window may have had the keyboard since before the bridge.
        starting->window.window_focus_changed(toolkit_focus_in(starting->window.window()));
        starting->description = starting->window.description(IMAGE_CHILD);
        session = starting;
        session->earlier_dispatch = Fl::event_dispatch();
        Fl::event_dispatch(dispatch);
        follow_focus();
    });
}

void announce_value_change(const Fl_Widget* slider, ChangedBy by) {
    if (session == nullptr) {
        return;
    }
    const int node = session->window.node_of(slider);
    if (!AccessibleWindow::is_slider(node)) {
        return;
    }
    Fl::remove_timeout(tell_settled_description);
    Fl::add_timeout(TIMES.image_settle_seconds, tell_settled_description);
    ValueThrottle& throttle = session->motor_values;
    if (by == ChangedBy::User || node != MICROMETER_CHILD) {
        tell_value(node);
        return;
    }
    const double wait = throttle.wait(ValueThrottle::Clock::now());
    if (wait == 0) {
        tell_value(node);
    } else if (wait > 0) {
        throttle.scheduled();
        Fl::add_timeout(wait, tell_motor_value);
    }
}

void announce_final_reading(const Fl_Widget* slider, const std::string& first) {
    announce_value_change(slider, ChangedBy::User);
    if (session == nullptr) {
        return;
    }
    const int node = session->window.node_of(slider);
    Fl::remove_timeout(tell_motor_value);
    // Where the slider has the focus, the reader says its value as it
    // changes; elsewhere it is told.
    std::string said = first;
    if (session->window.focused() != node) {
        said += (said.empty() ? "" : " ") + std::string(CONTROLS.motor.final_reading) + ": " +
                session->window.value_text(node);
    }
    if (!said.empty()) {
        session->bridge->announce(said);
    }
}

void announce_motor_switch() {
    if (session != nullptr) {
        session->bridge->state_changed(MOTOR_CHILD);
    }
}

void announce_image_description() {
    if (session != nullptr) {
        session->bridge->announce(session->window.description(IMAGE_CHILD));
    }
}

void announce(const std::string& text) {
    if (session != nullptr) {
        session->bridge->announce(text);
    }
}
