#pragma once

// The window as assistive technology must find it at start-up, on every
// platform: its children in order, each with its name, the role that each
// platform's accessibility services give it, and the value text that a
// screen reader reads. The AT-SPI (Linux) and MSAA (Windows) tests read it.

#include "controls.h"
#include "expected_fringes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace expected {

// Each child's place among the window's children, as AT-SPI counts them,
// from 0: the sliders in the table's order, the Motor, the image. MSAA
// numbers the same children from 1, its child id 0 being the window.
constexpr std::size_t WAVELENGTH_A =
    static_cast<std::size_t>(CONTROLS.slider_index(CONTROLS.wavelength_a));
constexpr std::size_t WAVELENGTH_B =
    static_cast<std::size_t>(CONTROLS.slider_index(CONTROLS.wavelength_b));
constexpr std::size_t MICROMETER =
    static_cast<std::size_t>(CONTROLS.slider_index(CONTROLS.micrometer));
constexpr std::size_t MOTOR = CONTROLS.sliders().size();
constexpr std::size_t IMAGE = MOTOR + 1;
constexpr std::size_t CHILD_COUNT = IMAGE + 1;
constexpr std::size_t msaa_id(std::size_t child) { return child + 1; }
constexpr std::size_t MSAA_CLIENT_AREA = 0;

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

// A value that assistive technology puts on a slider, and what the slider
// keeps of it: rounded to its step, and kept within its range, as a drag
// past an end is. The same cases for the window's own accessible view and
// for each platform's bridge.
struct PutValue {
    std::size_t child;
    double put;
    double kept;
    const char* spoken;
};

inline std::vector<PutValue> put_values() {
    return {{WAVELENGTH_A, 632.84, 632.8, "632.8 nm"},
            {WAVELENGTH_B, 100, CONTROLS.wavelength_b.minimum, "380.0 nm"},
            {MICROMETER, 1e6, CONTROLS.micrometer.maximum, "7000.0 µm"},
            {MICROMETER, -0.04, CONTROLS.micrometer.minimum, "0.0 µm"}};
}

// The sliders' values after every one of put_values(), in the table's order.
inline std::vector<double> values_after_puts() {
    std::vector<double> values;
    for (const SliderControl* slider : CONTROLS.sliders()) {
        values.push_back(slider->initial);
    }
    for (const PutValue& put : put_values()) {
        values[put.child] = put.kept;
    }
    return values;
}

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

// Keys that a student presses on the micrometer once it reads 860 µm, and
// what a screen reader then says, on both editions: the Page keys, End and
// Home.
struct HeardKey {
    const char* key; // as X names it
    const char* heard;
};
inline std::vector<HeardKey> micrometer_keys_from_860() {
    return {{"Prior", "861.0 µm"}, {"Next", "860.0 µm"}, {"End", "7000.0 µm"}, {"Home", "0.0 µm"}};
}

// The keys, as X names them, that type `text` on a focused slider (digits,
// a point or a comma), then Return, which sets it.
inline std::vector<std::string> keys_typing(const std::string& text) {
    std::vector<std::string> keys;
    for (const char c : text) {
        keys.push_back(c == ',' ? "comma" : c == '.' ? "period" : std::string(1, c));
    }
    keys.emplace_back("Return");
    return keys;
}

} // namespace expected
