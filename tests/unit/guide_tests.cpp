// The classroom guide's numbers, computed from the model that the window
// and the page draw with. Every number that the guide gives is marked in
// its HTML: <data value="59.6" data-check="count-travel-589">59,6</data> is
// a result that the model must give within half a unit of its last digit
// (or within data-within); data-input marks a setting that the guide tells
// the students to make, which the checks take as it stands there. The
// results come from the renderer's own images: dark centres for fringes
// counted, the image's contrast for where the two sodium lines' fringes
// vanish, dark rings along a radius for the colours.

#include "controls.h"
#include "fringe_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef MICHELSON_GUIDE
#error "MICHELSON_GUIDE must name the classroom guide"
#endif

namespace {

struct Marked {
    std::string kind; // "check" or "input"
    std::string name;
    std::string value; // as the markup gives it, with a decimal point
    std::string shown; // as the reader sees it, with a decimal comma
    double within;
};

// An attribute's value within an element's opening tag, or "" where the tag
// has none.
std::string attribute(const std::string& tag, const std::string& name) {
    const std::string marker = " " + name + "=\"";
    const std::size_t at = tag.find(marker);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t from = at + marker.size();
    return tag.substr(from, tag.find('"', from) - from);
}

std::vector<Marked> marked_numbers() {
    std::ifstream file(MICHELSON_GUIDE);
    const std::string html((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::vector<Marked> found;
    for (std::size_t at = html.find("<data"); at != std::string::npos;
         at = html.find("<data", at + 1)) {
        const std::size_t tag_end = html.find('>', at);
        const std::size_t close = html.find("</data>", tag_end);
        // Newlines inside the tag count as spaces between its attributes.
        std::string tag = html.substr(at, tag_end - at);
        std::replace(tag.begin(), tag.end(), '\n', ' ');
        const std::string value = attribute(tag, "value");
        const std::string check = attribute(tag, "data-check");
        const std::string input = attribute(tag, "data-input");
        const std::string within = attribute(tag, "data-within");
        EXPECT_FALSE(value.empty()) << "a number without its value: " << tag;
        EXPECT_NE(check.empty(), input.empty()) << "a number neither checked nor set: " << tag;
        const std::size_t point = value.find('.');
        const double half_unit =
            0.5 * std::pow(10.0, -(point == std::string::npos
                                       ? 0.0
                                       : static_cast<double>(value.size() - point - 1)));
        found.push_back({check.empty() ? "input" : "check", check.empty() ? input : check, value,
                         html.substr(tag_end + 1, close - tag_end - 1),
                         within.empty() ? half_unit : std::stod(within)});
    }
    return found;
}

// --- What the model shows ------------------------------------------------

// The centre of the pattern is pixel (1, 1) of a 2 x 2 image: dark there
// where its three colour bytes are 0.
bool dark_centre(double nm, double reading) {
    static FringeRenderer renderer(2, 2);
    unsigned char pixels[2 * 2 * BYTES_PER_PIXEL];
    renderer.render({nm, nm, reading}, pixels);
    const unsigned char* centre = pixels + (1 * 2 + 1) * BYTES_PER_PIXEL;
    return centre[0] == 0 && centre[1] == 0 && centre[2] == 0;
}

// The readings at which one source's fringes have a dark centre, from
// `start` on: the middle of each run of readings where the centre shows
// black, found in steps of a thousandth of a micrometre.
std::vector<double> dark_centres(double nm, double start, int count) {
    constexpr double STEP = 0.001;
    std::vector<double> found;
    double run_start = -1;
    for (double m = start; static_cast<int>(found.size()) < count; m += STEP) {
        const bool dark = dark_centre(nm, m);
        if (dark && run_start < 0) {
            run_start = m;
        } else if (!dark && run_start >= 0) {
            found.push_back((run_start + m - STEP) / 2);
            run_start = -1;
        }
    }
    return found;
}

// Micrometer travel over which `count` fringes pass the centre, counted
// from the first dark centre after `start`.
double travel_for_fringes(double nm, double start, int count) {
    const std::vector<double> dark = dark_centres(nm, start, count + 1);
    return dark[static_cast<std::size_t>(count)] - dark[0];
}

// The contrast of the whole 200 x 200 display with both sources: what
// tells the eye whether there are fringes at all.
double contrast(double nm_a, double nm_b, double reading) {
    const int side = CONTROLS.image_side;
    static FringeRenderer renderer(side, side);
    static std::vector<unsigned char> pixels(static_cast<std::size_t>(side * side) *
                                             BYTES_PER_PIXEL);
    renderer.render({nm_a, nm_b, reading}, pixels.data());
    int lightest = 0;
    int darkest = 3 * 255;
    for (std::size_t i = 0; i < pixels.size(); i += BYTES_PER_PIXEL) {
        const int light = pixels[i] + pixels[i + 1] + pixels[i + 2];
        lightest = std::max(lightest, light);
        darkest = std::min(darkest, light);
    }
    return lightest + darkest > 0 ? double(lightest - darkest) / (lightest + darkest) : 0.0;
}

// Readings over the micrometer's range where the contrast is least: the
// fringes vanish there, as sharply as the eye sees it. (Where they are
// back, the contrast is greatest, but flat over tens of micrometres: no
// one reading can be told there.) In order; found in steps of a
// micrometre, then to a tenth around each.
std::vector<double> vanishing_readings(double nm_a, double nm_b) {
    const double end = CONTROLS.micrometer.maximum;
    std::vector<double> coarse;
    for (double m = 0; m <= end; m += 1) {
        coarse.push_back(contrast(nm_a, nm_b, m));
    }
    // The least of its neighbourhood, a sixth of the way to the next on
    // either side; not at the ends of the range, where the contrast runs on.
    constexpr int REACH = 250;
    std::vector<double> found;
    for (int i = REACH; i + REACH < static_cast<int>(coarse.size()); ++i) {
        bool least = true;
        for (int j = i - REACH; j <= i + REACH; ++j) {
            if (coarse[j] < coarse[i] || (j < i && coarse[j] == coarse[i])) {
                least = false;
                break;
            }
        }
        if (!least) {
            continue;
        }
        double best = i;
        double best_value = coarse[i];
        for (double m = i - 1.0; m <= i + 1.0; m += 0.1) {
            const double value = contrast(nm_a, nm_b, m);
            if (m >= 0 && value < best_value) {
                best = m;
                best_value = value;
            }
        }
        found.push_back(best);
    }
    return found;
}

// Dark rings of one colour channel from the centre of the display to its
// right edge, along the middle row.
int dark_rings(double nm_a, double nm_b, double reading, int channel) {
    const int side = CONTROLS.image_side;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(side * side) * BYTES_PER_PIXEL);
    FringeRenderer(side, side).render({nm_a, nm_b, reading}, pixels.data());
    std::vector<int> row;
    for (int column = side / 2; column < side; ++column) {
        row.push_back(pixels[((side / 2) * side + column) * BYTES_PER_PIXEL + channel]);
    }
    // A run of equal values lower than the values on both its sides.
    int rings = 0;
    for (std::size_t i = 1; i + 1 < row.size(); ++i) {
        std::size_t end = i;
        while (end + 1 < row.size() && row[end + 1] == row[i]) {
            ++end;
        }
        if (row[i - 1] > row[i] && end + 1 < row.size() && row[end + 1] > row[i]) {
            ++rings;
        }
        i = end;
    }
    return rings;
}

TEST(ClassroomGuide, EveryNumberIsTheModels) {
    const std::vector<Marked> numbers = marked_numbers();
    ASSERT_FALSE(numbers.empty()) << "no marked numbers in " << MICHELSON_GUIDE;
    std::map<std::string, double> inputs;
    for (const Marked& n : numbers) {
        if (n.kind == "input") {
            inputs[n.name] = std::stod(n.value);
        }
    }
    const auto input = [&](const std::string& name) {
        const auto found = inputs.find(name);
        if (found == inputs.end()) {
            ADD_FAILURE() << "the guide sets no " << name;
            return 0.0;
        }
        return found->second;
    };
    const double a0 = CONTROLS.wavelength_a.initial;
    const double b0 = CONTROLS.wavelength_b.initial;
    const double motor_speed = CONTROLS.motor.step / CONTROLS.motor.period_seconds;
    const int count = static_cast<int>(input("count"));
    const double start = input("count-start");

    // One fringe per half a wavelength of the mirror's travel.
    const double travel_589 = travel_for_fringes(a0, start, count);
    const double mirror_589 = count * a0 / 1000 / 2;
    const double reading_per_mirror = travel_589 / mirror_589;
    const double travel_unknown = travel_for_fringes(input("unknown"), start, count);
    const double fringes_per_second = count / travel_589 * motor_speed;

    const std::vector<double> vanish = vanishing_readings(a0, b0);
    const double beat = vanish.size() > 1 ? (vanish.back() - vanish.front()) /
                                                static_cast<double>(vanish.size() - 1)
                                          : 0.0;
    const double doublet_mean = (a0 + b0) / 2;
    const double beat_mirror = beat / reading_per_mirror;

    std::map<std::string, std::function<double()>> checks = {
        {"wavelength-minimum", [] { return CONTROLS.wavelength_a.minimum; }},
        {"wavelength-maximum", [] { return CONTROLS.wavelength_a.maximum; }},
        {"reading-minimum", [] { return CONTROLS.micrometer.minimum; }},
        {"reading-maximum", [] { return CONTROLS.micrometer.maximum; }},
        {"motor-step", [] { return CONTROLS.motor.step; }},
        {"motor-period", [] { return CONTROLS.motor.period_seconds; }},
        {"motor-speed", [&] { return motor_speed; }},
        {"slider-step", [] { return CONTROLS.wavelength_b.step; }},
        {"start-a", [&] { return a0; }},
        {"start-b", [&] { return b0; }},
        {"start-reading", [] { return CONTROLS.micrometer.initial; }},
        {"presses-to-a", [&] { return (b0 - a0) / CONTROLS.wavelength_b.step; }},
        {"motor-fringes-per-second", [&] { return fringes_per_second; }},
        {"motor-seconds-per-fringe", [&] { return 1 / fringes_per_second; }},
        {"motor-count-seconds", [&] { return travel_589 / motor_speed; }},
        {"reading-per-mirror", [&] { return reading_per_mirror; }},
        {"count-travel-589", [&] { return travel_589; }},
        {"count-travel-unknown", [&] { return travel_unknown; }},
        // What a student finds: the wavelength from the travel counted and
        // the micrometer's ratio.
        {"unknown-found", [&] { return 2 * travel_unknown / (count * reading_per_mirror) * 1000; }},
        {"count-error-percent", [&] { return 100.0 / count; }},
        {"doublet-mean", [&] { return doublet_mean; }},
        {"beat-reading", [&] { return beat; }},
        {"beat-mirror", [&] { return beat_mirror; }},
        {"doublet-separation",
         [&] { return doublet_mean * doublet_mean / (2 * beat_mirror * 1000); }},
        {"colour-a-dark-rings",
         [&] { return dark_rings(input("colour-a"), input("colour-b"), 0, 2); }},
        {"colour-b-dark-rings",
         [&] { return dark_rings(input("colour-a"), input("colour-b"), 0, 0); }},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        checks["vanish-" + std::to_string(i + 1)] = [&vanish, i] {
            return i < vanish.size() ? vanish[i] : -1.0;
        };
    }

    std::map<std::string, int> seen;
    for (const Marked& n : numbers) {
        SCOPED_TRACE(n.name + " = " + n.shown);
        std::string comma = n.value;
        std::replace(comma.begin(), comma.end(), '.', ',');
        EXPECT_EQ(n.shown, comma) << "the number shown is the number checked";
        if (n.kind == "input") {
            continue;
        }
        ++seen[n.name];
        const auto check = checks.find(n.name);
        if (check == checks.end()) {
            ADD_FAILURE() << "no check computes " << n.name;
            continue;
        }
        const double model = check->second();
        RecordProperty(n.name, std::to_string(model));
        EXPECT_LE(std::abs(std::stod(n.value) - model), n.within)
            << "the model gives " << model << ", the guide " << n.value << " within " << n.within;
    }
    for (const auto& [name, check] : checks) {
        EXPECT_EQ(seen[name], 1) << name << " is checked but the guide gives it " << seen[name]
                                 << " times";
    }
    EXPECT_EQ(vanish.size(), 5u) << "the sodium fringes vanish five times over the range";
}

} // namespace
