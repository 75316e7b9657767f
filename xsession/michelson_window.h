#pragma once

// Where things are in the simulator's window, in client-area pixels, and the
// image its display must show; for the tests and tools that drive it.

#include "expected_fringes.h"
#include "x_session.h"

namespace xtest {

struct Point {
    int x;
    int y;
};
constexpr int DISPLAY_X = 142;
constexpr int DISPLAY_Y = 141;
constexpr int DISPLAY_SIZE = 200;
constexpr int WINDOW_W = 485;
constexpr int WINDOW_H = 355;
// A point on each slider's track, left and right of the knob's travel, and
// on the Motor button.
constexpr int SLIDER_A_Y = 28;
constexpr int SLIDER_B_Y = 67;
constexpr int MICROMETER_Y = 109;
constexpr int TRACK_LEFT_X = 60;
constexpr int TRACK_RIGHT_X = 420;
constexpr Point MOTOR_BUTTON{455, 110};

// The display's image for wavelengths a and b (nm) at a micrometer reading.
inline Image expected_display(double nm_a, double nm_b, double reading) {
    const auto pixels = expected::fringe_image(nm_a, nm_b, reading, DISPLAY_SIZE, DISPLAY_SIZE);
    return image_from_rgbx(pixels.data(), DISPLAY_SIZE, DISPLAY_SIZE);
}

} // namespace xtest
