// The mystery wavelength as the teacher gives it (a number on the window's
// command line) and as the page's address carries it (a code).

#include "controls.h"
#include "mystery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// A decimal comma or point is accepted, and both ends of the range count as inside. Signs, spaces,
// exponents, hexadecimal and units are refused whole, not read up to the first bad character.
TEST(MysteryWavelength, TakesPlainNumbersWithinSourceAsRange) {
    const struct {
        const char* text;
        // What is kept has one decimal: "632.84" must give 632.8.
        double wavelength; // NaN: refused
    } cases[] = {{"632.8", 632.8}, {"632,8", 632.8}, {"632.84", 632.8}, {"380", 380},
                 {"780.0", 780},   {"450.", 450},    {"379.9", NAN},    {"780.1", NAN},
                 {"", NAN},        {".", NAN},       {"nan", NAN},      {"inf", NAN},
                 {"6e2", NAN},     {"-500", NAN},    {"+632.8", NAN},   {" 632.8", NAN},
                 {"632.8nm", NAN}, {"63.2.8", NAN},  {"0x27c", NAN}};
    for (const auto& c : cases) {
        const std::optional<double> taken = mystery_wavelength(c.text);
        // NaN equals nothing, itself included, so a refused case has to be told by isnan and not
        // by ==.
        if (std::isnan(c.wavelength)) {
            EXPECT_FALSE(taken.has_value()) << '"' << c.text << '"';
        } else {
            // ASSERT ends the test here, because reading an empty optional on the next line would
            // be undefined.
            ASSERT_TRUE(taken.has_value()) << '"' << c.text << '"';
            EXPECT_EQ(*taken, c.wavelength) << '"' << c.text << '"';
        }
    }
}

TEST(MysteryWavelength, EveryWavelengthHasACodeThatGivesItBackAndHidesIt) {
    std::set<std::string> codes;
    const SliderControl& a = CONTROLS.wavelength_a;
    // Counting in whole tenths reaches both ends exactly; adding 0.1 again and again would gather
    // rounding error and could miss the last value.
    for (int tenths = static_cast<int>(a.minimum * 10); tenths <= a.maximum * 10; ++tenths) {
        const double wavelength = tenths / 10.0;
        const std::string code = mystery_code(wavelength);
        ASSERT_EQ(code.size(), 4u);
        // Compared exactly: decoding must give the same double as tenths / 10.0, not merely one
        // close to it.
        EXPECT_EQ(mystery_from_code(code), wavelength) << code;
        codes.insert(code);
    }
    // The set drops duplicates, so any shared code lowers the count. From 380.0 to 780.0 there are
    // 7800 - 3800 + 1 = 4001 tenths.
    EXPECT_EQ(codes.size(), 4001u) << "two wavelengths share a code";
    // The number is not in its code.
    for (const double wavelength : {632.8, 589.0, 450.0, 650.0, 543.5}) {
        const std::string code = mystery_code(wavelength);
        // lround absorbs any error of the multiplication: 632.8 gives "6328", and the code may not
        // contain its first three digits, "632", in a row.
        const std::string digits = std::to_string(std::lround(wavelength * 10));
        EXPECT_EQ(code.find(digits.substr(0, 3)), std::string::npos) << code;
    }
}

TEST(MysteryWavelength, RefusesWhatIsNoCode) {
    const std::string good = mystery_code(632.8);
    std::string typo = good;
    // Replacing the last character by a fixed 'a' would change nothing in a code that already ends
    // in 'a', hence the second choice.
    typo[3] = typo[3] == 'a' ? 'b' : 'a';
    for (const std::string& text :
         {std::string(), std::string("632.8"), good + "0", good.substr(0, 3), std::string("ABCD"),
          typo, std::string("zzzz"), std::string("0000")}) {
        EXPECT_FALSE(mystery_from_code(text).has_value()) << '"' << text << '"';
    }
    // Of all four-character codes, a few in a hundred are any wavelength's.
    int taken = 0;
    int tried = 0;
    // The steps take a sample: 6 × 10 × 9 × 36 = 19440 codes. The last step goes from 'z' (122) to
    // 127, which still fits a signed char; a wider one might not, and the loop could fail to end.
    for (char x = 'a'; x <= 'z'; x += 5) {
        for (char y = '0'; y <= '9'; ++y) {
            for (char z = 'a'; z <= 'z'; z += 3) {
                // Goes through the digits and then the small letters, jumping over the punctuation
                // and capitals that lie between '9' and 'a' in ASCII.
                for (char w = '0'; w <= 'z'; w = static_cast<char>(w == '9' ? 'a' : w + 1)) {
                    taken += mystery_from_code({x, y, z, w}).has_value() ? 1 : 0;
                    ++tried;
                }
            }
        }
    }
    // The share taken must be under 4 percent, written as products to stay in whole numbers: of
    // 19440 tried, at most 777 may pass.
    EXPECT_LT(taken * 100, tried * 4);
}

// What the window's command line takes, and the one line it says of
// anything else.
TEST(MysteryWavelength, TheCommandLineTakesTheOptionAndSaysWhatIsWrongInOneLine) {
    // The list is taken by value, so putting the program's name in front, where argv has it,
    // leaves the caller's table as it was. No null pointer ends the array: the count alone bounds
    // it.
    const auto read = [](std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "michelson");
        return read_command_line(static_cast<int>(arguments.size()), arguments.data());
    };
    EXPECT_EQ(read({}).mystery_nm, std::nullopt);
    EXPECT_EQ(read({}).error, "");
    // An empty optional never equals a number, so this checks both that a value is there and which
    // one.
    EXPECT_EQ(read({"--misterio=632.8"}).mystery_nm, 632.8);
    EXPECT_EQ(read({"--misterio", "450"}).mystery_nm, 450.0);
    EXPECT_TRUE(read({"--help"}).help);
    const struct {
        std::vector<const char*> arguments;
        // Text that the message must contain. An option with no value and one with an empty value
        // ("--misterio=") get different messages.
        const char* names;
    } wrong[] = {{{"--misterio"}, "sem comprimento de onda"},
                 {{"--misterio="}, "não aceita \"\""},
                 {{"--misterio=800"}, "não aceita \"800\""},
                 {{"--misterio=nan"}, "não aceita \"nan\""},
                 {{"--misterio", "abc"}, "não aceita \"abc\""},
                 {{"--mistery=632.8"}, "opção desconhecida: --mistery=632.8"},
                 {{"632.8"}, "opção desconhecida: 632.8"}};
    for (const auto& w : wrong) {
        const CommandLine line = read(w.arguments);
        SCOPED_TRACE(w.names);
        EXPECT_EQ(line.mystery_nm, std::nullopt);
        EXPECT_NE(line.error.find(w.names), std::string::npos) << line.error;
        // Whatever went wrong, the message also repeats the right form of the option and its
        // range.
        EXPECT_NE(line.error.find("--misterio=NM, com NM de 380 a 780"), std::string::npos)
            << line.error;
        EXPECT_EQ(line.error.find('\n'), std::string::npos) << "one line";
    }
    EXPECT_NE(command_line_help().find("--misterio=NM"), std::string::npos);
}

} // namespace
