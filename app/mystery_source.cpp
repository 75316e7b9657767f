#include "mystery_source.h"

#include "Fl_Secret_Value_Slider.h"
#include "controls.h"

MysterySource* mystery_source = nullptr;

namespace {

// Every slider of the window is made as one that can keep a secret.
Fl_Secret_Value_Slider* secret(Fl_Value_Slider* slider) {
    return static_cast<Fl_Secret_Value_Slider*>(slider);
}

} // namespace

MysterySource::MysterySource(Fl_Value_Slider* slider, double wavelength_nm)
    : slider_(slider), wavelength_nm_(wavelength_nm) {
    secret(slider_)->keep_secret(CONTROLS.mystery.shown, hidden_knob(CONTROLS.wavelength_a));
}

MysterySource::~MysterySource() { secret(slider_)->reveal(); }

bool slider_value_hidden(int slider) {
    return mystery_source != nullptr && slider == CONTROLS.slider_index(CONTROLS.wavelength_a);
}
