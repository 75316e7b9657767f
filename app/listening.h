#pragma once

// The image for a student who cannot see it, from anywhere in the window:
// D says what it shows, through the screen reader; S switches its sound on
// and off, and the screen reader says so. The window looks the same.

#include "fringe_model.h"

#include <memory>

class ImageSound;

class Listening {
  public:
    // The tones play through `sound`, from what `settings` says the image
    // shows when S is pressed, then following each new image.
    Listening(std::unique_ptr<ImageSound> sound, FringeSettings (*settings)());
    // Fades the sound out and waits for it to end.
    ~Listening();
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

    // S's work, as the key does it.
    void switch_sound();
    [[nodiscard]] bool sound_on() const { return sound_on_; }
    // The settings of each new image, which the sound follows while it is on.
    void follow(const FringeSettings& settings);

  private:
    // Once the sound has started, or failed to: the screen reader says which.
    static void report_start(void* data);

    std::unique_ptr<ImageSound> sound_;
    FringeSettings (*settings_)();
    bool sound_on_ = false;
    // Looks left before S is answered with no sound.
    int polls_left_ = 0;
};

// The window's listening, or null: set by main, and reached by the keys and
// by each new image.
extern Listening* window_listening;

// The toolkit's event handler for the keys D and S, plain or with Shift;
// with Ctrl, Alt or Meta they are left to the others.
int listening_keys(int event);
