// The page's entry into the model: the same renderer and the same table of
// controls as the desktop program, plus the two pieces of the window's slider
// behaviour that a browser does differently (C's rounding of the read-out,
// and the valuator's step arithmetic). Only glue: the physics, the colours
// and the controls' values stay in model/.

#include "centre_detector.h"
#include "controls.h"
#include "controls_json.h"
#include "detector_plot.h"
#include "fringe_description.h"
#include "fringe_model.h"
#include "fringe_sound.h"
#include "mystery.h"
#include "typed_number.h"
#include "window_layout.h"

#include <cmath>
#include <cstdio>
#include <optional>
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
// The last text handed out, kept until the next call.
std::string text;
// Where the page writes a text for the model to read, ended by a 0.
char text_in[32];
// The tones: their number, then each one's frequency and loudness.
double tones[1 + 3 * 2];

// The detector at the centre, from the page's first image, and its trace
// as the graph's columns; both made at the first use.
DetectorTrace& trace() {
    static DetectorTrace instance;
    return instance;
}
TraceColumns& trace_columns() {
    static TraceColumns instance(TRACE_LAYOUT.plot.w);
    return instance;
}
// Each column's band, lowest then highest; the axis: from, to, tick.
float bands[2 * TRACE_LAYOUT.plot.w];
double axis[3];

} // namespace

extern "C" {

// The table of controls as JSON text, for the page and its build.
const char* michelson_controls() {
    static const std::string json = controls_json(CONTROLS);
    return json.c_str();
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

// The detector's view of each image's settings.
void michelson_trace_follow(double wavelength_a_nm, double wavelength_b_nm,
                            double micrometer_reading) {
    trace().follow({wavelength_a_nm, wavelength_b_nm, micrometer_reading});
}

void michelson_trace_clear() { trace().clear(); }

// Brings the graph's columns up to the trace: 1 where they changed. Then
// michelson_trace_bands holds each column's band, its lowest then its
// highest brightness (the lowest above the highest where the column is
// empty), and michelson_trace_axis the reading axis: from, to, tick.
int michelson_trace_update() {
    TraceColumns& columns = trace_columns();
    const bool changed = columns.update(trace());
    for (std::size_t c = 0; c < columns.bands().size(); ++c) {
        bands[2 * c] = columns.bands()[c].low;
        bands[2 * c + 1] = columns.bands()[c].high;
    }
    axis[0] = columns.axis().minimum;
    axis[1] = columns.axis().maximum;
    axis[2] = columns.axis().tick;
    return changed ? 1 : 0;
}
const float* michelson_trace_bands() { return bands; }
const double* michelson_trace_axis() { return axis; }
// Where a reading lies across the graph, in columns from its left edge.
double michelson_trace_position(double reading_um) { return trace_columns().position(reading_um); }
const char* michelson_tick_label(double value, double tick) {
    text = tick_label(value, tick);
    return text.c_str();
}

// The data as a spreadsheet in Portuguese (Brazil) reads it: with tabs,
// to paste (separator 9), or with semicolons, as a CSV file (59).
const char* michelson_trace_text(int separator) {
    text =
        separator == ';' ? detector_text(trace(), ';', "\r\n") : detector_text(trace(), '\t', "\n");
    return text.c_str();
}
// What the graph holds, in words; and what copying it did.
const char* michelson_trace_summary() {
    text = trace_summary(trace());
    return text.c_str();
}
const char* michelson_trace_copied() {
    text = trace_copied(trace());
    return text.c_str();
}
const char* michelson_trace_downloaded() {
    text = trace_downloaded(trace());
    return text.c_str();
}

// The value box's text: "%.1f", which rounds the exact binary value and
// takes an exact tie to even, unlike JavaScript's toFixed.
const char* michelson_format_reading(double value) {
    std::snprintf(readout, sizeof readout, "%.1f", value);
    return readout;
}

// What a screen reader says for slider `index` at `value`: the read-out,
// then the unit.
const char* michelson_value_text(int index, double value) {
    text = spoken_value(michelson_format_reading(value), slider_at(index));
    return text.c_str();
}

// What the image shows, in words.
const char* michelson_describe(double wavelength_a_nm, double wavelength_b_nm,
                               double micrometer_reading) {
    text = description_text(
        describe_fringes({wavelength_a_nm, wavelength_b_nm, micrometer_reading}, SIDE));
    return text.c_str();
}

// The tones that the image sounds as: their number, then for each its
// semitone, frequency in hertz and loudness from 0 to 1.
const double* michelson_sound_tones(double wavelength_a_nm, double wavelength_b_nm,
                                    double micrometer_reading) {
    const SoundTones found = sound_tones({wavelength_a_nm, wavelength_b_nm, micrometer_reading});
    tones[0] = found.count;
    for (int i = 0; i < found.count; ++i) {
        const SoundTone& tone = found.tones[static_cast<std::size_t>(i)];
        tones[1 + 3 * i] = tone.semitone;
        tones[2 + 3 * i] = semitone_hz(tone.semitone);
        tones[3 + 3 * i] = tone.level;
    }
    return tones;
}

// The loudest a tone is, full scale being 1.
double michelson_sound_gain() { return FringeSound::GAIN; }

// Source A's mystery wavelength from a number that the address gives in
// clear, rounded as A keeps it; NaN where A cannot take it.
double michelson_mystery_wavelength(double number) {
    return mystery_wavelength(number).value_or(NAN);
}

// The code that the address gives a mystery wavelength as.
const char* michelson_mystery_code(double wavelength_nm) {
    text = mystery_code(wavelength_nm);
    return text.c_str();
}

// The wavelength of a code of four characters, handed over as their
// character codes; NaN where they are no code.
double michelson_mystery_from_code(int first, int second, int third, int fourth) {
    const std::string code{static_cast<char>(first), static_cast<char>(second),
                           static_cast<char>(third), static_cast<char>(fourth)};
    return mystery_from_code(code).value_or(NAN);
}

// A value set by the user on slider `index` (0, 1, 2: A, B, micrometer), as
// the slider keeps it: rounded to the step, then clamped to the range.
double michelson_slider_value(int index, double value) {
    const SliderControl& slider = slider_at(index);
    const double units = steps_per_unit(slider);
    return clamp(std::rint(value * units) / units, slider);
}

// Where the page writes a text for michelson_typed_value: ASCII, at most
// 31 characters, ended by a 0.
char* michelson_text_buffer() { return text_in; }

// Whether a key's character may be part of a typed number.
int michelson_typed_character(int code) {
    return code > 0 && code < 128 && typed_number_character(static_cast<char>(code)) ? 1 : 0;
}

// The number typed on slider `index`, written at michelson_text_buffer, as
// the slider keeps it; NaN where the text is no number.
double michelson_typed_value(int index) {
    text_in[sizeof text_in - 1] = '\0';
    const std::optional<double> number = typed_number(text_in);
    return number ? michelson_slider_value(index, *number) : NAN;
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
