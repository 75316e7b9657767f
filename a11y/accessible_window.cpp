#include "accessible_window.h"

#include "accessibility.h"
#include "controls.h"
#include "window_layout.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>

namespace {

constexpr auto SLIDER_CONTROLS = CONTROLS.sliders();
const LayoutBox* const CHILD_BOXES[CHILD_COUNT] = {
    &LAYOUT.wavelength_a, &LAYOUT.wavelength_b, &LAYOUT.micrometer, &LAYOUT.motor, &LAYOUT.display};

float window_scale(Fl_Window* window) {
#if FL_API_VERSION >= 10400
    // A window that is not shown is on no screen yet.
    return window->shown() != 0 ? Fl::screen_scale(window->screen_num()) : 1.0F;
#else
    (void)window;
    return 1.0F;
#endif
}

// The toolkit puts its focus into a window when the window system gives it
// the keyboard, and takes it out when it takes the keyboard away.
bool toolkit_focus_in(const Fl_Window* window) {
    const Fl_Widget* focused = Fl::focus();
    return focused != nullptr && (focused == window || focused->window() == window);
}

// After a change that no event of the toolkit brought (an assistive
// technology's request): tells of a focus that moved.
void follow_focus();

} // namespace

AccessibleWindow::AccessibleWindow(const AccessibleWidgets& widgets)
    : widgets_(widgets), active_(toolkit_focus_in(widgets.window)) {}

AccessibleRole AccessibleWindow::role(int node) {
    if (is_slider(node)) {
        return AccessibleRole::Slider;
    }
    switch (node) {
    case MOTOR_CHILD:
        return AccessibleRole::ToggleButton;
    case IMAGE_CHILD:
        return AccessibleRole::Image;
    default:
        return AccessibleRole::Window;
    }
}

const char* AccessibleWindow::name(int node) {
    if (is_slider(node)) {
        return SLIDER_CONTROLS[static_cast<std::size_t>(node)]->label;
    }
    switch (node) {
    case MOTOR_CHILD:
        return CONTROLS.motor.label;
    case IMAGE_CHILD:
        return CONTROLS.image_name;
    default:
        return CONTROLS.title;
    }
}

Fl_Widget* AccessibleWindow::widget(int node) const {
    if (is_slider(node)) {
        return widgets_.sliders[node];
    }
    switch (node) {
    case MOTOR_CHILD:
        return widgets_.motor;
    case IMAGE_CHILD:
        return widgets_.image;
    default:
        return widgets_.window;
    }
}

int AccessibleWindow::node_of(const Fl_Widget* target) const {
    for (int node = 0; node < CHILD_COUNT; ++node) {
        if (target != nullptr && widget(node) == target) {
            return node;
        }
    }
    return WINDOW_NODE;
}

double AccessibleWindow::value(int node) const {
    return is_slider(node) ? widgets_.sliders[node]->value() : 0;
}

double AccessibleWindow::minimum(int node) const {
    return is_slider(node) ? widgets_.sliders[node]->minimum() : 0;
}

double AccessibleWindow::maximum(int node) const {
    return is_slider(node) ? widgets_.sliders[node]->maximum() : 0;
}

double AccessibleWindow::step(int node) const {
    return is_slider(node) ? widgets_.sliders[node]->step() : 0;
}

std::string AccessibleWindow::value_text(int node) const {
    if (!is_slider(node)) {
        return {};
    }
    // The toolkit's own formatting, which the read-out shows.
    char text[128];
    widgets_.sliders[node]->format(text);
    return text;
}

bool AccessibleWindow::set_value(int node, double wanted) const {
    if (!is_slider(node) || !std::isfinite(wanted)) {
        return false;
    }
    Fl_Value_Slider* slider = widgets_.sliders[node];
    const double set = slider->clamp(slider->round(wanted));
    if (set != slider->value()) {
        slider->value(set);
        slider->set_changed();
        // The slider's callback redraws the image and tells of the change.
        slider->do_callback();
    }
    return true;
}

void AccessibleWindow::press_motor() const {
    Fl_Button* motor = widgets_.motor;
    motor->value(motor->value() == 0 ? 1 : 0);
    motor->set_changed();
    motor->do_callback();
}

bool AccessibleWindow::focus(int node) const {
    if (node < 0 || node == IMAGE_CHILD || node >= CHILD_COUNT || !active_) {
        return false;
    }
    const bool taken = widget(node)->take_focus() != 0;
    follow_focus();
    return taken;
}

