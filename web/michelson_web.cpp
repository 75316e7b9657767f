// The page's entry into the model: the same renderer and the same table of
// controls as the desktop program, plus the two pieces of the window's slider
// behaviour that a browser does differently (C's rounding of the read-out,
// and the valuator's step arithmetic). Only glue: the physics, the colours
// and the controls' values stay in model/.

#include "controls.h"
#include "controls_json.h"
#include "fringe_model.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int SIDE = CONTROLS.image_side;
constexpr auto SLIDERS = CONTROLS.sliders();
constexpr int SLIDER_COUNT = static_cast<int>(SLIDERS.size());

// Clamps to the range. Adding 0 turns a negative zero, which a small
// negative value rounds to, into 0: the read-out never shows "-0.0".
double clamp(double value, const SliderControl& slider) {
    return std::fmin(std::fmax(value, slider.minimum), slider.maximum) + 0.0;
}

// The window's valuator keeps its step as a fraction, 1/10 for 0.1, and
// rounds a value as rint(value * 10) / 10.
double steps_per_unit(const SliderControl& slider) { return std::rint(1 / slider.step); }

const SliderControl& slider_at(int index) {
    return *SLIDERS[static_cast<std::size_t>(index >= 0 && index < SLIDER_COUNT ? index : 0)];
}

FringeRenderer& renderer() {
    static FringeRenderer instance(SIDE, SIDE);
    return instance;
}

unsigned char image[SIDE * SIDE * BYTES_PER_PIXEL];
char readout[64];

} // namespace

extern "C" {

// The table of controls as JSON text, for the page and its build.
const char* michelson_controls() {
    static const std::string text = controls_json(CONTROLS);
    return text.c_str();
}

// Renders the image for the settings and returns its address in the
// module's memory: SIDE^2 pixels of red, green, blue and alpha. The model
// leaves the fourth byte 0; a canvas reads it as opacity, so it is set to
// opaque here.
unsigned char* michelson_render(double wavelength_a_nm, double wavelength_b_nm,
                                double micrometer_reading) {
    renderer().render({wavelength_a_nm, wavelength_b_nm, micrometer_reading}, image);
    for (int i = BYTES_PER_PIXEL - 1; i < static_cast<int>(sizeof image); i += BYTES_PER_PIXEL) {
        image[i] = 255;
    }
    return image;
}

// The value box's text: "%.1f", which rounds the exact binary value and
// takes an exact tie to even, unlike JavaScript's toFixed.
const char* michelson_format_reading(double value) {
    std::snprintf(readout, sizeof readout, "%.1f", value);
    return readout;
}

// A value set by the user on slider `index` (0, 1, 2: A, B, micrometer), as
// the slider keeps it: rounded to the step, then clamped to the range.
double michelson_slider_value(int index, double value) {
    const SliderControl& slider = slider_at(index);
    const double units = steps_per_unit(slider);
    return clamp(std::rint(value * units) / units, slider);
}

// `steps` arrow keys on slider `index`: steps from the value rounded to the
// step, then clamped. A reading the motor has carried past the end
// therefore comes back to the end with either key.
double michelson_slider_key(int index, double value, int steps) {
    const SliderControl& slider = slider_at(index);
    const double units = steps_per_unit(slider);
    return clamp((std::rint(value * units) + steps) / units, slider);
}
}
