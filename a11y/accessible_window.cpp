/*
 * Answers questions about the window by node number: a child index from 0 to CHILD_COUNT - 1, or
 * one of two negative numbers for the windows themselves. Each answer is worked out at the call
 * from the widgets, the settings and the layout, so there is no copy to refresh. The state kept
 * here is which window has the keyboard, which the session reports, and a focus listener. Changes
 * asked for from outside go through the widgets' own callbacks, as a user's would.
 */
#include "accessible_window.h"

#include "accessibility.h"
#include "controls.h"
#include "fringe_description.h"
#include "window_layout.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Valuator.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <cmath>
#include <cstddef>
#include <string>

namespace {

constexpr auto SLIDER_CONTROLS = CONTROLS.sliders();

// Each child's place in the layout: the sliders' in the table's order.
const LayoutBox* box_of(int node) {
    if (AccessibleWindow::is_slider(node)) {
        return LAYOUT.sliders()[static_cast<std::size_t>(node)];
    }
    // Anything that is neither a slider nor the Motor gets the image's box, so callers must rule
    // out the window nodes first, as bounds() does.
    return node == MOTOR_CHILD ? &LAYOUT.motor : &LAYOUT.display;
}

float window_scale(Fl_Window* window) {
#if FL_API_VERSION >= 10400
    // A window that is not shown is on no screen yet.
    return window->shown() != 0 ? Fl::screen_scale(window->screen_num()) : 1.0F;
#else
    (void)window;
    return 1.0F;
#endif
}

} // namespace

bool toolkit_focus_in(const Fl_Window* window) {
    const Fl_Widget* focused = Fl::focus();
    // A widget's window() is the window around it, which for a top-level window is null; the
    // window holding the focus itself therefore needs its own comparison.
    return focused != nullptr && (focused == window || focused->window() == window);
}

AccessibleWindow::AccessibleWindow(const AccessibleWidgets& widgets)
    : widgets_(widgets), active_(toolkit_focus_in(widgets.window)) {}

bool AccessibleWindow::trace_shown() const {
    return widgets_.trace.window != nullptr && widgets_.trace.window->shown() != 0;
}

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
    case TRACE_WINDOW_NODE:
        return CONTROLS.detector.title;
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
    case TRACE_WINDOW_NODE:
        return widgets_.trace.window;
    default:
        return widgets_.window;
    }
}

bool AccessibleWindow::enabled(int node) const { return widget(node)->active() != 0; }

// The window nodes are settled before enabled() is reached, since that looks up a widget, and the
// detector's may be null. The Motor's checked state comes from motor_on(), not from the button's
// value.
AccessibleStates AccessibleWindow::states(int node) const {
    AccessibleStates states{};
    states.enabled = node == WINDOW_NODE || node == TRACE_WINDOW_NODE || enabled(node);
    states.focusable = focusable(node);
    states.focused = states.focusable && focused() == node;
    states.checkable = role(node) == AccessibleRole::ToggleButton;
    states.checked = states.checkable && motor_on();
    states.active =
        (node == WINDOW_NODE && active()) || (node == TRACE_WINDOW_NODE && trace_active());
    return states;
}

// WINDOW_NODE here means "no child": the result for null, for the window itself and for a widget
// of the detector's window alike.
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

std::string AccessibleWindow::description(int node) const {
    if (node == WINDOW_NODE) {
        return keys_hint(CONTROLS.listening);
    }
    if (node == TRACE_WINDOW_NODE) {
        return widgets_.trace.description != nullptr ? widgets_.trace.description() : std::string();
    }
    if (node != IMAGE_CHILD) {
        return {};
    }
    // Described afresh from the current settings at each call, with the image's width in layout
    // units, not device pixels.
    return description_text(describe_fringes(widgets_.settings(), LAYOUT.display.w));
}

std::string AccessibleWindow::value_text(int node) const {
    if (!is_slider(node)) {
        return {};
    }
    if (widgets_.value_hidden(node)) {
        return CONTROLS.mystery.spoken;
    }
    // The toolkit's own formatting of the value, which the read-out shows
    // but while a number is typed into it: readers hear the value.
    char text[128];
    widgets_.sliders[node]->Fl_Valuator::format(text);
    return spoken_value(text, *SLIDER_CONTROLS[static_cast<std::size_t>(node)]);
}

bool AccessibleWindow::set_value(int node, double wanted) const {
    // NaN and infinities are refused before the rounding, which could make no slider position of
    // them.
    if (!is_slider(node) || !std::isfinite(wanted) || !enabled(node)) {
        return false;
    }
    Fl_Value_Slider* slider = widgets_.sliders[node];
    // Adding 0 turns the negative zero that a small negative value rounds
    // to into 0, so that the value box and the reader never say "-0.0".
    const double set = slider->clamp(slider->round(wanted)) + 0.0;
    // Setting the value that is already there still succeeds, but runs no callback, so nothing is
    // redrawn or told twice. The toolkit's value() runs no callback itself, hence the explicit
    // call after it.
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
    // The button is flipped first, because its callback may read the new value.
    motor->value(motor->value() == 0 ? 1 : 0);
    motor->set_changed();
    motor->do_callback();
}

bool AccessibleWindow::focus(int node) const {
    if (!focusable(node) || !active_) {
        return false;
    }
    const bool taken = widget(node)->take_focus() != 0;
    // The listener runs whether or not the widget took the focus; the session's one compares
    // focused() with what it last told, so an attempt that moved nothing tells of no move.
    if (focus_listener_ != nullptr) {
        focus_listener_();
    }
    return taken;
}

int AccessibleWindow::focused() const { return active_ ? node_of(Fl::focus()) : WINDOW_NODE; }

AccessibleBounds AccessibleWindow::bounds(int node) const {
    Fl_Window* shown_in = node == TRACE_WINDOW_NODE ? widgets_.trace.window : widgets_.window;
    const float scale = window_scale(shown_in);
    // Each number is rounded by itself, halves away from zero: at a scale of 1.5, an x of 5
    // becomes 7.5 and then 8.
    const auto device = [scale](int units) {
        return static_cast<int>(std::lround(static_cast<float>(units) * scale));
    };
    if (node < 0 || node >= CHILD_COUNT) {
        return {0, 0, device(shown_in->w()), device(shown_in->h())};
    }
    const LayoutBox& box = *box_of(node);
    return {device(box.x), device(box.y), device(box.w), device(box.h)};
}

int AccessibleWindow::child_at(int x, int y) const {
    for (int node = 0; node < CHILD_COUNT; ++node) {
        const AccessibleBounds b = bounds(node);
        // Right and bottom edges are outside: a box at x 10, 20 wide, holds 10 to 29. Where boxes
        // overlap, the lowest node wins.
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) {
            return node;
        }
    }
    return WINDOW_NODE;
}
