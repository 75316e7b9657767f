#pragma once

#include "controls.h"

class Fl_Widget;

// The motor turns the micrometer by MOTOR_STEP every MOTOR_PERIOD seconds
// while it is switched on.
constexpr double MOTOR_PERIOD = CONTROLS.motor.period_seconds;
constexpr double MOTOR_STEP = CONTROLS.motor.step;

// Callback of the Motor toggle button: runs once for each completed switch,
// a release over the button or Space on it.
void motor_cb(Fl_Widget* widget, void* data);
// Timeout handler: one motor step. The last, once the motor is off, tells
// the final reading at once.
void motor_tick(void* data);
// The toolkit's event handler for the Motor's key (M), plain, from any
// control: it switches the Motor as Space on the button does, and where the
// button has not the focus, readers are told what it did.
int motor_key(int event);
// Whether the motor is switched on: the button's value at its last
// completed switch. While the mouse is held down on the button, the toolkit
// already shows the value that a release would give, and a press dragged
// off puts the old one back without a callback; the motor follows neither.
bool motor_switched_on();
