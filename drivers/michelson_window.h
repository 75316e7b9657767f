#pragma once

// Where things are in the simulator's window, in client-area pixels, for the
// tests and tools that drive it from outside: all from the window's own
// layout.

#include "window_layout.h"

namespace drivers {

struct Point {
    int x;
    int y;
};

struct Rect {
    int x;
    int y;
    int w;
    int h;
};

constexpr int WINDOW_W = LAYOUT.width;
constexpr int WINDOW_H = LAYOUT.height;
constexpr int DISPLAY_X = LAYOUT.display.x;
constexpr int DISPLAY_Y = LAYOUT.display.y;
constexpr int DISPLAY_SIZE = LAYOUT.display.w;

constexpr Point centre(const LayoutBox& box) { return {box.x + box.w / 2, box.y + box.h / 2}; }
constexpr Rect rect(const LayoutBox& box) { return {box.x, box.y, box.w, box.h}; }

// The toolkit draws a horizontal value slider's value box this wide at its
// left end, and the track after it.
constexpr int VALUE_BOX_W = 35;
// The middle line of each slider, and a point on the tracks, left and right
// of the knob's travel (the micrometer's track is the shortest).
constexpr int SLIDER_A_Y = centre(LAYOUT.wavelength_a).y;
constexpr int SLIDER_B_Y = centre(LAYOUT.wavelength_b).y;
constexpr int MICROMETER_Y = centre(LAYOUT.micrometer).y;
constexpr int TRACK_LEFT_X = LAYOUT.micrometer.x + VALUE_BOX_W + 17;
constexpr int TRACK_RIGHT_X = LAYOUT.micrometer.x + LAYOUT.micrometer.w - 8;
constexpr Point MOTOR_BUTTON = centre(LAYOUT.motor);
constexpr Rect MOTOR_RECT = rect(LAYOUT.motor);

// The band above a slider where its label is drawn.
constexpr Rect label_band(const LayoutBox& slider) {
    return {slider.x, slider.y - 16, slider.w, 16};
}
constexpr Rect value_box(const LayoutBox& slider) {
    return {slider.x, slider.y, VALUE_BOX_W, slider.h};
}

// Where the window shows text in the system's font, whose rendering depends
// on the fonts installed and their settings: each slider's label band above
// it and its value box, and the inside of the Motor button.
constexpr Rect TEXT_AREAS[] = {
    label_band(LAYOUT.wavelength_a),
    value_box(LAYOUT.wavelength_a),
    label_band(LAYOUT.wavelength_b),
    value_box(LAYOUT.wavelength_b),
    label_band(LAYOUT.micrometer),
    value_box(LAYOUT.micrometer),
    {LAYOUT.motor.x + 2, LAYOUT.motor.y + 2, LAYOUT.motor.w - 4, LAYOUT.motor.h - 4},
};

} // namespace drivers
