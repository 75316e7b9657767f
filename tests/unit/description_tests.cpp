// The image in words, as a screen reader says it: colour names at the
// edges of their bands, the centre bright or dark, the contrast and the dark
// rings, each checked against a computation of its own from the physics,
// not against the model's code.

#include "controls.h"
#include "fringe_description.h"
#include "mirror_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace {

constexpr int SIDE = CONTROLS.image_side;
constexpr double A0 = CONTROLS.wavelength_a.initial;
constexpr double B0 = CONTROLS.wavelength_b.initial;
constexpr double PI = 3.14159265358979323846;

// The round-trip phase of light of `nm` at `radius` pixels from the centre:
// 2 d cos(theta) over the wavelength, times 2 pi.
double phase(double nm, double reading, double radius) {
    const double d_nm = expected::path_m(reading) * 1e9;
    const double cos_theta = 1 / std::sqrt(1 + 1e-9 * radius * radius);
    return 2 * PI * 2 * d_nm * cos_theta / nm;
}

// Each source's share of the light, 0 to 1/2.
double intensity(double nm, double reading, double radius) {
    return (1 + std::cos(phase(nm, reading, radius))) / 4;
}

// How bright the colour of `nm` is on the screen, as red + green + blue:
// the display's colours at the points the tests need.
double colour_weight(double nm) {
    const struct {
        double nm, weight;
    } known[] = {{589.0, 255 + 226.33927306}, {589.6, 255 + 224.39713456}};
    for (const auto& k : known) {
        if (k.nm == nm) {
            return k.weight;
        }
    }
    ADD_FAILURE() << "no colour weight for " << nm;
    return 0;
}

// The contrast over every pixel of the display, brightness weighted by the
// two colours.
double contrast(double nm_a, double nm_b, double reading) {
    double least = std::numeric_limits<double>::infinity();
    double most = 0;
    for (int row = 0; row < SIDE; ++row) {
        for (int column = 0; column < SIDE; ++column) {
            const double radius = std::hypot(column - SIDE / 2.0, row - SIDE / 2.0);
            const double light = intensity(nm_a, reading, radius) * colour_weight(nm_a) +
                                 intensity(nm_b, reading, radius) * colour_weight(nm_b);
            least = std::min(least, light);
            most = std::max(most, light);
        }
    }
    return (most - least) / (most + least);
}

// Dark rings of one source from the centre to the right edge: radii where
// its phase is an odd multiple of pi, beyond the centre pixel and up to the
// outer side of the last pixel, 99.5 pixels out.
int dark_rings(double nm, double reading) {
    const double inner = phase(nm, reading, 0.5);
    const double outer = phase(nm, reading, SIDE / 2.0 - 0.5);
    int rings = 0;
    for (double odd = std::ceil((outer / PI - 1) / 2) * 2 + 1; odd * PI < inner; odd += 2) {
        ++rings;
    }
    return rings;
}

