#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl.H>

// Whether the key being handled came plain or with Shift: with Ctrl, Alt or
// Meta it is a command of the desktop's or of a screen reader's, which the
// window's own keys leave to them.
inline bool plain_key() { return (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) == 0; }
