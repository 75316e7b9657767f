#pragma once

#include "controls.h"

#include <array>
#include <cstddef>

class Fl_Button;
class Fl_FastImage;
class Fl_Value_Slider;

// Handles to the window's controls and display, for the callbacks, the motor
// and the renderer. Set once by build_main_window; the window owns the
// widgets.
using SliderWidgets = std::array<Fl_Value_Slider*, CONTROLS.sliders().size()>;
extern SliderWidgets slider_widgets; // in the table's order
// Where a slider of the table stands in slider_widgets.
constexpr std::size_t place_of(const SliderControl& slider) {
    return static_cast<std::size_t>(CONTROLS.slider_index(slider));
}
// The same sliders, by name.
extern Fl_Value_Slider*& wavelength_a_slider; // nm
extern Fl_Value_Slider*& wavelength_b_slider; // nm
extern Fl_Value_Slider*& micrometer_slider;   // micrometre of reading
extern Fl_Button* motor_button;
extern Fl_FastImage* fringe_view;
