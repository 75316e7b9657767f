#pragma once

class Fl_Button;
class Fl_Double_Window;
class Fl_FastImage;
class Fl_Value_Slider;
class Fl_Widget;

// Handles to the controls and the display, for the callbacks, the motor and
// the renderer. Set once by build_main_window; the window owns the widgets.
extern Fl_Value_Slider* wavelength_a_slider; // nm
extern Fl_Value_Slider* wavelength_b_slider; // nm
extern Fl_Value_Slider* micrometer_slider;   // micrometre of reading
extern Fl_Button* motor_button;
extern Fl_FastImage* fringe_view;

// Creates the main window with its controls and display, not yet shown.
Fl_Double_Window* build_main_window();

void wavelength_a_cb(Fl_Widget* widget, void* data);
void wavelength_b_cb(Fl_Widget* widget, void* data);
void micrometer_cb(Fl_Widget* widget, void* data);
