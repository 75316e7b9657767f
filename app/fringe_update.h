#pragma once

#include "fringe_model.h"

// What the image shows: the three sliders' values, but source A's mystery
// wavelength in place of its slider's where the teacher set one.
FringeSettings current_settings();

// Recomputes the fringe image from the settings into fringe_view and asks
// for it to be redrawn; the sound follows.
void update_fringes();
