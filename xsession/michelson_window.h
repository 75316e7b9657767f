#pragma once

// Where things are in the simulator's window, in client-area pixels, for the
// tests and tools that drive it from outside.

namespace xsession {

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

constexpr int WINDOW_W = 485;
constexpr int WINDOW_H = 355;
constexpr int DISPLAY_X = 142;
constexpr int DISPLAY_Y = 141;
constexpr int DISPLAY_SIZE = 200;
// A point on each slider's track, left and right of the knob's travel, and
// on the Motor button.
constexpr int SLIDER_A_Y = 28;
constexpr int SLIDER_B_Y = 67;
constexpr int MICROMETER_Y = 109;
constexpr int TRACK_LEFT_X = 60;
constexpr int TRACK_RIGHT_X = 420;
constexpr Point MOTOR_BUTTON{455, 110};

// Where the window shows text in the system's font, whose rendering depends
// on the fonts installed and their settings: each slider's label band above
// it and its value box, and the inside of the Motor button.
constexpr Rect TEXT_AREAS[] = {
    {8, 2, 470, 16},    {8, 18, 35, 21}, // wavelength A
    {8, 41, 470, 16},   {8, 57, 35, 21}, // wavelength B
    {8, 83, 420, 16},   {8, 99, 35, 21}, // micrometer
    {435, 102, 41, 16},                  // Motor
};

} // namespace xsession
