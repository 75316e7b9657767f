/*
 * Runs a private PulseAudio server whose output is a null sink, records that sink's monitor with
 * parec into a raw file, and turns the file into samples of the left channel. The server's script,
 * its socket and the recording share one temporary folder, and clients find the server through
 * environment(). start_recording() comes first; recorded_since_last() then reads the growing file
 * piece by piece, with read_ as its position, while stop_recording() ends the recorder and returns
 * the whole recording. queued() stands apart and asks the server about a playing stream.
 */
#include "sound_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace drivers {

SoundServer::SoundServer() {
    // Both programs are looked for before anything is created, so a missing package ends the
    // constructor with nothing to clean up.
    for (const auto& [path, package] : {std::pair{"/usr/bin/pulseaudio", "pulseaudio"},
                                        std::pair{"/usr/bin/parec", "pulseaudio-utils"}}) {
        if (access(path, X_OK) != 0) {
            throw std::runtime_error(std::string(path) + " is missing: install the package " +
                                     package);
        }
    }
    folder_ = make_temporary_folder("sound");
    if (folder_.empty()) {
        throw std::runtime_error("cannot make a folder for the sound server");
    }
    // Without norewinds, the server cuts the first millisecond of every new
    // stream out of the recording, which would look like a click.
    std::ofstream(folder_ + "/server.pa")
        << "load-module module-native-protocol-unix socket=" << folder_
        << "/native auth-anonymous=1\n"
           "load-module module-null-sink sink_name=speakers rate=48000 channels=2 norewinds=1\n"
           "set-default-sink speakers\n";
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                 "--disallow-exit", "--use-pid-file=no", "--system=no",
                                 "--disable-shm", "-F", folder_ + "/server.pa"},
        Process::Options{{{"XDG_RUNTIME_DIR", folder_}, {"HOME", folder_}}, true, -1});
    // A started process does not yet mean a listening socket, so the server counts as ready only
    // once pactl gets an answer from it. Each attempt has its own limit of 5 seconds, so that one
    // hanging call can't use up the wait unnoticed.
    const bool ready = wait_until([&] {
        const auto answer = run_command({"pactl", "info"}, environment(), std::chrono::seconds(5));
        return answer && answer->status == 0;
    });
    if (!ready) {
        throw std::runtime_error("the private sound server did not start");
    }
}

SoundServer::~SoundServer() {
    // The recorder is a client of the server and writes into the folder, so it goes first, then
    // the server, then the folder.
    recorder_.reset();
    server_.reset();
    run_command({"rm", "-rf", folder_});
}

Environment SoundServer::environment() const {
    // The path must match the socket named in server.pa, or clients would not reach this server.
    return {{"PULSE_SERVER", "unix:" + folder_ + "/native"}};
}

void SoundServer::start_recording() {
    // The shell's redirection empties an earlier recording.raw, so reading starts again from byte
    // 0. The shell is there for that redirection; exec then replaces it with parec, so that the
    // process held in recorder_ is parec itself.
    read_ = 0;
    Environment recording = environment();
    recording.emplace_back("XDG_RUNTIME_DIR", folder_);
    recorder_ = std::make_unique<Process>(
        std::vector<std::string>{"sh", "-c",
                                 "exec parec -d speakers.monitor --raw --format=s16le "
                                 "--rate=48000 --channels=2 --latency-msec=50 > " +
                                     folder_ + "/recording.raw"},
        Process::Options{recording, true, -1});
}

namespace {

// Frames of two little-endian 16-bit samples; the left one of each whole
// frame.
std::vector<float> left_channel(const std::vector<char>& bytes) {
    std::vector<float> left;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        // Going through uint8_t keeps a negative char from spreading its sign into the other byte.
        // Bytes 00 C0 make 0xC000, which is -16384 as a signed sample and -0.5 after the division;
        // results run from -1 to just below 1.
        const auto low = static_cast<std::uint8_t>(bytes[at]);
        const auto high = static_cast<std::uint8_t>(bytes[at + 1]);
        const auto sample =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        left.push_back(static_cast<float>(sample) / 32768.0F);
    }
    return left;
}

} // namespace

std::vector<float> SoundServer::stop_recording() {
    // The recorder is dropped before the file is opened, so the read does not race with its
    // writing. The result starts at the first frame, whatever recorded_since_last() has already
    // returned.
    recorder_.reset();
    std::ifstream file(folder_ + "/recording.raw", std::ios::binary);
    return left_channel(std::vector<char>((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>()));
}

std::vector<float> SoundServer::recorded_since_last() {
    std::ifstream file(folder_ + "/recording.raw", std::ios::binary);
    file.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(0, file.tellg()));
    // Takes whole frames of 4 bytes only, as the recorder may be in the middle of one. With 1003
    // bytes in the file and read_ at 400, 603 are new and 600 are taken; read_ becomes 1000 and
    // the last 3 wait for the next call. The min keeps the unsigned difference from wrapping, and
    // a file that can't be opened counts as size 0.
    const std::size_t whole = (size - std::min(size, read_)) / 4 * 4;
    std::vector<char> bytes(whole);
    file.seekg(static_cast<std::streamoff>(read_));
    file.read(bytes.data(), static_cast<std::streamsize>(whole));
    read_ += whole;
    return left_channel(bytes);
}

std::optional<std::chrono::microseconds> SoundServer::queued(const std::string& application) const {
    const auto listed =
        run_command({"pactl", "list", "sink-inputs"}, environment(), std::chrono::seconds(5));
    if (!listed || listed->status != 0) {
        return std::nullopt;
    }
    // One block a stream, from "Sink Input #N" on: its latencies, then its
    // properties with its application's name.
    std::istringstream text(listed->output);
    // -1 means not seen yet in this block, as 0 is a valid latency.
    long buffer = -1;
    long sink = -1;
    for (std::string line; std::getline(text, line);) {
        const auto field = [&](const char* name) {
            const std::size_t at = line.find(name);
            // stol skips the space after the name and stops at the unit, so "Buffer Latency: 20000
            // usec" gives 20000.
            return at == std::string::npos ? -1L : std::stol(line.substr(at + std::strlen(name)));
        };
        if (line.rfind("Sink Input #", 0) == 0) {
            // Forgets the previous stream's latencies, so they can't be credited to this one.
            buffer = sink = -1;
        } else if (line.find("Buffer Latency:") != std::string::npos) {
            buffer = field("Buffer Latency:");
        } else if (line.find("Sink Latency:") != std::string::npos) {
            sink = field("Sink Latency:");
        } else if (line.find("application.name = \"" + application + "\"") != std::string::npos &&
                   buffer >= 0 && sink >= 0) {
            // The first stream with this exact name decides: 20000 in its buffer and 5000 in the
            // sink give 25000 microseconds.
            return std::chrono::microseconds(buffer + sink);
        }
    }
    return std::nullopt;
}

} // namespace drivers
