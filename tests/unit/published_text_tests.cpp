// What the program's published texts say of it, held to the table of
// controls: the README, the manual page, the Windows readme, the AppStream
// metadata, the Debian description and the docs each restate the ranges,
// the start values, the motor's step and the image's size in their own
// words. Every such number that they print must be the table's, so that a
// change to the table that leaves one of them behind fails here.

#include "controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef MICHELSON_SOURCE_DIR
#error "MICHELSON_SOURCE_DIR must name the source tree"
#endif

namespace {

// The file's text with every run of spaces, line ends and markup that may
// fall between the words (**bold**, a manual page's \(*m for µ) made plain.
std::string plain_text(const std::string& path) {
    std::ifstream file(std::string(MICHELSON_SOURCE_DIR) + "/" + path);
    std::stringstream contents;
    contents << file.rdbuf();
    std::string text = contents.str();
    text = std::regex_replace(text, std::regex(R"(\\\(\*m)"), "µ");
    text = std::regex_replace(text, std::regex(R"(\*\*)"), "");
    text = std::regex_replace(text, std::regex(R"(\s+)"), " ");
    return text;
}

// A number as the texts write it, with a decimal point or comma.
double number(std::string written) {
    for (char& c : written) {
        if (c == ',') {
            c = '.';
        }
    }
    return std::stod(written);
}

struct Claim {
    const char* what;
    std::regex pattern; // each group a number
    std::vector<double> table;
};

TEST(PublishedText, EveryRangeStartValueStepAndSizeIsTheTables) {
    const auto& a = CONTROLS.wavelength_a;
    const auto& b = CONTROLS.wavelength_b;
    const auto& micrometer = CONTROLS.micrometer;
    // "to" and "a" (Portuguese) and the en dash; "um" where µ is no option.
    const std::string to = R"(\s*(?:to|a|–|-)\s*)";
    const std::string number_pattern = R"((\d+(?:[.,]\d+)?))";
    const std::vector<Claim> claims = {
        {"a wavelength range",
         std::regex(number_pattern + to + number_pattern + R"( nm\b)"),
         {a.minimum, a.maximum}},
        {"the micrometer's range",
         std::regex(number_pattern + to + number_pattern + R"( (?:µm|um)\b)"),
         {micrometer.minimum, micrometer.maximum}},
        {"the start values",
         std::regex(number_pattern + R"( (?:and|e) )" + number_pattern + R"( nm\b)"),
         {a.initial, b.initial}},
        {"the motor's step",
         std::regex(number_pattern + R"( (?:µm|um) every tenth of a second)"),
         {CONTROLS.motor.step}},
        {"the image's size",
         std::regex(R"((\d+) × (\d+) display)"),
         {double(CONTROLS.image_side), double(CONTROLS.image_side)}},
    };
    EXPECT_DOUBLE_EQ(CONTROLS.motor.period_seconds, 0.1) << "the texts say a tenth of a second";
    EXPECT_EQ(a.minimum, b.minimum);
    EXPECT_EQ(a.maximum, b.maximum);

    const char* const files[] = {
        "README.md",
        "packaging/michelson.1.in",
        "packaging/windows/README.txt.in",
        "packaging/michelson.metainfo.xml.in",
        "debian/control",
        "docs/accessibility.md",
        "docs/web-app.md",
        "docs/windows.md",
        "docs/linux.md",
        "docs/testing.md",
    };
    std::vector<int> found(claims.size(), 0);
    for (const char* path : files) {
        SCOPED_TRACE(path);
        const std::string text = plain_text(path);
        ASSERT_FALSE(text.empty()) << "cannot read it";
        for (std::size_t c = 0; c < claims.size(); ++c) {
            const Claim& claim = claims[c];
            for (auto match = std::sregex_iterator(text.begin(), text.end(), claim.pattern);
                 match != std::sregex_iterator(); ++match) {
                ++found[c];
                std::vector<double> said;
                for (std::size_t group = 1; group < match->size(); ++group) {
                    said.push_back(number((*match)[group].str()));
                }
                EXPECT_EQ(said, claim.table) << claim.what << ": \"" << match->str() << "\"";
            }
        }
    }
    // The texts do say each of these things: a pattern that matched nothing
    // would hold nothing to the table.
    for (std::size_t c = 0; c < claims.size(); ++c) {
        EXPECT_GT(found[c], 0) << claims[c].what << " is found nowhere";
    }
}

} // namespace
