// The classroom guide's numbers, computed by following the guide's own
// methods in the model that the window and the page draw with. Every number
// that the guide gives is marked in its HTML: <data value="59.5"
// data-check="count-travel-589">59,5</data> is a result that the model must
// give within half a unit of its last digit (or within data-within);
// data-input marks a setting that the guide tells the students to make, or
// a figure of the teacher's, which the checks take as it stands there. A
// result that a student computes from others is computed from the others as
// the guide prints them, rounded, as the student has them. Colour names,
// marked <span data-colour="460.0">azul</span>, are the model's, and so is
// the colour seen where two meet, <span data-meeting="460.0 640.0">.

#include "centre_detector.h"
#include "controls.h"
#include "fringe_description.h"
#include "fringe_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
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

// --- What a student sees ----------------------------------------------------

// The readings that the Motor gives, from `start`, a step at a time.
std::vector<double> motor_readings(double start, int steps) {
    std::vector<double> readings{start};
    for (int i = 0; i < steps; ++i) {
        readings.push_back(readings.back() + CONTROLS.motor.step);
    }
    return readings;
}

// The read-out's value, one decimal, as the student notes it.
double noted(double reading) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", reading);
    return std::stod(text);
}

// The readings at which the centre is darkest for source A's light, as the
// Motor turns from 0: the steps at which its brightness at the centre is
// lower than at the steps on either side. The first `count` of them.
std::vector<double> dark_centres(const FringeSettings& settings, int count) {
    const std::vector<double> readings = motor_readings(0, 200 * count);
    std::vector<double> brightness;
    for (const double m : readings) {
        brightness.push_back(
            source_intensities({settings.wavelength_a_nm, settings.wavelength_b_nm, m}, 0, 0).a);
    }
    std::vector<double> found;
    for (std::size_t i = 1; i + 1 < readings.size() && static_cast<int>(found.size()) < count;
         ++i) {
        if (brightness[i] < brightness[i - 1] && brightness[i] <= brightness[i + 1]) {
            found.push_back(readings[i]);
        }
    }
    return found;
}

// Readings over the micrometer's range where the image's contrast is least:
// the fringes vanish there, as sharply as the eye sees it, in the middle of
// the zone where the image looks uniform. (Where they are back, the
// contrast is greatest, but flat over tens of micrometres: no one reading
// can be told there.) In order; found in steps of a micrometre, then to a
// tenth around each.
std::vector<double> vanishing_readings(double nm_a, double nm_b) {
    const int side = CONTROLS.image_side;
    const auto contrast = [&](double m) { return fringe_contrast({nm_a, nm_b, m}, side); };
    const double end = CONTROLS.micrometer.maximum;
    std::vector<double> coarse;
    for (double m = 0; m <= end; m += 1) {
        coarse.push_back(contrast(m));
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
            const double value = contrast(m);
            if (m >= 0 && value < best_value) {
                best = m;
                best_value = value;
            }
        }
        found.push_back(best);
    }
    return found;
}

// The detector's trace of a sweep over the whole scale, read as the guide
// has the student read it in a spreadsheet: the rows whose brightness lies
// between 0.48 and 0.52, and in each long block of them (some tens of
// micrometres; elsewhere the rows pass that band in ones and twos) the
// reading in its middle.
struct TraceReading {
    std::size_t samples;
    std::vector<double> waists;
};
TraceReading trace_of_sweep(double nm_a, double nm_b) {
    DetectorTrace trace;
    trace.follow({nm_a, nm_b, CONTROLS.micrometer.minimum});
    trace.follow({nm_a, nm_b, CONTROLS.micrometer.maximum});
    TraceReading read{trace.size(), {}};
    constexpr double LONG_BLOCK_UM = 10;
    double first = -1;
    double last = -1;
    for (std::size_t i = 0; i <= trace.size(); ++i) {
        const bool in = i < trace.size() && std::abs(trace[i].brightness - 0.5) <= 0.02;
        if (in) {
            first = first < 0 ? trace[i].reading_um : first;
            last = trace[i].reading_um;
            continue;
        }
        if (first >= 0 && last - first > LONG_BLOCK_UM) {
            read.waists.push_back((first + last) / 2);
        }
        first = -1;
    }
    return read;
}

