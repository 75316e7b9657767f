#pragma once

// The window as assistive technology must find it at start-up, on every
// platform: its children in order, each with its name, the role that each
// platform's accessibility services give it, and the value text that a
// screen reader reads. The AT-SPI (Linux) and MSAA (Windows) tests read it.

#include "controls.h"
#include "expected_fringes.h"

#include <string>
#include <vector>

namespace expected {

// What a screen reader says for a slider's value: its read-out, then its
// unit.
inline std::string spoken_value(double value, const SliderControl& slider) {
    return readout_text(value) + " " + slider.unit;
}

struct AccessibleChild {
    std::string name;
    std::string atspi_role; // as AT-SPI names it
    long msaa_role;         // ROLE_SYSTEM_*
    std::string value_text; // at start-up; empty where there is none
};

// MSAA's role numbers.
constexpr long ROLE_GRAPHIC = 40;
constexpr long ROLE_CHECKBUTTON = 44;
constexpr long ROLE_SLIDER = 51;

inline std::vector<AccessibleChild> accessible_children() {
    std::vector<AccessibleChild> children;
    for (const SliderControl* slider : CONTROLS.sliders()) {
        children.push_back(
            {slider->label, "slider", ROLE_SLIDER, spoken_value(slider->initial, *slider)});
    }
    children.push_back({CONTROLS.motor.label, "toggle button", ROLE_CHECKBUTTON, ""});
    children.push_back({CONTROLS.image_name, "image", ROLE_GRAPHIC, ""});
    return children;
}

} // namespace expected
