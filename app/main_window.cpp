#include "main_window.h"

#include "Fl_FastImage.h"
#include "Fl_Secret_Value_Slider.h"
#include "accessibility.h"
#include "controls.h"
#include "fringe_update.h"
#include "motor.h"
#include "widgets.h"
#include "window_icon_pixels.h"
#include "window_layout.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <array>
#include <cstddef>

namespace {

// What a change of any slider's value does.
void slider_changed(const Fl_Widget* slider) {
    update_fringes();
    announce_value_change(slider, ChangedBy::User);
}

} // namespace

void wavelength_a_cb(Fl_Widget* widget, void* /*data*/) { slider_changed(widget); }
void wavelength_b_cb(Fl_Widget* widget, void* /*data*/) { slider_changed(widget); }
void micrometer_cb(Fl_Widget* widget, void* /*data*/) { slider_changed(widget); }

namespace {

// Each slider's callback, in the table's order.
constexpr std::array<Fl_Callback*, CONTROLS.sliders().size()> slider_callbacks() {
    std::array<Fl_Callback*, CONTROLS.sliders().size()> callbacks{};
    callbacks[place_of(CONTROLS.wavelength_a)] = wavelength_a_cb;
    callbacks[place_of(CONTROLS.wavelength_b)] = wavelength_b_cb;
    callbacks[place_of(CONTROLS.micrometer)] = micrometer_cb;
    return callbacks;
}

// The valuator default FL_WHEN_CHANGED is kept: the slider calls back on
// every change of value by mouse or arrow key, and only then. The step (0.1)
// makes the toolkit round user-set values to it and show one decimal.
Fl_Value_Slider* make_slider(const LayoutBox& box, const SliderControl& control,
                             Fl_Callback* callback) {
    auto* slider = new Fl_Secret_Value_Slider(box.x, box.y, box.w, box.h, control.label);
    slider->type(FL_HOR_NICE_SLIDER);
    slider->box(FL_PLASTIC_THIN_UP_BOX);
    slider->labelsize(LAYOUT.label_size);
    slider->minimum(control.minimum);
    slider->maximum(control.maximum);
    slider->step(control.step);
    slider->value(control.initial);
    slider->textsize(LAYOUT.value_text_size);
    slider->callback(callback);
    slider->align(FL_ALIGN_TOP_LEFT);
    slider->page_steps(CONTROLS.keys.page_steps);
    return slider;
}

// The close box or Escape: the program ends, with every window it shows.
void close_program(Fl_Widget* /*window*/, void* /*data*/) {
    while (Fl_Window* shown = Fl::first_window()) {
        shown->hide();
    }
}

} // namespace

Fl_Double_Window* build_main_window() {
    // FLTK takes labels as UTF-8.
    auto* window = new Fl_Double_Window(LAYOUT.width, LAYOUT.height, CONTROLS.title);
    // The desktop groups the window with its launcher by this class
    // (WM_CLASS "michelson", "Michelson") and shows the same icon; the window
    // keeps a copy of the image.
    window->xclass("michelson");
    const Fl_RGB_Image icon(WINDOW_ICON_RGBA, WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 4);
    window->icon(&icon);

    window->callback(close_program);

    constexpr auto callbacks = slider_callbacks();
    for (std::size_t i = 0; i < slider_widgets.size(); ++i) {
        slider_widgets[i] = make_slider(*LAYOUT.sliders()[i], *CONTROLS.sliders()[i], callbacks[i]);
    }

    const LayoutBox& motor = LAYOUT.motor;
    motor_button = new Fl_Button(motor.x, motor.y, motor.w, motor.h, CONTROLS.motor.label);
    motor_button->type(FL_TOGGLE_BUTTON);
    motor_button->box(FL_PLASTIC_THIN_UP_BOX);
    motor_button->labelsize(LAYOUT.label_size);
    motor_button->callback(motor_cb);

    // The engraved border is 2 px wide, so its black interior is exactly the
    // display's square, which is drawn over it. The window's group owns the
    // frame, as it owns every widget created inside it, which the analyzer
    // cannot see.
    // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
    const LayoutBox& shown = LAYOUT.display;
    const int border = LAYOUT.frame_border;
    auto* frame =
        new Fl_Box(shown.x - border, shown.y - border, shown.w + 2 * border, shown.h + 2 * border);
    frame->box(FL_ENGRAVED_BOX);
    frame->color(FL_FOREGROUND_COLOR);
    frame->selection_color(FL_FOREGROUND_COLOR);

    fringe_view = new Fl_FastImage(shown.x, shown.y, shown.w, shown.h);
    // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

    // No resizable widget: the toolkit fixes the window's size.
    window->end();
    return window;
}
