/*
 * Collects number characters in typed_ while the slider gets the keys, and turns them into a value
 * on Enter. A non-empty typed_ is the whole typing state: format() then shows the text instead of
 * the value, and handle() gives Backspace, Enter and Escape to the typing only then. Typed
 * numbers, Home, End and the page keys all change the value through move_to(), so the callback
 * runs as it does for a drag.
 */
#include "Fl_Typed_Value_Slider.h"

#include "accessibility.h"
#include "controls.h"
#include "plain_key.h"
#include "typed_number.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Value_Slider.H>

#include <cstddef>
#include <cstring>
#include <optional>

namespace {

// A number is a few characters; the value box holds no more.
constexpr std::size_t LONGEST_TYPED = 16;

// The one character that a key types, or 0.
char typed_character() {
    const char* text = Fl::event_text();
    return text != nullptr && text[0] != '\0' && text[1] == '\0' ? text[0] : '\0';
}

} // namespace

int Fl_Typed_Value_Slider::handle(int event) {
    if (event == FL_UNFOCUS || event == FL_PUSH) {
        drop_typed();
        return Fl_Value_Slider::handle(event);
    }
    if (event != FL_KEYBOARD || !plain_key()) {
        return Fl_Value_Slider::handle(event);
    }
    const int key = Fl::event_key();
    const char character = typed_character();
    if (typed_number_character(character)) {
        // A seventeenth character is not added, but its key still counts as handled.
        if (typed_.size() < LONGEST_TYPED) {
            typed_ += character;
            redraw();
        }
        return 1;
    }
    if (typing()) {
        switch (key) {
        case FL_BackSpace:
            typed_.pop_back();
            redraw();
            return 1;
        case FL_Enter:
        case FL_KP_Enter:
            enter();
            return 1;
        case FL_Escape:
            // Drops what was typed; the window stays open.
            drop_typed();
            return 1;
        default:
            // An arrow key or Home, say, ends the typing and then still does its own work below.
            drop_typed();
            break;
        }
    }
    switch (key) {
    case FL_Home:
        move_to(minimum());
        return 1;
    case FL_End:
        move_to(maximum());
        return 1;
    case FL_Page_Up:
        // With a step of 0.1 and the default 10 steps, a page moves the value by 1.0.
        move_to(increment(value(), page_steps_));
        return 1;
    case FL_Page_Down:
        move_to(increment(value(), -page_steps_));
        return 1;
    default:
        return Fl_Value_Slider::handle(event);
    }
}

int Fl_Typed_Value_Slider::format(char* buffer) {
    return typing() ? show(buffer, typed_.c_str()) : Fl_Value_Slider::format(buffer);
}

int Fl_Typed_Value_Slider::show(char* buffer, const char* text) {
    // The toolkit's buffer holds 128 characters.
    std::strncpy(buffer, text, 127);
    buffer[127] = '\0';
    return static_cast<int>(std::strlen(buffer));
}

void Fl_Typed_Value_Slider::move_to(double wanted) {
    handle_push();
    // Rounded first and clamped last, so that rounding cannot carry the value past an end of the
    // range.
    handle_drag(clamp(round(wanted)));
    handle_release();
}

void Fl_Typed_Value_Slider::enter() {
    const std::optional<double> number = typed_number(typed_);
    // The number is already read, so the text can go: the box shows the value again before any
    // callback runs.
    drop_typed();
    if (!number) {
        announce(CONTROLS.keys.not_a_number);
        return;
    }
    const double before = value();
    move_to(*number);
    // The same value again: readers hear it all the same, once.
    if (value() == before) {
        do_callback();
    }
}

void Fl_Typed_Value_Slider::drop_typed() {
    if (typing()) {
        typed_.clear();
        redraw();
    }
}
