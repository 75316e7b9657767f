#include "listening.h"

#include "accessibility.h"
#include "controls.h"
#include "fringe_model.h"
#include "sound_output.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>

#include <memory>

namespace {

// Made when sound is first switched on, so that nothing of the sound
// service is loaded before.
std::unique_ptr<SoundOutput> output;
bool switched_on = false;
FringeSettings (*image_settings)() = nullptr;

// How often the window looks whether the stream has opened.
constexpr double START_POLL_SECONDS = 0.05;

// Once the stream has opened, or failed to: the screen reader says which.
void report_start(void* /*data*/) {
    switch (output->state()) {
    case SoundOutput::State::Starting:
        Fl::repeat_timeout(START_POLL_SECONDS, report_start);
        return;
    case SoundOutput::State::Playing:
        announce(CONTROLS.listening.sound_on);
        return;
    default:
        switched_on = false;
        announce(CONTROLS.listening.sound_unavailable);
        return;
    }
}

int listening_keys(int event) {
    if (event != FL_SHORTCUT || (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) != 0) {
        return 0;
    }
    const int key = Fl::event_key();
    if (key == CONTROLS.listening.describe.key) {
        describe_image();
        return 1;
    }
    if (key == CONTROLS.listening.sound.key) {
        switch_sound();
        return 1;
    }
    return 0;
}

} // namespace

void install_listening_keys(FringeSettings (*settings)()) {
    image_settings = settings;
    Fl::add_handler(listening_keys);
}

void describe_image() { announce_image_description(); }

void switch_sound() {
    Fl::remove_timeout(report_start);
    if (switched_on) {
        switched_on = false;
        output->stop();
        announce(CONTROLS.listening.sound_off);
        return;
    }
    if (output == nullptr) {
        output = std::make_unique<SoundOutput>();
    }
    switched_on = true;
    output->start(image_settings());
    Fl::add_timeout(START_POLL_SECONDS, report_start);
}

bool sound_switched_on() { return switched_on; }

void sound_follows(const FringeSettings& settings) {
    if (switched_on) {
        output->follow(settings);
    }
}

void end_sound() { output.reset(); }
