#pragma once

// The fringes' tones played through the computer's sound output, on a
// thread of its own that the sound server paces. Nothing is loaded or
// opened until sound is first switched on, so the program starts and runs
// as before with no sound server and no device.

#include "fringe_model.h"

#include <atomic>
#include <cstddef>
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

// The image's tones as the window plays them, driven from the GUI thread:
// started, told each new image's settings, and stopped.
class ImageSound {
  public:
    enum class State : unsigned char { Off, Starting, Playing, Failed };

    ImageSound() = default;
    virtual ~ImageSound() = default;
    ImageSound(const ImageSound&) = delete;
    ImageSound& operator=(const ImageSound&) = delete;

    // Starts the tones of these settings; state() tells when they play, or
    // that they could not. Sound that is still fading out after stop()
    // comes back instead.
    virtual void start(const FringeSettings& settings) = 0;
    // New settings for the tones, while they play.
    virtual void follow(const FringeSettings& settings) = 0;
    // Fades the tones out.
    virtual void stop() = 0;
    [[nodiscard]] virtual State state() const = 0;
};

// The tones through the platform's stream, which opens on the sound thread
// at start() and closes there once the fade after stop() has ended; the
// destructor fades them out and waits for the thread.
class SoundOutput final : public ImageSound {
  public:
    SoundOutput();
    ~SoundOutput() override;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    void start(const FringeSettings& settings) override;
    void follow(const FringeSettings& settings) override;
    void stop() override;
    [[nodiscard]] State state() const override { return state_; }

    static constexpr int SAMPLE_RATE = 48000;
    // The sound keeps time with the picture: a change of the image reaches
    // the samples rendered next, a block at a time, which the stream plays
    // after what it holds queued, this much at most. Together under a
    // tenth of a second, the image's own pace, and enough for a busy
    // machine's sound thread to keep the stream from running dry.
    static constexpr std::size_t BLOCK_FRAMES = SAMPLE_RATE / 100;
    static constexpr std::size_t QUEUED_BLOCKS = 6;
    static constexpr double BLOCK_SECONDS = double(BLOCK_FRAMES) / SAMPLE_RATE;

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
