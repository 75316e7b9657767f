// Sound on Windows through its own wave output (winmm.dll, which every
// Windows has): a ring of buffers that the device plays in turn, each
// refilled as soon as it has been played.

#include "sound_output.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A block a buffer, as many as the queue holds.
constexpr std::size_t BUFFER_FRAMES = SoundOutput::BLOCK_FRAMES;
constexpr std::size_t BUFFERS = SoundOutput::QUEUED_BLOCKS;

// Owns the device and the event from construction on. The headers point into samples_, so those
// vectors must not be resized after the constructor, and a copy would point at the wrong buffers.
class WaveOutStream : public SoundStream {
  public:
    WaveOutStream(HWAVEOUT device, HANDLE played) : device_(device), played_(played) {
        for (std::size_t i = 0; i < BUFFERS; ++i) {
            samples_[i].resize(BUFFER_FRAMES);
            WAVEHDR& header = headers_[i];
            header = WAVEHDR{};
            header.lpData = reinterpret_cast<LPSTR>(samples_[i].data());
            header.dwBufferLength = static_cast<DWORD>(BUFFER_FRAMES * sizeof(short));
            waveOutPrepareHeader(device_, &header, sizeof header);
            // Ready to be filled.
            header.dwFlags |= WHDR_DONE;
        }
    }
    ~WaveOutStream() override {
        // The reset hands every queued buffer back as done. Without it, unpreparing a buffer still
        // in the queue fails, and so does closing the device.
        waveOutReset(device_);
        for (WAVEHDR& header : headers_) {
            waveOutUnprepareHeader(device_, &header, sizeof header);
        }
        waveOutClose(device_);
        CloseHandle(played_);
    }
    WaveOutStream(const WaveOutStream&) = delete;
    WaveOutStream& operator=(const WaveOutStream&) = delete;

    // Copies the samples into the ring, one buffer per block: 480 frames fill one, 1000 would take
    // 480, 480 and 40.
    bool write(const float* samples, std::size_t frames) override {
        while (frames > 0) {
            WAVEHDR& header = headers_[next_];
            // The event only says that something has happened, perhaps to another buffer, so the
            // flag is checked again after each wake. A signal that comes between check and wait
            // stays set, and the wait returns at once.
            while ((header.dwFlags & WHDR_DONE) == 0) {
                WaitForSingleObject(played_, INFINITE);
            }
            const std::size_t n = std::min(frames, BUFFER_FRAMES);
            std::vector<short>& out = samples_[next_];
            for (std::size_t i = 0; i < n; ++i) {
                // Clamped before scaling, since 1.5 would become 49151, more than a short holds.
                const float clipped = std::clamp(samples[i], -1.0F, 1.0F);
                out[i] = static_cast<short>(std::lround(clipped * 32767));
            }
            header.dwBufferLength = static_cast<DWORD>(n * sizeof(short));
            // Cleared before the device gets the buffer: done afterwards, it could wipe out the
            // mark of one already played.
            header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
            if (waveOutWrite(device_, &header, sizeof header) != MMSYSERR_NOERROR) {
                return false;
            }
            next_ = (next_ + 1) % BUFFERS;
            samples += n;
            frames -= n;
        }
        return true;
    }

    // Buffers never filled still carry the done mark from the constructor, so a short sound does
    // not block here.
    void drain() override {
        for (const WAVEHDR& header : headers_) {
            while ((header.dwFlags & WHDR_DONE) == 0) {
                WaitForSingleObject(played_, INFINITE);
            }
        }
    }

  private:
    HWAVEOUT device_;
    HANDLE played_;
    std::array<WAVEHDR, BUFFERS> headers_{};
    std::array<std::vector<short>, BUFFERS> samples_;
    std::size_t next_ = 0;
};

} // namespace

std::unique_ptr<SoundStream> open_sound_stream(int sample_rate) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = static_cast<DWORD>(sample_rate);
    format.wBitsPerSample = 16;
    // One channel of 16 bits is 2 bytes a frame, so 48000 frames a second make 96000 bytes.
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // Signalled each time a buffer has been played.
    HANDLE played = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (played == nullptr) {
        return nullptr;
    }
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(played), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        // No stream exists yet to close the event.
        CloseHandle(played);
        return nullptr;
    }
    return std::make_unique<WaveOutStream>(device, played);
}
