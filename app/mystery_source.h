#pragma once

// Source A set by the teacher to a wavelength that the window does not
// show, for the students to measure from its fringes.

class Fl_Value_Slider;

class MysterySource {
  public:
    // While it lives, `slider` (source A's, one of the window's) keeps its
    // value secret and the image shows `wavelength_nm` for source A.
    MysterySource(Fl_Value_Slider* slider, double wavelength_nm);
    // The slider shows its own value again.
    ~MysterySource();
    MysterySource(const MysterySource&) = delete;
    MysterySource& operator=(const MysterySource&) = delete;

    [[nodiscard]] double wavelength_nm() const { return wavelength_nm_; }

  private:
    Fl_Value_Slider* slider_;
    double wavelength_nm_;
};

// The mystery that the command line set, or null: what the image and the
// readers take for source A. Set by main before the first image.
extern MysterySource* mystery_source;

// Whether slider `slider`, in the table's order, hides its value.
bool slider_value_hidden(int slider);
