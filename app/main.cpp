// The display is handed on as the widget it is.
#include "Fl_FastImage.h" // NOLINT(misc-include-cleaner)
#include "accessibility.h"
#include "fringe_update.h"
#include "listening.h"
#include "main_window.h"
#include "motor.h"
#include "mystery.h"
#include "mystery_source.h"
#include "sound_output.h"
#include "trace_window.h"
#include "widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/platform.H>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef MICHELSON_APP_ID
#error "MICHELSON_APP_ID must name the desktop entry"
#endif

namespace {

// A line for whoever started the program from a terminal. A Windows
// program of the GUI kind has no console of its own: it writes to the one
// it was started from, where there is one.
void say(const std::string& text, bool error) {
#ifdef _WIN32
    if (AttachConsole(ATTACH_PARENT_PROCESS) != FALSE) {
        std::FILE* console = nullptr;
        if (freopen_s(&console, "CONOUT$", "w", error ? stderr : stdout) != 0) {
            return;
        }
    }
#endif
    // Nothing is left to tell where the terminal itself is gone.
    (void)std::fputs(text.c_str(), error ? stderr : stdout);
    (void)std::fflush(error ? stderr : stdout);
}

} // namespace

int main(int argc, char** argv) {
    // Before any window: a line that cannot be taken stops the program.
    const CommandLine line = read_command_line(argc, argv);
    if (!line.error.empty()) {
        say(line.error + "\n", true);
        return 2;
    }
    if (line.help) {
        say(command_line_help(), false);
        return 0;
    }
    // Before the display opens, which may load another toolkit.
    prepare_accessibility();
    Fl_Double_Window* window = build_main_window();
    // Before the first image, which shows it.
    std::optional<MysterySource> mystery;
    if (line.mystery_nm) {
        mystery_source = &mystery.emplace(wavelength_a_slider, *line.mystery_nm);
    }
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
    // Records from the first image on.
    TraceWindow trace(window);
    window_trace = &trace;
    window->show();
    // Draw the first pattern before the first event is handled.
    update_fringes();
    start_accessibility({window,
                         slider_widgets,
                         motor_button,
                         fringe_view,
                         motor_switched_on,
                         current_settings,
                         slider_value_hidden,
                         {trace.window(), window_trace_description}});
    // Nothing of the sound service is loaded before the first S.
    Listening listening(std::make_unique<SoundOutput>(), current_settings);
    window_listening = &listening;
    Fl::add_handler(listening_keys);
    Fl::add_handler(motor_key);
    Fl::add_handler(trace_keys);
    // Closing the window (close box or Escape) ends the loop with 0.
    const int status = Fl::run();
    // The sound fades out, and its thread ends, as `listening` does.
    window_listening = nullptr;
    window_trace = nullptr;
    return status;
}
