#include "wavelength_colour.h"

#include <cmath>

namespace {

// Piecewise-linear hue ramps across the visible range. Each test includes both
// of its bounds and the first match wins, so a shared bound belongs to the
// shorter-wavelength band (the two formulas agree there anyway). NaN fails
// every comparison and so stays black.
void base_colour(double nm, double& red, double& green, double& blue) {
    red = 0;
    green = 0;
    blue = 0;
    if (nm >= 380 && nm <= 440) {
        red = (nm - 440) / -60;
        blue = 1;
    } else if (nm >= 440 && nm <= 490) {
        green = (nm - 440) / 50;
        blue = 1;
    } else if (nm >= 490 && nm <= 510) {
        green = 1;
        blue = (nm - 510) / -20;
    } else if (nm >= 510 && nm <= 580) {
        red = (nm - 510) / 70;
        green = 1;
    } else if (nm >= 580 && nm <= 645) {
        red = 1;
        green = (nm - 645) / -65;
    } else if (nm >= 645 && nm <= 780) {
        red = 1;
    }
}

// The eye's sensitivity, and so the apparent brightness, falls off towards
// both ends of the visible range, down to 0.3 at 380 and 780 nm.
double intensity_factor(double nm) {
    if (nm > 700) {
        return (780 - nm) * 0.7 / 80 + 0.3;
    }
    if (nm < 420) {
        return (nm - 380) * 0.7 / 40 + 0.3;
    }
    return 1;
}

// A gamma of 0.8 lifts the mid tones of the ramps. A component of 0 stays 0
// whatever the factor, which is not finite for an infinite wavelength.
double to_display_level(double factor, double component) {
    if (component == 0) {
        return 0;
    }
    return 255 * std::pow(factor * component, 0.8);
}

} // namespace

void wavelength_to_rgb(double wavelength_nm, double& red, double& green, double& blue) {
    double r = 0;
    double g = 0;
    double b = 0;
    base_colour(wavelength_nm, r, g, b);
    const double factor = intensity_factor(wavelength_nm);
    red = to_display_level(factor, r);
    green = to_display_level(factor, g);
    blue = to_display_level(factor, b);
}
