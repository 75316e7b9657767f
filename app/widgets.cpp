#include "widgets.h"

namespace {

constexpr std::size_t place_of(const SliderControl& slider) {
    return static_cast<std::size_t>(CONTROLS.slider_index(slider));
}

} // namespace

SliderWidgets slider_widgets{};
Fl_Value_Slider*& wavelength_a_slider = slider_widgets[place_of(CONTROLS.wavelength_a)];
Fl_Value_Slider*& wavelength_b_slider = slider_widgets[place_of(CONTROLS.wavelength_b)];
Fl_Value_Slider*& micrometer_slider = slider_widgets[place_of(CONTROLS.micrometer)];
Fl_Button* motor_button = nullptr;
Fl_FastImage* fringe_view = nullptr;