// Colour names, as the guide prints them and as the model names the colours.
// The spans that an attribute marks: its value and the span's text.
std::vector<std::pair<std::string, std::string>> marked(const std::string& attribute) {
    std::ifstream file(MICHELSON_GUIDE);
    const std::string html((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::vector<std::pair<std::string, std::string>> found;
    const std::string marker = "<span " + attribute + "=\"";
    for (std::size_t at = html.find(marker); at != std::string::npos;
         at = html.find(marker, at + 1)) {
        const std::size_t value_end = html.find('"', at + marker.size());
        const std::size_t text = html.find('>', value_end) + 1;
        found.emplace_back(html.substr(at + marker.size(), value_end - at - marker.size()),
                           html.substr(text, html.find("</span>", text) - text));
    }
    return found;
}

std::vector<std::pair<double, std::string>> named_colours() {
    std::vector<std::pair<double, std::string>> found;
    for (const auto& [nm, name] : marked("data-colour")) {
        found.emplace_back(std::stod(nm), name);
    }
    return found;
}

TEST(ClassroomGuide, EveryNumberIsWhatTheGuidesMethodsGiveInTheModel) {
    const std::vector<Marked> numbers = marked_numbers();
    ASSERT_FALSE(numbers.empty()) << "no marked numbers in " << MICHELSON_GUIDE;
    std::map<std::string, double> printed;
    for (const Marked& n : numbers) {
        printed[n.name] = std::stod(n.value);
    }
    const auto value = [&](const std::string& name) {
        const auto found = printed.find(name);
        if (found == printed.end()) {
            ADD_FAILURE() << "the guide gives no " << name;
            return 0.0;
        }
        return found->second;
    };
    const double a0 = CONTROLS.wavelength_a.initial;
    const double b0 = CONTROLS.wavelength_b.initial;
    const double motor_speed = CONTROLS.motor.step / CONTROLS.motor.period_seconds;
    const int count = static_cast<int>(value("count"));

    // Activity 1: A = B = 589.0; the Motor from 0; M0 at the first dark
    // centre, M at the count-th after it, as the read-out shows them.
    const std::vector<double> dark_589 = dark_centres({a0, a0, 0}, count + 1);
    const double travel_589 = dark_589.back() - dark_589.front();
    // The same with source A's mystery wavelength and B at the guide's.
    const std::vector<double> dark_unknown =
        dark_centres({value("unknown"), value("unknown-b"), 0}, count + 1);
    // What the student computes, from the numbers as printed.
    const double mirror_589 = count * a0 / 2 / 1000;
    const double k = value("count-travel-589") / value("mirror-travel-589");
    const double unknown_found =
        2 * value("count-travel-unknown") / (count * value("reading-per-mirror")) * 1000;

    // Activity 2.
    const std::vector<double> vanish = vanishing_readings(a0, b0);
    const double doublet_mean = (a0 + b0) / 2;
    std::vector<double> vanish_printed;
    for (std::size_t i = 1; printed.count("vanish-" + std::to_string(i)) != 0; ++i) {
        vanish_printed.push_back(value("vanish-" + std::to_string(i)));
    }
    const double beat = vanish_printed.size() > 1
                            ? (vanish_printed.back() - vanish_printed.front()) /
                                  static_cast<double>(vanish_printed.size() - 1)
                            : 0.0;

    // Activity 2 with the detector.
    const TraceReading sweep = trace_of_sweep(a0, b0);

    // Activity 3: one colour at a time, as the description counts its rings.
    const auto rings = [](double nm) {
        return describe_fringes({nm, nm, 0}, CONTROLS.image_side).system.dark_rings;
    };

    std::map<std::string, std::function<double()>> checks = {
        {"wavelength-minimum", [] { return CONTROLS.wavelength_a.minimum; }},
        {"wavelength-maximum", [] { return CONTROLS.wavelength_a.maximum; }},
        {"reading-minimum", [] { return CONTROLS.micrometer.minimum; }},
        {"reading-maximum", [] { return CONTROLS.micrometer.maximum; }},
        {"motor-step", [] { return CONTROLS.motor.step; }},
        {"motor-period", [] { return CONTROLS.motor.period_seconds; }},
        {"motor-speed", [&] { return motor_speed; }},
        {"slider-step", [] { return CONTROLS.wavelength_b.step; }},
        {"page-steps", [] { return CONTROLS.keys.page_steps; }},
        {"start-a", [&] { return a0; }},
        {"start-b", [&] { return b0; }},
        {"start-reading", [] { return CONTROLS.micrometer.initial; }},
        {"presses-to-a", [&] { return (b0 - a0) / CONTROLS.wavelength_b.step; }},
        {"motor-fringes-per-second", [&] { return count / travel_589 * motor_speed; }},
        {"motor-seconds-per-fringe", [&] { return travel_589 / count / motor_speed; }},
        {"motor-count-seconds", [&] { return travel_589 / motor_speed; }},
        {"count-start-589", [&] { return noted(dark_589.front()); }},
        {"count-end-589", [&] { return noted(dark_589.back()); }},
        {"count-travel-589", [&] { return value("count-end-589") - value("count-start-589"); }},
        {"mirror-travel-589", [&] { return mirror_589; }},
        {"reading-per-mirror", [&] { return k; }},
        // The instrument's own: reading per micrometre of the mirror.
        {"true-reading-per-mirror", [] { return 1 / (-MICROMETER_GAIN * 1e6); }},
        {"count-start-unknown", [&] { return noted(dark_unknown.front()); }},
        {"count-end-unknown", [&] { return noted(dark_unknown.back()); }},
        {"count-travel-unknown",
         [&] { return value("count-end-unknown") - value("count-start-unknown"); }},
        {"unknown-found", [&] { return unknown_found; }},
        {"unknown-error-percent",
         [&] { return 100 * (value("unknown-found") - value("unknown")) / value("unknown"); }},
        {"count-error-percent", [&] { return 100.0 / count; }},
        {"doublet-mean", [&] { return doublet_mean; }},
        {"beat-reading", [&] { return beat; }},
        {"beat-mirror", [&] { return value("beat-reading") / value("reading-per-mirror"); }},
        {"doublet-separation",
         [&] {
             return value("doublet-mean") * value("doublet-mean") /
                    (2 * value("beat-mirror") * 1000);
         }},
        {"trace-samples", [&] { return static_cast<double>(sweep.samples); }},
        {"trace-waists", [&] { return static_cast<double>(sweep.waists.size()); }},
        {"colour-a-dark-rings", [&] { return rings(value("colour-a")); }},
        {"colour-b-dark-rings", [&] { return rings(value("colour-b")); }},
        {"plan-total",
         [&] {
             return value("plan-1") + value("plan-2") + value("plan-3") + value("plan-discussion");
         }},
    };
    for (std::size_t i = 0; i < vanish.size(); ++i) {
        checks["vanish-" + std::to_string(i + 1)] = [&vanish, i] { return vanish[i]; };
    }
    for (std::size_t i = 0; i < sweep.waists.size(); ++i) {
        checks["trace-waist-" + std::to_string(i + 1)] = [&sweep, i] { return sweep.waists[i]; };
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
        EXPECT_GE(seen[name], 1) << name << " is checked but the guide does not give it";
    }
    EXPECT_EQ(vanish.size(), vanish_printed.size())
        << "the sodium fringes vanish as many times over the range as the guide says";
    // The detector finds the same readings as the eye, within the eye's
    // resolution.
    ASSERT_EQ(sweep.waists.size(), vanish.size());
    for (std::size_t i = 0; i < vanish.size(); ++i) {
        EXPECT_NEAR(sweep.waists[i], vanish[i], 10) << "vanishing " << i + 1;
    }

    // The colours' names, and what the eye sees where two meet.
    const std::vector<std::pair<double, std::string>> colours = named_colours();
    EXPECT_FALSE(colours.empty());
    for (const auto& [nm, name] : colours) {
        EXPECT_EQ(name, colour_name(nm)) << nm << " nm";
    }
    const std::vector<std::pair<std::string, std::string>> meetings = marked("data-meeting");
    EXPECT_FALSE(meetings.empty());
    for (const auto& [pair, name] : meetings) {
        std::istringstream wavelengths(pair);
        double a = 0;
        double b = 0;
        wavelengths >> a >> b;
        EXPECT_EQ(name, meeting_colour_name(a, b)) << pair << " nm";
    }
}

} // namespace
