#pragma once

// The image for a student who cannot see it, from anywhere in the window:
// D says what it shows, through the screen reader; S switches its sound on
// and off, and the screen reader says so. The window looks the same.

#include "fringe_model.h"

// Takes the keys, plain or with Shift; with Ctrl, Alt or Meta they are
// left to the others. The sound starts from what `settings` says the image
// shows, and then follows each new image.
void install_listening_keys(FringeSettings (*settings)());
// The keys' work, as the keys do it.
void describe_image();
void switch_sound();
[[nodiscard]] bool sound_switched_on();
// The settings of each new image, which the sound follows while it is on.
void sound_follows(const FringeSettings& settings);
// Fades the sound out and waits for its thread, before the program ends.
void end_sound();
