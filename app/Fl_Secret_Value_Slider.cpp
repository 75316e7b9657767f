/*
 * Shows a given text in place of the slider's value, and locks the slider, until revealed.
 */
#include "Fl_Secret_Value_Slider.h"

#include "Fl_Typed_Value_Slider.h"

void Fl_Secret_Value_Slider::keep_secret(const char* shown, double knob) {
    // Only the pointer is kept, so the text must stay alive until reveal().
    shown_ = shown;
    value(round(knob));
    deactivate();
    redraw();
}

void Fl_Secret_Value_Slider::reveal() {
    shown_ = nullptr;
    activate();
    redraw();
}

int Fl_Secret_Value_Slider::format(char* buffer) {
    return shown_ != nullptr ? show(buffer, shown_) : Fl_Typed_Value_Slider::format(buffer);
}
