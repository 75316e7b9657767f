#include "widgets.h"

#include "controls.h"

#include <cstddef>

namespace {

// Found while compiling, so that nothing is left to run, or fail, before
// main().
constexpr std::size_t WAVELENGTH_A_PLACE = place_of(CONTROLS.wavelength_a);
constexpr std::size_t WAVELENGTH_B_PLACE = place_of(CONTROLS.wavelength_b);
constexpr std::size_t MICROMETER_PLACE = place_of(CONTROLS.micrometer);

} // namespace

SliderWidgets slider_widgets{};
Fl_Value_Slider*& wavelength_a_slider = slider_widgets[WAVELENGTH_A_PLACE];
Fl_Value_Slider*& wavelength_b_slider = slider_widgets[WAVELENGTH_B_PLACE];
Fl_Value_Slider*& micrometer_slider = slider_widgets[MICROMETER_PLACE];
Fl_Button* motor_button = nullptr;
Fl_FastImage* fringe_view = nullptr;
