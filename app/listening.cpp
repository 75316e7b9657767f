/*
 * Switches the image's sound on and off and tells the screen reader the outcome. Starting does not
 * block the window: switch_sound() starts the sound and a timeout, and report_start() looks at the
 * state until the sound plays, has failed or the looks are used up. sound_on_ is set at the key
 * press, so follow() passes on new settings even during the start.
 */
#include "listening.h"

#include "accessibility.h"
#include "controls.h"
#include "fringe_model.h"
#include "plain_key.h"
#include "sound_output.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>

#include <memory>
#include <utility>

Listening* window_listening = nullptr;

namespace {

// How often the window looks whether the sound has started, and how many
// times before S must have its answer.
constexpr int START_POLL_MS = 50;
constexpr double START_POLL_SECONDS = START_POLL_MS / 1000.0;
// A limit of 2 seconds, for example, would give 2000 / 50 = 40 looks.
constexpr int START_POLLS =
    static_cast<int>(CONTROLS.listening.start_limit_seconds * 1000) / START_POLL_MS;

} // namespace

Listening::Listening(std::unique_ptr<ImageSound> sound, FringeSettings (*settings)())
    : sound_(std::move(sound)), settings_(settings) {}

// The timeout holds a bare pointer to this object, so it must not outlive it.
Listening::~Listening() { Fl::remove_timeout(report_start, this); }

void Listening::report_start(void* data) {
    auto* self = static_cast<Listening*>(data);
    switch (self->sound_->state()) {
    case ImageSound::State::Starting:
        if (--self->polls_left_ > 0) {
            Fl::repeat_timeout(START_POLL_SECONDS, report_start, data);
            return;
        }
        // Too late to be the answer to S: as if there were no sound.
        self->sound_->stop();
        self->sound_on_ = false;
        announce(CONTROLS.listening.sound_unavailable);
        return;
    case ImageSound::State::Playing:
        announce(CONTROLS.listening.sound_on);
        return;
    default:
        self->sound_on_ = false;
        announce(CONTROLS.listening.sound_unavailable);
        return;
    }
}

void Listening::switch_sound() {
    // A look still pending from an earlier press would otherwise report on a sound just switched
    // off, or run beside the new start's looks.
    Fl::remove_timeout(report_start, this);
    if (sound_on_) {
        sound_on_ = false;
        sound_->stop();
        announce(CONTROLS.listening.sound_off);
        return;
    }
    sound_on_ = true;
    sound_->start(settings_());
    polls_left_ = START_POLLS;
    Fl::add_timeout(START_POLL_SECONDS, report_start, this);
}

void Listening::follow(const FringeSettings& settings) {
    if (sound_on_) {
        sound_->follow(settings);
    }
}

int listening_keys(int event) {
    if (window_listening == nullptr || event != FL_SHORTCUT || !plain_key()) {
        return 0;
    }
    const int key = Fl::event_key();
    if (key == CONTROLS.listening.describe.key) {
        announce_image_description();
        return 1;
    }
    if (key == CONTROLS.listening.sound.key) {
        window_listening->switch_sound();
        return 1;
    }
    // Returning 0 leaves the event to the other handlers.
    return 0;
}
