#pragma once

// Measures of a recorded sound, for the tests of what the image sounds
// like: its loudness every 10 ms, the swells in it, how deep they are, the
// largest jump between two samples (a click), and the strength of a
// frequency; and the fringes that pass the image's centre, computed from
// the physics on their own, for the swells to be counted against.

#include "mirror_path.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace sound {

constexpr double RATE = 48000;
constexpr double PI = 3.14159265358979323846;

// Brightness of both sources at the centre, 0 to 1: each (1 + cos) / 4 of
// the round-trip phase 4 pi d / lambda.
inline double centre_brightness(double nm_a, double nm_b, double reading) {
    const double d_nm = expected::path_m(reading) * 1e9;
    return (2 + std::cos(4 * PI * d_nm / nm_a) + std::cos(4 * PI * d_nm / nm_b)) / 4;
}

// Fringes that pass the centre while the reading goes from `from` to `to`:
// the dark centres on the way, found in steps far finer than a fringe.
inline int fringes_passing(double nm_a, double nm_b, double from, double to) {
    int dark = 0;
    double before = centre_brightness(nm_a, nm_b, from);
    double now = centre_brightness(nm_a, nm_b, from + 0.001);
    for (double m = from + 0.002; m <= to; m += 0.001) {
        const double next = centre_brightness(nm_a, nm_b, m);
        if (now < before && now <= next) {
            ++dark;
        }
        before = now;
        now = next;
    }
    return dark;
}

// What was heard: from the first sample that is not silent to the last,
// less the quarter of a second before the last, where the sound fades out
// when it is switched off, which is no fringe.
inline std::vector<float> heard_part(const std::vector<float>& samples) {
    const auto loud = [](float s) { return std::abs(s) > 1e-3F; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    const auto fade = static_cast<long>(RATE / 4);
    if (last - first <= fade) {
        return {};
    }
    last -= fade;
    return {first, last};
}

// The samples without the runs of silence, a millisecond or longer, that a
// sound driver leaves where its buffer ran dry: a tone, even at its
// quietest, is never exactly 0 for that long.
inline std::vector<float> without_gaps(const std::vector<float>& samples) {
    const auto shortest_gap = static_cast<std::size_t>(RATE / 1000);
    std::vector<float> kept;
    kept.reserve(samples.size());
    std::size_t at = 0;
    while (at < samples.size()) {
        std::size_t end = at;
        while (end < samples.size() && samples[end] == 0.0F) {
            ++end;
        }
        if (end - at < shortest_gap) {
            kept.insert(kept.end(), samples.begin() + static_cast<long>(at),
                        samples.begin() + static_cast<long>(end));
        }
        if (end < samples.size()) {
            kept.push_back(samples[end]);
        }
        at = end + 1;
    }
    return kept;
}

// Runs of silence a millisecond or longer, as without_gaps leaves out:
// where a stream ran dry.
inline int gaps(const std::vector<float>& samples) {
    const auto shortest = static_cast<std::size_t>(RATE / 1000);
    int count = 0;
    std::size_t run = 0;
    for (const float s : samples) {
        run = s == 0.0F ? run + 1 : 0;
        if (run == shortest) {
            ++count;
        }
    }
    return count;
}

// Loudness every 10 ms: the root mean square of each stretch.
inline std::vector<double> envelope(const std::vector<float>& samples) {
    const auto window = static_cast<std::size_t>(RATE / 100);
    std::vector<double> loudness;
    for (std::size_t at = 0; at + window <= samples.size(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i) {
            sum += double(samples[i]) * samples[i];
        }
        loudness.push_back(std::sqrt(sum / double(window)));
    }
    return loudness;
}

// Swells of loudness: each fall to the lower third of the range after a
// rise to the upper third.
inline int pulses(const std::vector<double>& loudness) {
    if (loudness.empty()) {
        return 0;
    }
    const auto [least, most] = std::minmax_element(loudness.begin(), loudness.end());
    const double low = *least + (*most - *least) / 3;
    const double high = *most - (*most - *least) / 3;
    int count = 0;
    bool up = loudness.front() > low;
    for (const double l : loudness) {
        if (up && l < low) {
            ++count;
            up = false;
        } else if (!up && l > high) {
            up = true;
        }
    }
    return count;
}

// How deeply the loudness swells: (loudest - quietest) / (loudest +
// quietest), from `skip` windows on.
inline double depth(const std::vector<double>& loudness, std::size_t skip = 0) {
    if (loudness.size() <= skip) {
        return 0;
    }
    const auto [least, most] =
        std::minmax_element(loudness.begin() + static_cast<long>(skip), loudness.end());
    return *most + *least > 0 ? (*most - *least) / (*most + *least) : 0.0;
}

// The largest jump from one sample to the next.
inline double largest_jump(const std::vector<float>& samples) {
    double largest = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        largest = std::max(largest, double(std::abs(samples[i] - samples[i - 1])));
    }
    return largest;
}

// Strength of the frequency `hz` in the samples.
inline double strength(const std::vector<float>& samples, double hz) {
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        sum += double(samples[i]) * std::polar(1.0, -2 * PI * hz * double(i) / RATE);
    }
    return std::abs(sum) / double(samples.size());
}

} // namespace sound
