#include "main_window.h"

#include "Fl_FastImage.h"
#include "motor.h"
#include "window_icon_pixels.h"

#include <FL/Enumerations.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Widget.H>

Fl_Value_Slider* wavelength_a_slider = nullptr;
Fl_Value_Slider* wavelength_b_slider = nullptr;
Fl_Value_Slider* micrometer_slider = nullptr;
Fl_Button* motor_button = nullptr;
Fl_FastImage* fringe_view = nullptr;

void wavelength_a_cb(Fl_Widget* /*widget*/, void* /*data*/) { update_fringes(); }
void wavelength_b_cb(Fl_Widget* /*widget*/, void* /*data*/) { update_fringes(); }
void micrometer_cb(Fl_Widget* /*widget*/, void* /*data*/) { update_fringes(); }

namespace {

constexpr int CONTROL_LABEL_SIZE = 11;

struct SliderSetup {
    int x, y, w;
    const char* label;
    double minimum, maximum, initial;
    Fl_Callback* callback;
};

// The valuator default FL_WHEN_CHANGED is kept: the slider calls back on
// every change of value by mouse or arrow key, and only then. A step of 0.1
// makes the toolkit round user-set values to it and show one decimal.
Fl_Value_Slider* make_slider(const SliderSetup& setup) {
    auto* slider = new Fl_Value_Slider(setup.x, setup.y, setup.w, 21, setup.label);
    slider->type(FL_HOR_NICE_SLIDER);
    slider->box(FL_PLASTIC_THIN_UP_BOX);
    slider->labelsize(CONTROL_LABEL_SIZE);
    slider->minimum(setup.minimum);
    slider->maximum(setup.maximum);
    slider->step(0.1);
    slider->value(setup.initial);
    slider->textsize(9);
    slider->callback(setup.callback);
    slider->align(FL_ALIGN_TOP_LEFT);
    return slider;
}

} // namespace

Fl_Double_Window* build_main_window() {
    // FLTK 1.3 takes labels as UTF-8.
    auto* window = new Fl_Double_Window(485, 355, "Interferômetro de Michelson");
    // The desktop groups the window with its launcher by this class
    // (WM_CLASS "michelson", "Michelson") and shows the same icon; the window
    // keeps a copy of the image.
    window->xclass("michelson");
    const Fl_RGB_Image icon(WINDOW_ICON_RGBA, WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 4);
    window->icon(&icon);

    // Initial wavelengths: the sodium D lines.
    wavelength_a_slider =
        make_slider({8, 18, 470, "Comprimento de onda A (nm)", 380, 780, 589.0, wavelength_a_cb});
    wavelength_b_slider =
        make_slider({8, 57, 470, "Comprimento de onda B (nm)", 380, 780, 589.6, wavelength_b_cb});
    micrometer_slider =
        make_slider({8, 99, 420, "Leitura do micrômetro (µm)", 0, 7000, 0, micrometer_cb});

    motor_button = new Fl_Button(433, 100, 45, 20, "Motor");
    motor_button->type(FL_TOGGLE_BUTTON);
    motor_button->box(FL_PLASTIC_THIN_UP_BOX);
    motor_button->labelsize(CONTROL_LABEL_SIZE);
    motor_button->callback(motor_cb);

    // The engraved border is 2 px wide, so its black interior is exactly the
    // display's square, which is drawn over it. The window's group owns the
    // frame, as it owns every widget created inside it, which the analyzer
    // cannot see.
    // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
    auto* frame = new Fl_Box(140, 139, 204, 204);
    frame->box(FL_ENGRAVED_BOX);
    frame->color(FL_FOREGROUND_COLOR);
    frame->selection_color(FL_FOREGROUND_COLOR);

    fringe_view = new Fl_FastImage(142, 141, 200, 200);
    // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

    // No resizable widget: the toolkit fixes the window's size.
    window->end();
    return window;
}
