#include "Fl_Stand_In_Slider.h"

#include <FL/Fl_Value_Slider.H>

#include <cstring>

int Fl_Stand_In_Slider::format(char* buffer) {
    if (stand_in_ == nullptr) {
        return Fl_Value_Slider::format(buffer);
    }
    // The toolkit's buffer holds 128 characters.
    std::strncpy(buffer, stand_in_, 127);
    buffer[127] = '\0';
    return static_cast<int>(std::strlen(buffer));
}