TEST(ColourName, FollowsTheSpectrumsBandsEdgeByEdge) {
    const struct {
        double nm;
        const char* name;
    } cases[] = {
        {379.9, ""},         {380.0, "violeta"},
        {449.9, "violeta"},  {450.0, "azul"},
        {484.9, "azul"},     {485.0, "ciano"},
        {499.9, "ciano"},    {500.0, "verde"},
        {564.9, "verde"},    {565.0, "amarelo"},
        {589.0, "amarelo"},  {589.6, "amarelo"},
        {589.9, "amarelo"},  {590.0, "laranja"},
        {624.9, "laranja"},  {625.0, "vermelho"},
        {632.8, "vermelho"}, {780.0, "vermelho"},
        {780.1, ""},         {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(colour_name(c.nm), c.name) << c.nm;
    }
}

TEST(FringeDescription, TheCentreIsBrightAtTheStartAndDarkHalfAFringeLater) {
    // Half a fringe of the 589.0 nm line: a quarter of its wavelength of
    // mirror travel, in micrometres of reading.
    const double half_fringe = 589.0e-9 / 4 / expected::PATH_M_PER_UM;
    ASSERT_GT(intensity(A0, 0, 0) + intensity(B0, 0, 0), 0.85);
    ASSERT_LT(intensity(A0, half_fringe, 0) + intensity(B0, half_fringe, 0), 0.15);
    EXPECT_EQ(describe_fringes({A0, B0, 0}, SIDE).system.centre, CentreShade::Bright);
    EXPECT_EQ(describe_fringes({A0, B0, half_fringe}, SIDE).system.centre, CentreShade::Dark);
    // One line alone over a fringe and a half: bright in the upper quarter
    // of its brightness, dark in the lower, between in the middle half,
    // wherever that is clear by a margin.
    int shades[3] = {};
    for (double reading = 0; reading < 3 * half_fringe; reading += 0.01) {
        const double place = intensity(A0, reading, 0) / 0.5;
        const CentreShade seen = describe_fringes({A0, A0, reading}, SIDE).system.centre;
        if (std::abs(place - 0.75) < 0.02 || std::abs(place - 0.25) < 0.02) {
            continue;
        }
        const CentreShade expected = place > 0.75   ? CentreShade::Bright
                                     : place < 0.25 ? CentreShade::Dark
                                                    : CentreShade::Between;
        EXPECT_EQ(seen, expected) << "at " << reading;
        ++shades[static_cast<int>(expected)];
    }
    EXPECT_GT(*std::min_element(std::begin(shades), std::end(shades)), 10);
}

TEST(FringeDescription, ContrastIsHighAtTheStartAndGoneWhereTheSodiumLinesCancel) {
    for (const double reading : {0.0, 868.0, 1500.0}) {
        SCOPED_TRACE(reading);
        const double expected = contrast(A0, B0, reading);
        EXPECT_NEAR(fringe_contrast({A0, B0, reading}, SIDE), expected, 1e-6);
        EXPECT_EQ(describe_fringes({A0, B0, reading}, SIDE).contrast_percent,
                  std::lround(100 * expected));
    }
    EXPECT_GE(describe_fringes({A0, B0, 0}, SIDE).contrast_percent, 85);
    EXPECT_LE(describe_fringes({A0, B0, 868.0}, SIDE).contrast_percent, 2);
    // One line alone: black rings, full contrast.
    EXPECT_EQ(describe_fringes({A0, A0, 868.0}, SIDE).contrast_percent, 100);
}

TEST(FringeDescription, CountsTheDarkRingsOfEachColourToTheRightEdge) {
    const struct {
        double nm_a, nm_b, reading;
    } cases[] = {{450, 450, 0},    {650, 650, 0},    {A0, A0, 0},   {A0, A0, 0.7},
                 {380, 380, 3000}, {780, 780, 7000}, {450, 650, 0}, {632.8, 543.5, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nm_a << " and " << c.nm_b << " at " << c.reading);
        const FringeDescription seen = describe_fringes({c.nm_a, c.nm_b, c.reading}, SIDE);
        EXPECT_EQ(seen.system.dark_rings, dark_rings(c.nm_a, c.reading));
        if (!seen.one_colour) {
            EXPECT_EQ(seen.source_b.dark_rings, dark_rings(c.nm_b, c.reading));
        }
    }
    // The colours of the classroom: more rings for the shorter wavelength,
    // the fifth blue one in the last pixel before the edge.
    EXPECT_EQ(describe_fringes({450, 650, 0}, SIDE).system.dark_rings, 5);
    EXPECT_EQ(describe_fringes({450, 650, 0}, SIDE).source_b.dark_rings, 3);
}

// What the eye sees where two colours' bright rings meet: their sum, as
// light adds. Red and green make yellow, blue and green cyan, and a colour
// and its complement nearly white.
TEST(MeetingColour, NamesTheSumOfTheTwoColours) {
    const struct {
        double a, b;
        const char* seen;
    } cases[] = {
        {460, 640, "magenta"}, {640, 460, "magenta"},   {400, 620, "magenta"},
        {380, 780, "magenta"}, {510, 700, "amarelo"},   {450, 520, "ciano"},
        {440, 580, "branco"},  {490, 640, "branco"},    {379.9, 640, ""},
        {460, 780.1, ""},      {std::nan(""), 500, ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(meeting_colour_name(c.a, c.b), c.seen) << c.a << " and " << c.b;
    }
    // One colour meets itself as the colour of its band, at every step of
    // the sliders past violet's first, whose hue is magenta's edge.
    for (int tenths = 3801; tenths <= 7800; ++tenths) {
        const double nm = tenths / 10.0;
        ASSERT_STREQ(meeting_colour_name(nm, nm), colour_name(nm)) << nm;
    }
}

TEST(FringeDescription, SaysItInPortuguese) {
    const struct {
        FringeSettings settings;
        const char* text;
    } cases[] = {
        {{A0, B0, 0},
         "As duas fontes em amarelo. Centro claro. Franjas nítidas, contraste 96 %. 3 anéis "
         "escuros do centro à borda direita."},
        {{A0, B0, 868.0},
         "As duas fontes em amarelo. Centro entre claro e escuro. Franjas quase apagadas, "
         "contraste 1 %."},
        {{450, 650, 0},
         "Fonte A em azul: centro claro, 5 anéis escuros do centro à borda direita. Fonte B em "
         "vermelho: centro escuro, 3 anéis escuros do centro à borda direita. Onde os anéis "
         "claros coincidem: magenta. Franjas nítidas, contraste 100 %."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(description_text(describe_fringes(c.settings, SIDE)), c.text);
    }
    FringeDescription one_ring{true, {"verde", CentreShade::Dark, 1}, {}, 40};
    EXPECT_EQ(description_text(one_ring), "As duas fontes em verde. Centro escuro. Franjas "
                                          "fracas, contraste 40 %. 1 anel escuro do centro à "
                                          "borda direita.");
    one_ring.system.dark_rings = 0;
    EXPECT_NE(description_text(one_ring).find("Nenhum anel escuro"), std::string::npos);
}

} // namespace
