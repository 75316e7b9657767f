#include "Fl_Secret_Value_Slider.h"

#include <FL/Fl_Value_Slider.H>

#include <cstring>

void Fl_Secret_Value_Slider::keep_secret(const char* shown, double knob) {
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
    if (shown_ == nullptr) {
        return Fl_Value_Slider::format(buffer);
    }
    // The toolkit's buffer holds 128 characters.
    std::strncpy(buffer, shown_, 127);
    buffer[127] = '\0';
    return static_cast<int>(std::strlen(buffer));
}
