#pragma once

class Fl_Widget;

// The motor turns the micrometer by MOTOR_STEP every MOTOR_PERIOD seconds
// while the Motor button is on: 1.28 micrometre of reading per second.
constexpr double MOTOR_PERIOD = 0.1;
constexpr double MOTOR_STEP = 0.128;

// Callback of the Motor toggle button.
void motor_cb(Fl_Widget* widget, void* data);
// Timeout handler: one motor step.
void motor_tick(void* data);
