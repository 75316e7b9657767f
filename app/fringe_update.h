#pragma once

#include "fringe_model.h"

// What the image shows: the three sliders' values, but source A's mystery
// wavelength in place of its slider's where the teacher set one.
FringeSettings current_settings();

// Sets source A to a wavelength that the window does not show: its slider
// shows "?" in its value box and its knob at the middle of its track, takes
// no changes, and screen readers hear no number. Before the first image.
void hide_source_a(double wavelength_nm);
// Whether source A's wavelength is hidden; whether slider `slider`, in the
// table's order, shows a stand-in for its value.
bool source_a_hidden();
bool slider_value_hidden(int slider);

// Recomputes the fringe image from the settings into fringe_view and asks
// for it to be redrawn; the sound follows.
void update_fringes();
