// The page's entry into the model: the same renderer as the desktop program,
// plus the two pieces of the window's slider behaviour that a browser does
// differently (C's rounding of the read-out, and the valuator's step
// arithmetic). Only glue: the physics and the colours stay in model/.

#include "fringe_model.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int IMAGE_SIDE = 200;

// Clamps to the range. Adding 0 turns a negative zero, which a small
// negative value rounds to, into 0: the read-out never shows "-0.0".
double clamp(double value, double minimum, double maximum) {
    return std::fmin(std::fmax(value, minimum), maximum) + 0.0;
}

// The window's sliders step by 0.1, which the toolkit keeps as the fraction
// 1/10 and applies as rint(value * 10) / 10.
constexpr double STEPS_PER_UNIT = 10;

FringeRenderer& renderer() {
    static FringeRenderer instance(IMAGE_SIDE, IMAGE_SIDE);
    return instance;
}

unsigned char image[IMAGE_SIDE * IMAGE_SIDE * BYTES_PER_PIXEL];
char readout[64];

} // namespace

extern "C" {

int michelson_image_side() { return IMAGE_SIDE; }

// Renders the image for the settings and returns its address in the
// module's memory: IMAGE_SIDE^2 pixels of red, green, blue and alpha. The
// model leaves the fourth byte 0; a canvas reads it as opacity, so it is set
// to opaque here.
unsigned char* michelson_render(double wavelength_a_nm, double wavelength_b_nm,
                                double micrometer_reading) {
    renderer().render({wavelength_a_nm, wavelength_b_nm, micrometer_reading}, image);
    for (int i = BYTES_PER_PIXEL - 1; i < static_cast<int>(sizeof image); i += BYTES_PER_PIXEL) {
        image[i] = 255;
    }
    return image;
}

// The model's own bytes, fourth byte included, for comparing with the
// native renderer.
unsigned char* michelson_render_model_bytes(double wavelength_a_nm, double wavelength_b_nm,
                                            double micrometer_reading) {
    renderer().render({wavelength_a_nm, wavelength_b_nm, micrometer_reading}, image);
    return image;
}

// The value box's text: "%.1f", which rounds the exact binary value and
// takes an exact tie to even, unlike JavaScript's toFixed.
const char* michelson_format_reading(double value) {
    std::snprintf(readout, sizeof readout, "%.1f", value);
    return readout;
}

// A value set by the user, as the slider keeps it: rounded to the step,
// then clamped to the range.
double michelson_slider_value(double value, double minimum, double maximum) {
    return clamp(std::rint(value * STEPS_PER_UNIT) / STEPS_PER_UNIT, minimum, maximum);
}

// An arrow key on the slider: one step from the value rounded to the step,
// then clamped. A reading the motor has carried past the end therefore
// comes back to the end with either key.
double michelson_slider_key(double value, int steps, double minimum, double maximum) {
    return clamp((std::rint(value * STEPS_PER_UNIT) + steps) / STEPS_PER_UNIT, minimum, maximum);
}
}
