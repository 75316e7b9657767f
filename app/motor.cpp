#include "motor.h"

#include "accessibility.h"
#include "controls.h"
#include "fringe_update.h"
#include "plain_key.h"
#include "widgets.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Value_Slider.H>

namespace {

// Written only by motor_cb. The button's own value is no guide between a
// press and its release, and a tick may fire then.
bool switched_on = false;
// Switched off by its key, which is told with the final reading, a step
// later: two announcements so close would be one.
bool off_by_key = false;

} // namespace

bool motor_switched_on() { return switched_on; }

void motor_cb(Fl_Widget* widget, void* /*data*/) {
    switched_on = static_cast<Fl_Button*>(widget)->value() != 0;
    // Switching off cancels nothing: the pending tick takes one last step and
    // then finds the motor off. If it comes back on before that tick has
    // fired, the tick simply carries on; a second chain of ticks would make
    // the motor run at twice its speed.
    if (switched_on && Fl::has_timeout(motor_tick, nullptr) == 0) {
        Fl::add_timeout(MOTOR_PERIOD, motor_tick, nullptr);
    }
    announce_motor_switch();
}

void motor_tick(void* /*data*/) {
    // Neither clamped to the slider's range nor rounded to its step: the
    // motor keeps turning past the scale's end, and the reading keeps the
    // exact sum of its steps. Setting the value runs no slider callback.
    micrometer_slider->value(micrometer_slider->value() + MOTOR_STEP);
    update_fringes();
    if (switched_on) {
        announce_value_change(micrometer_slider, ChangedBy::Motor);
        Fl::repeat_timeout(MOTOR_PERIOD, motor_tick, nullptr);
        return;
    }
    announce_final_reading(micrometer_slider, off_by_key ? CONTROLS.motor.told_off : "");
    off_by_key = false;
}

int motor_key(int event) {
    if (event != FL_SHORTCUT || !plain_key() || Fl::event_key() != CONTROLS.motor.key) {
        return 0;
    }
    motor_button->value(motor_button->value() == 0 ? 1 : 0);
    motor_button->set_changed();
    motor_button->do_callback();
    // Where the button has the focus, the reader says its state itself.
    if (Fl::focus() != motor_button) {
        off_by_key = !switched_on;
        if (switched_on) {
            announce(CONTROLS.motor.told_on);
        }
    }
    return 1;
}
