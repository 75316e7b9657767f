#pragma once

#include <FL/Fl_Value_Slider.H>

// A value slider whose value box can show a stand-in in place of its value:
// the "?" of a wavelength that the teacher does not show.
class Fl_Stand_In_Slider : public Fl_Value_Slider {
  public:
    using Fl_Value_Slider::Fl_Value_Slider;

    // Shows `text` from now on; null shows the value again.
    void stand_in(const char* text) {
        stand_in_ = text;
        redraw();
    }
    [[nodiscard]] bool stands_in() const { return stand_in_ != nullptr; }
    int format(char* buffer) override;

  private:
    const char* stand_in_ = nullptr;
};
