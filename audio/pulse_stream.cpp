// Sound through the desktop's sound server, PulseAudio or PipeWire (which
// speaks PulseAudio's protocol), with PulseAudio's client library loaded
// only when sound is switched on: a program without it, or a desktop
// without a server, runs as it always did and plays nothing.

#include "sound_output.h"

#include "controls.h"

#include <dlfcn.h>
#include <pulse/def.h>
#include <pulse/sample.h>
#include <pulse/simple.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The library's calls that are used, looked up once, on the sound thread.
struct PulseLibrary {
    decltype(&pa_simple_new) open = nullptr;
    decltype(&pa_simple_write) write = nullptr;
    decltype(&pa_simple_drain) drain = nullptr;
    decltype(&pa_simple_free) close = nullptr;
};

template <typename Function> bool look_up(void* library, const char* name, Function& function) {
    // dlsym gives an object pointer for a function, as POSIX allows.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const PulseLibrary* pulse() {
    static const PulseLibrary* loaded = [] {
        void* library = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
        static PulseLibrary calls;
        if (library == nullptr || !(look_up(library, "pa_simple_new", calls.open) &&
                                    look_up(library, "pa_simple_write", calls.write) &&
                                    look_up(library, "pa_simple_drain", calls.drain) &&
                                    look_up(library, "pa_simple_free", calls.close))) {
            return static_cast<const PulseLibrary*>(nullptr);
        }
        return static_cast<const PulseLibrary*>(&calls);
    }();
    return loaded;
}

class PulseStream : public SoundStream {
  public:
    PulseStream(const PulseLibrary& library, pa_simple* stream)
        : library_(library), stream_(stream) {}
    ~PulseStream() override { library_.close(stream_); }
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    bool write(const float* samples, std::size_t frames) override {
        return library_.write(stream_, samples, frames * sizeof(float), nullptr) == 0;
    }
    void drain() override { library_.drain(stream_, nullptr); }

  private:
    const PulseLibrary& library_;
    pa_simple* stream_;
};

} // namespace

std::unique_ptr<SoundStream> open_sound_stream(int sample_rate) {
    const PulseLibrary* library = pulse();
    if (library == nullptr) {
        return nullptr;
    }
    pa_sample_spec format{};
    format.format = PA_SAMPLE_FLOAT32NE;
    format.rate = static_cast<std::uint32_t>(sample_rate);
    format.channels = 1;
    // What the server holds queued, at most: the stream's whole latency,
    // as pa_simple asks the server to keep it (adjusted latency).
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(SoundOutput::QUEUED_BLOCKS *
                                                SoundOutput::BLOCK_FRAMES * sizeof(float));
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    pa_simple* stream = library->open(nullptr, CONTROLS.title, PA_STREAM_PLAYBACK, nullptr,
                                      CONTROLS.image_name, &format, nullptr, &buffer, nullptr);
    if (stream == nullptr) {
        return nullptr;
    }
    return std::make_unique<PulseStream>(*library, stream);
}
