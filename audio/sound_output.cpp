#include "sound_output.h"

#include "controls.h"
#include "fringe_model.h"
#include "fringe_sound.h"

#include <memory>
#include <mutex>
#include <vector>

SoundOutput::SoundOutput() = default;

SoundOutput::~SoundOutput() {
    stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SoundOutput::start(const FringeSettings& settings) {
    {
        // Switched off and on again before the fade had ended: the tones
        // come back from where the fade has taken them, on the same stream.
        const std::lock_guard<std::mutex> lock(mutex_);
        if (rendering_) {
            if (stopping_) {
                stopping_ = false;
                sound_->follow(settings);
            }
            return;
        }
    }
    // A thread that has failed, or left its loop and plays out the last
    // samples queued, a fraction of a second, is gone by now or about to be.
    if (thread_.joinable()) {
        thread_.join();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The loudness moves to each new reading over one motor period; the
        // tones fade in from the first samples that the stream takes.
        sound_ = std::make_unique<FringeSound>(SAMPLE_RATE, CONTROLS.motor.period_seconds);
        sound_->follow(settings);
        stopping_ = false;
        rendering_ = true;
    }
    state_ = State::Starting;
    thread_ = std::thread(&SoundOutput::play, this);
}

void SoundOutput::follow(const FringeSettings& settings) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (sound_ != nullptr && !stopping_) {
        sound_->follow(settings);
    }
}

void SoundOutput::stop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (sound_ != nullptr) {
        stopping_ = true;
        sound_->fade_out();
    }
}

void SoundOutput::play() {
    // Leaves the loop for good: a start from now on makes a new thread.
    const auto end_rendering = [this](State state) {
        const std::lock_guard<std::mutex> lock(mutex_);
        rendering_ = false;
        state_ = state;
    };
    std::unique_ptr<SoundStream> stream = open_sound_stream(SAMPLE_RATE);
    if (stream == nullptr) {
        end_rendering(State::Failed);
        return;
    }
    state_ = State::Playing;
    std::vector<float> block(BLOCK_FRAMES);
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_ && sound_->silent()) {
                rendering_ = false;
                break;
            }
            sound_->render(block.data(), block.size());
        }
        if (!stream->write(block.data(), block.size())) {
            end_rendering(State::Failed);
            return;
        }
    }
    stream->drain();
    state_ = State::Off;
}
