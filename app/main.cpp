#include "main_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

int main() {
    Fl_Double_Window* window = build_main_window();
    window->show();
    // Draw the first pattern before the first event is handled.
    update_fringes();
    // Closing the window (close box or Escape) ends the loop with 0.
    return Fl::run();
}
