#pragma once

// A private PulseAudio server of a test's own, with one null sink that
// stands for the loudspeakers, and a recording of what comes out of it:
// what a program plays, as a listener would hear it. Nothing of the
// machine's own sound is used.

#include "process.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drivers {

class SoundServer {
  public:
    // Starts the server, or throws std::runtime_error naming what is missing.
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // What a program needs to play there.
    Environment environment() const;
    // Records the sink's output from now on, until stop_recording, which
    // returns its left channel as samples from -1 to 1, 48000 a second.
    void start_recording();
    std::vector<float> stop_recording();
    // While it records: the samples that came since the last call, as a
    // listener hears them, live.
    std::vector<float> recorded_since_last();
    // How long what a program's stream has queued takes to be heard, as the
    // server tells it (its buffer's latency and the sink's): the stream of
    // the application of that name, or nothing where it plays none.
    std::optional<std::chrono::microseconds> queued(const std::string& application) const;

  private:
    std::string folder_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> recorder_;
    std::size_t read_ = 0; // bytes of the recording read live
};

} // namespace drivers
