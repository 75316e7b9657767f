#pragma once

// The simulator's controls, as the window and the web page both show them:
// their texts (UTF-8), ranges, steps and start values, the motor's step and
// period, and the image's size. Plain data, no toolkit: the window is built
// from it, the page is written from it, and the tests compare both with it.

#include <array>

struct SliderControl {
    // The page's name for it (its element's id), and the label shown.
    const char* id;
    const char* label;
    double minimum;
    double maximum;
    // Values set by hand are rounded to it; it also sets the value box's
    // decimals.
    double step;
    double initial;
};

struct MotorControl {
    const char* label;
    // Added to the micrometer's reading every period, neither rounded to
    // the slider's step nor kept within its range.
    double step;
    double period_seconds;
};

struct ControlTable {
    const char* title;
    // Where the title is too long: under an installed app's icon.
    const char* short_title;
    SliderControl wavelength_a; // nm
    SliderControl wavelength_b; // nm
    SliderControl micrometer;   // micrometre of reading
    MotorControl motor;
    int image_side; // pixels, square
    // What assistive technology calls the image.
    const char* image_name;

    // The sliders in the window's order, top to bottom, which every list of
    // them follows: the window's, the page's, what assistive technology
    // reads, and the tests'.
    [[nodiscard]] constexpr std::array<const SliderControl*, 3> sliders() const {
        return {&wavelength_a, &wavelength_b, &micrometer};
    }
};

// The sodium D lines at the start, and a motor of 1.28 micrometre of
// reading per second.
inline constexpr ControlTable CONTROLS{
    "Interferômetro de Michelson",
    "Michelson",
    {"wavelength-a", "Comprimento de onda A (nm)", 380, 780, 0.1, 589.0},
    {"wavelength-b", "Comprimento de onda B (nm)", 380, 780, 0.1, 589.6},
    {"micrometer", "Leitura do micrômetro (µm)", 0, 7000, 0.1, 0},
    {"Motor", 0.128, 0.1},
    200,
    "Franjas de interferência das duas fontes",
};
