#pragma once

// An independent statement of the interferometer image, written directly
// from the physics and kept apart from the program's code, for the tests to
// compare against. It must use the same double operations in the same order
// as the program, since every byte is compared.

#include "controls.h"
#include "mirror_path.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace expected {

struct Rgb {
    double red;
    double green;
    double blue;
};

// Display colour of light of the given wavelength, components 0..255.
inline Rgb spectral_colour(double nm) {
    Rgb base{0, 0, 0};
    if (nm >= 380 && nm <= 440) {
        base = {(nm - 440) / -60, 0, 1};
    } else if (nm >= 440 && nm <= 490) {
        base = {0, (nm - 440) / 50, 1};
    } else if (nm >= 490 && nm <= 510) {
        base = {0, 1, (nm - 510) / -20};
    } else if (nm >= 510 && nm <= 580) {
        base = {(nm - 510) / 70, 1, 0};
    } else if (nm >= 580 && nm <= 645) {
        base = {1, (nm - 645) / -65, 0};
    } else if (nm >= 645 && nm <= 780) {
        base = {1, 0, 0};
    }
    double factor = 1;
    if (nm > 700) {
        factor = (780 - nm) * 0.7 / 80 + 0.3;
    } else if (nm < 420) {
        factor = (nm - 380) * 0.7 / 40 + 0.3;
    }
    return {255 * std::pow(factor * base.red, 0.8), 255 * std::pow(factor * base.green, 0.8),
            255 * std::pow(factor * base.blue, 0.8)};
}

// The image for wavelengths a and b (nm) and a micrometer reading (um), as
// width * height pixels of red, green, blue and a zero byte.
inline std::vector<std::uint8_t> fringe_image(double nm_a, double nm_b, double reading, int width,
                                              int height) {
    const double path_m = -PATH_M_PER_UM * reading + PATH_AT_ZERO_M;
    const Rgb a = spectral_colour(nm_a);
    const Rgb b = spectral_colour(nm_b);
    std::vector<std::uint8_t> image;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const double dx = column - 0.5 * width;
            const double dy = row - 0.5 * height;
            const double radius = std::sqrt(dx * dx + dy * dy);
            const double obliquity = std::sqrt(1e-9 * radius * radius + 1);
            const double phase = path_m * 12566370614.359173 * (1 / obliquity);
            const double weight_a = (std::cos(phase / nm_a) + 1) * 0.25;
            const double weight_b = (std::cos(phase / nm_b) + 1) * 0.25;
            image.push_back(
                static_cast<std::uint8_t>(std::trunc(weight_a * a.red + weight_b * b.red)));
            image.push_back(
                static_cast<std::uint8_t>(std::trunc(weight_a * a.green + weight_b * b.green)));
            image.push_back(
                static_cast<std::uint8_t>(std::trunc(weight_a * a.blue + weight_b * b.blue)));
            image.push_back(0);
        }
    }
    return image;
}

// At the image's centre, for the detector: the fringe order of light of
// `nm` at a reading, 2 d / lambda; the brightness of the two sources there,
// each (1 + cos(2 pi order)) / 4; and the beat's envelope,
// cos(pi (orderA - orderB)), whose zeros are the readings where the two
// systems cancel and the fringes vanish.
constexpr double CENTRE_PI = 3.141592653589793;
inline double centre_order(double nm, double reading) {
    return 2 * (PATH_AT_ZERO_M - PATH_M_PER_UM * reading) / (nm * 1e-9);
}
inline double centre_brightness(double nm_a, double nm_b, double reading) {
    return (2 + std::cos(2 * CENTRE_PI * centre_order(nm_a, reading)) +
            std::cos(2 * CENTRE_PI * centre_order(nm_b, reading))) /
           4;
}
inline double centre_envelope(double nm_a, double nm_b, double reading) {
    return std::cos(CENTRE_PI * (centre_order(nm_a, reading) - centre_order(nm_b, reading)));
}

// The reading after `steps` motor steps from `start`, summed one step at a
// time as the motor does.
inline double reading_after_steps(double start, int steps) {
    double reading = start;
    for (int i = 0; i < steps; ++i) {
        reading += CONTROLS.motor.step;
    }
    return reading;
}

// A slider's read-out, which screen readers read too: one decimal, rounded
// from the exact binary value.
inline std::string readout_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace expected
