#pragma once

#include "controls.h"

class Fl_Widget;

// The motor turns the micrometer by MOTOR_STEP every MOTOR_PERIOD seconds
// while the Motor button is on.
constexpr double MOTOR_PERIOD = CONTROLS.motor.period_seconds;
constexpr double MOTOR_STEP = CONTROLS.motor.step;

// Callback of the Motor toggle button.
void motor_cb(Fl_Widget* widget, void* data);
// Timeout handler: one motor step.
void motor_tick(void* data);
