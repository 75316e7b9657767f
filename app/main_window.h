#pragma once

class Fl_Double_Window;
class Fl_Widget;

// Creates the main window with its controls and display, not yet shown; the
// handles of widgets.h name them.
Fl_Double_Window* build_main_window();

// The sliders' callbacks, one each, installed without user data: a change
// of value by mouse, key or assistive technology redraws the image and is
// told.
void wavelength_a_cb(Fl_Widget* widget, void* data);
void wavelength_b_cb(Fl_Widget* widget, void* data);
void micrometer_cb(Fl_Widget* widget, void* data);
