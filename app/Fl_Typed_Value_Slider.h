#pragma once

#include <FL/Fl_Value_Slider.H>

#include <string>

// A value slider that also takes its value typed into its value box, as
// Fl_Value_Input does, and goes to its ends and by pages: while it has the
// focus, digits with a point or a comma show in the value box, Enter sets
// the number (rounded to the step and clamped to the range, as a drag is),
// Backspace takes back the last character, and Escape, or leaving the
// slider, drops what was typed. Home and End go to the ends; Page Up and
// Page Down move by `page_steps` steps. Each change calls back as the arrow
// keys do.
class Fl_Typed_Value_Slider : public Fl_Value_Slider {
  public:
    using Fl_Value_Slider::Fl_Value_Slider;

    void page_steps(int steps) { page_steps_ = steps; }
    [[nodiscard]] bool typing() const { return !typed_.empty(); }
    int handle(int event) override;
    int format(char* buffer) override;

  protected:
    // Puts `text` in the value box's buffer, as format() does a value.
    static int show(char* buffer, const char* text);

  private:
    // A change of value as the arrows make one: pushed, dragged, released.
    void move_to(double wanted);
    // Enter: the number typed set, or told to be none.
    void enter();
    void drop_typed();

    std::string typed_;
    int page_steps_ = 10;
};
