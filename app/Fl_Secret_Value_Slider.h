#pragma once

#include "Fl_Typed_Value_Slider.h"

// A value slider that can keep its value secret, as Fl_Secret_Input keeps
// its text: while it does, its value box shows a stand-in in place of the
// value ("?"), its knob rests where it was put, and it takes no changes,
// typed or other.
class Fl_Secret_Value_Slider : public Fl_Typed_Value_Slider {
  public:
    using Fl_Typed_Value_Slider::Fl_Typed_Value_Slider;

    // From now on `shown` stands in for the value, with the knob at `knob`
    // (rounded to the step), and the slider is inactive.
    void keep_secret(const char* shown, double knob);
    // Shows the value again and takes changes again.
    void reveal();
    int format(char* buffer) override;

  private:
    const char* shown_ = nullptr;
};