int AccessibleWindow::focused() const { return active_ ? node_of(Fl::focus()) : WINDOW_NODE; }

AccessibleBounds AccessibleWindow::bounds(int node) const {
    const float scale = window_scale(widgets_.window);
    const auto device = [scale](int units) {
        return static_cast<int>(std::lround(static_cast<float>(units) * scale));
    };
    if (node < 0 || node >= CHILD_COUNT) {
        return {0, 0, device(widgets_.window->w()), device(widgets_.window->h())};
    }
    const LayoutBox& box = *CHILD_BOXES[node];
    return {device(box.x), device(box.y), device(box.w), device(box.h)};
}

int AccessibleWindow::child_at(int x, int y) const {
    for (int node = 0; node < CHILD_COUNT; ++node) {
        const AccessibleBounds b = bounds(node);
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) {
            return node;
        }
    }
    return WINDOW_NODE;
}

double ValueThrottle::wait(Clock::time_point now) const {
    if (pending_) {
        return -1;
    }
    if (!told_before_ || now - last_told_ >= interval_) {
        return 0;
    }
    return std::chrono::duration<double>(last_told_ + interval_ - now).count();
}

void ValueThrottle::told(Clock::time_point now) {
    last_told_ = now;
    told_before_ = true;
    pending_ = false;
}

// The window offered to assistive technology, and where its changes go.
namespace {

struct Started {
    explicit Started(const AccessibleWidgets& widgets) : window(widgets) {}
    AccessibleWindow window;
    std::unique_ptr<AccessibilityBridge> bridge;
    ValueThrottle motor_values{std::chrono::seconds(1)};
    int focused = WINDOW_NODE;
    bool active = false;
    Fl_Event_Dispatch earlier_dispatch = nullptr;
};

Started* started = nullptr;

void tell_value(int node) {
    started->motor_values.told(ValueThrottle::Clock::now());
    started->bridge->value_changed(node);
}

void tell_motor_value(void* /*data*/) { tell_value(MICROMETER_CHILD); }

// Focus and activation, after every event the toolkit has handled: the
// toolkit itself tells no one when they move.
void follow_focus() {
    if (started == nullptr) {
        return;
    }
    const bool active = started->window.active();
    if (active != started->active) {
        started->active = active;
        started->bridge->activation_changed(active);
    }
    const int focused = started->window.focused();
    if (focused != started->focused) {
        started->focused = focused;
        started->bridge->focus_moved(focused);
    }
}

int dispatch(int event, Fl_Window* window) {
    // A screen reader hears every key first, and keeps its own commands.
    if ((event == FL_KEYDOWN || event == FL_KEYUP) && started->bridge->key_taken(event)) {
        return 1;
    }
    if ((event == FL_FOCUS || event == FL_UNFOCUS) && window == started->window.window()) {
        started->window.window_focus_changed(event == FL_FOCUS);
    }
    const int handled = started->earlier_dispatch != nullptr
                            ? started->earlier_dispatch(event, window)
                            : Fl::handle_(event, window);
    follow_focus();
    return handled;
}

} // namespace

void prepare_accessibility() { prepare_platform_bridge(); }

void start_accessibility(const AccessibleWidgets& widgets) {
    static Started* starting = nullptr;
    if (starting != nullptr) {
        return;
    }
    // Kept until the process ends, as the window is: the bridge may come
    // at any time.
    starting = new Started(widgets);
    // The bridge is handed over to be owned here, so it cannot be const.
    // cppcheck-suppress constParameterPointer
    start_platform_bridge(starting->window, [](AccessibilityBridge* bridge) {
        if (bridge == nullptr || started != nullptr) {
            return;
        }
        starting->bridge.reset(bridge);
        // The window may have had the keyboard since before the bridge.
        starting->window.window_focus_changed(toolkit_focus_in(starting->window.window()));
        started = starting;
        started->earlier_dispatch = Fl::event_dispatch();
        Fl::event_dispatch(dispatch);
        follow_focus();
    });
}

void announce_value_change(const Fl_Widget* slider, ChangedBy by) {
    if (started == nullptr) {
        return;
    }
    const int node = started->window.node_of(slider);
    if (!AccessibleWindow::is_slider(node)) {
        return;
    }
    ValueThrottle& throttle = started->motor_values;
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

void announce_motor_switch() {
    if (started != nullptr) {
        started->bridge->state_changed(MOTOR_CHILD);
    }
}
