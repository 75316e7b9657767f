// What the desktop program computes, for the web page's tests to compare
// with: the renderer's bytes and the toolkit's own slider arithmetic.
//
//   native_reference images   reads lines "A B M" (nm, nm, um) and writes,
//                             for each, the 200 x 200 image the window shows
//                             (4 bytes a pixel, red, green, blue, 0)
//   native_reference sliders  reads lines "VALUE MINIMUM MAXIMUM" and writes,
//                             for each, a line with the value box's text, the
//                             value as the slider keeps it when set by the
//                             user, and after Left and after Right
//   native_reference controls writes the table of controls as JSON
//   native_reference descriptions  reads lines "A B M" and writes, for each,
//                             a line with what the image shows, in words
//   native_reference fringes  reads lines "A B FROM TO" and writes, for each,
//                             how many fringes pass the centre from reading
//                             FROM to TO
//   native_reference sound    reads a recording (48 kHz, 16-bit little-endian
//                             stereo) and writes, of its left channel's part
//                             that was heard, how many seconds long it is, its
//                             swells of loudness, how deep they are and its
//                             largest jump between two samples; then the
//                             largest jump of the whole recording, its fading
//                             in and out and its end included, and its gaps
//
// Numbers are read and written with 17 significant digits, so every double
// goes through unchanged.

#include "controls.h"
#include "controls_json.h"
#include "fringe_description.h"
#include "fringe_model.h"
#include "sound_measure.h"

#include <FL/Fl_Value_Slider.H>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int SIDE = CONTROLS.image_side;

int write_images() {
    FringeRenderer renderer(SIDE, SIDE);
    std::vector<unsigned char> image(static_cast<std::size_t>(SIDE) * SIDE * BYTES_PER_PIXEL);
    double a = 0;
    double b = 0;
    double m = 0;
    while (std::scanf("%lf %lf %lf", &a, &b, &m) == 3) {
        renderer.render({a, b, m}, image.data());
        if (std::fwrite(image.data(), 1, image.size(), stdout) != image.size()) {
            return 1;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The window's slider, unshown: its value box text comes from the toolkit's
// format(), and its keys from clamp(increment()), as Fl_Slider handles them.
int write_slider_values() {
    Fl_Value_Slider slider(0, 0, 400, 21);
    slider.type(FL_HOR_NICE_SLIDER);
    slider.step(CONTROLS.micrometer.step);
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    while (std::scanf("%lf %lf %lf", &value, &minimum, &maximum) == 3) {
        slider.bounds(minimum, maximum);
        slider.value(value);
        char text[128];
        slider.format(text);
        std::printf("%s %.17g %.17g %.17g\n", text, slider.clamp(slider.round(value)),
                    slider.clamp(slider.increment(value, -1)),
                    slider.clamp(slider.increment(value, 1)));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int write_descriptions() {
    double a = 0;
    double b = 0;
    double m = 0;
    while (std::scanf("%lf %lf %lf", &a, &b, &m) == 3) {
        std::printf("%s\n", description_text(describe_fringes({a, b, m}, SIDE)).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int write_fringes() {
    double a = 0;
    double b = 0;
    double from = 0;
    double to = 0;
    while (std::scanf("%lf %lf %lf %lf", &a, &b, &from, &to) == 4) {
        std::printf("%d\n", sound::fringes_passing(a, b, from, to));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int write_sound_measures() {
    std::vector<float> left;
    unsigned char frame[4];
    while (std::fread(frame, 1, sizeof frame, stdin) == sizeof frame) {
        const auto sample =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(frame[0] | (frame[1] << 8)));
        left.push_back(static_cast<float>(sample) / 32768.0F);
    }
    const std::vector<float> heard = sound::heard_part(left);
    const std::vector<double> loudness = sound::envelope(heard);
    std::printf("%.3f %d %.6f %.6f %.6f %d\n", double(heard.size()) / sound::RATE,
                sound::pulses(loudness), sound::depth(loudness), sound::largest_jump(heard),
                sound::largest_jump(left), sound::gaps(heard));
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "descriptions") == 0) {
        return write_descriptions();
    }
    if (argc == 2 && std::strcmp(argv[1], "fringes") == 0) {
        return write_fringes();
    }
    if (argc == 2 && std::strcmp(argv[1], "sound") == 0) {
        return write_sound_measures();
    }
    if (argc == 2 && std::strcmp(argv[1], "images") == 0) {
        return write_images();
    }
    if (argc == 2 && std::strcmp(argv[1], "sliders") == 0) {
        return write_slider_values();
    }
    if (argc == 2 && std::strcmp(argv[1], "controls") == 0) {
        std::printf("%s\n", controls_json(CONTROLS).c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s images|sliders|controls|descriptions|fringes|sound < input\n",
                 argv[0]);
    return 2;
}
