#pragma once

// What the window's code tells assistive technology: screen readers and
// voice control, through the platform's own accessibility services (AT-SPI
// on Linux, MSAA on Windows). Where none runs, every call here does nothing
// and costs nothing.

#include "controls.h"
#include "fringe_model.h"

#include <array>
#include <string>

class Fl_Button;
class Fl_Value_Slider;
class Fl_Widget;
class Fl_Window;

// A second window of the program's, offered to assistive technology while
// it is shown: the detector's, named by its title, and described by what it
// holds and its keys.
struct AccessibleTraceWindow {
    Fl_Window* window; // null where there is none
    std::string (*description)();
};

// The window's controls, in the order that assistive technology lists them.
struct AccessibleWidgets {
    Fl_Window* window;
    // In the table's order.
    std::array<Fl_Value_Slider*, CONTROLS.sliders().size()> sliders;
    Fl_Button* motor;
    Fl_Widget* image;
    // Whether the motor is switched on: what the Motor button says.
    bool (*motor_on)();
    // What the image shows, which its description tells.
    FringeSettings (*settings)();
    // Whether a slider's value is not to be told (a mystery wavelength):
    // screen readers then hear a stand-in, never the number.
    bool (*value_hidden)(int slider);
    AccessibleTraceWindow trace;
};

// Before the window is shown: keeps the accessibility bus for the window
// itself. On Linux, a toolkit that the window system loads with the display
// (GTK, which draws the window's decorations on a GNOME Wayland desktop)
// would otherwise offer its own, empty tree there first.
void prepare_accessibility();
// Offers the shown window to the platform's assistive technology, once.
// Nothing here waits for the bus: where it answers only later, or never,
// the window works meanwhile as it does without it.
void start_accessibility(const AccessibleWidgets& widgets);

// Who changed a slider's value: a user (by hand, or through assistive
// technology), told at once; or the motor, told at most about once a second.
// The image's description is told once the image has settled.
enum class ChangedBy : unsigned char { User, Motor };
void announce_value_change(const Fl_Widget* slider, ChangedBy by);
// The motor's last step, once it is off: the reading that the student
// writes down, told at once, also where the slider has not the focus, and
// after `first` where that is not empty.
void announce_final_reading(const Fl_Widget* slider, const std::string& first);
// The Motor was switched on or off.
void announce_motor_switch();
// Says what the image shows now, at once.
void announce_image_description();
// Says `text` at once, whatever has the focus.
void announce(const std::string& text);
