#include "sound_output.h"

#include "controls.h"
#include "fringe_model.h"
#include "fringe_sound.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Samples computed at a time: 20 ms, small beside the stream's buffer of a
// few hundred milliseconds, which holds up on a busy machine.
constexpr std::size_t BLOCK_FRAMES = SoundOutput::SAMPLE_RATE / 50;

} // namespace

SoundOutput::SoundOutput() = default;

SoundOutput::~SoundOutput() {
    stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SoundOutput::start(const FringeSettings& settings) {
    if (state_ == State::Starting || state_ == State::Playing) {
        return;
    }
    // A thread that has finished fading out, or failed, is gone by now or
    // about to be.
    if (thread_.joinable()) {
        thread_.join();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The loudness moves to each new reading over one motor period.
        sound_ = std::make_unique<FringeSound>(SAMPLE_RATE, CONTROLS.motor.period_seconds);
        stopping_ = false;
    }
    state_ = State::Starting;
    thread_ = std::thread(&SoundOutput::play, this, settings);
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

void SoundOutput::play(const FringeSettings& settings) {
    std::unique_ptr<SoundStream> stream = open_sound_stream(SAMPLE_RATE);
    if (stream == nullptr) {
        state_ = State::Failed;
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            sound_->follow(settings);
        }
    }
    state_ = State::Playing;
    std::vector<float> block(BLOCK_FRAMES);
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_ && sound_->silent()) {
                break;
            }
            sound_->render(block.data(), block.size());
        }
        if (!stream->write(block.data(), block.size())) {
            state_ = State::Failed;
            return;
        }
    }
    stream->drain();
    state_ = State::Off;
}
