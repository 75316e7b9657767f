#pragma once

// The fringes' tones played through the computer's sound output, on a
// thread of its own that the sound server paces. Nothing is loaded or
// opened until sound is first switched on, so the program starts and runs
// as before with no sound server and no device.

#include "fringe_model.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class FringeSound;

// Where the samples go: the platform's own sound service. One is opened
// each time sound is switched on, on the sound thread, and closed there.
class SoundStream {
  public:
    virtual ~SoundStream() = default;
    // Plays mono samples at the rate it was opened with; returns once they
    // are queued, which paces the sound thread. False once the stream has
    // failed (the server went away).
    virtual bool write(const float* samples, std::size_t frames) = 0;
    // Waits until what was queued has been played.
    virtual void drain() = 0;
};

// The platform's stream, or null where none can be opened: no library, no
// server, no device.
std::unique_ptr<SoundStream> open_sound_stream(int sample_rate);

class SoundOutput {
  public:
    enum class State : unsigned char { Off, Starting, Playing, Failed };

    SoundOutput();
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts the tones of these settings: the stream opens on the sound
    // thread, and state() tells when it plays, or that it could not. Sound
    // that is still fading out after stop() comes back instead.
    void start(const FringeSettings& settings);
    // New settings for the tones, while they play.
    void follow(const FringeSettings& settings);
    // Fades the tones out, then closes the stream.
    void stop();
    [[nodiscard]] State state() const { return state_; }

    static constexpr int SAMPLE_RATE = 48000;

  private:
    // The sound thread: opens the stream, then renders until the tones have
    // faded out after stop().
    void play();

    std::mutex mutex_; // guards sound_, stopping_ and rendering_
    std::unique_ptr<FringeSound> sound_;
    bool stopping_ = false;
    // The sound thread still renders samples: it takes a new start as it
    // goes, where a thread that has left its loop would not.
    bool rendering_ = false;
    std::atomic<State> state_{State::Off};
    std::thread thread_;
};
