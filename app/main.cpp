// The display is handed on as the widget it is.
#include "Fl_FastImage.h" // NOLINT(misc-include-cleaner)
#include "accessibility.h"
#include "listening.h"
#include "main_window.h"
#include "motor.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/platform.H>

#ifndef MICHELSON_APP_ID
#error "MICHELSON_APP_ID must name the desktop entry"
#endif

int main() {
    // Before the display opens, which may load another toolkit.
    prepare_accessibility();
    Fl_Double_Window* window = build_main_window();
#if defined(FLTK_USE_WAYLAND)
    // A Wayland desktop finds the window's launcher, icon and name by its
    // app id, which the toolkit takes from the class (from FLTK 1.4.5 on;
    // before, from the program's name); under X11 the class stays what the
    // desktop entry's StartupWMClass names.
    fl_open_display();
    if (fl_wl_display() != nullptr) {
        window->xclass(MICHELSON_APP_ID);
    }
#endif
    window->show();
    // Draw the first pattern before the first event is handled.
    update_fringes();
    start_accessibility({window,
                         {wavelength_a_slider, wavelength_b_slider, micrometer_slider},
                         motor_button,
                         fringe_view,
                         motor_switched_on});
    install_listening_keys();
    // Closing the window (close box or Escape) ends the loop with 0.
    const int status = Fl::run();
    end_sound();
    return status;
}
