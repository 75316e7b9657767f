#include "fringe_description.h"

#include "fringe_model.h"
#include "wavelength_colour.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// The bands of the visible spectrum as the CRC Handbook of Fundamental
// Spectroscopic Correlation Charts (Bruno and Svoronos, 2005) gives them:
// violet 380-450, blue 450-485, cyan 485-500, green 500-565, yellow 565-590,
// orange 590-625 and red 625-750 nm; red runs on to the sliders' end at
// 780. A shared edge belongs to the longer band, so 450.0 is blue and
// 590.0 orange, and the sodium lines, 589.0 and 589.6, are both yellow.
struct Band {
    double from_nm;
    // cppcheck does not follow the reverse iterator that reads it.
    // cppcheck-suppress unusedStructMember
    const char* name;
};
constexpr Band BANDS[] = {{380, "violeta"}, {450, "azul"},    {485, "ciano"},   {500, "verde"},
                          {565, "amarelo"}, {590, "laranja"}, {625, "vermelho"}};
constexpr double VISIBLE_END_NM = 780;

// A colour's hue in degrees, 0 (red) to 360, and how far it is from grey,
// 0 to 1; as a display's red, green and blue give them.
struct Hue {
    double degrees;
    double saturation;
};

Hue hue_of(double red, double green, double blue) {
    const double most = std::max({red, green, blue});
    const double least = std::min({red, green, blue});
    const double span = most - least;
    if (!(most > 0) || !(span > 0)) {
        return {0, 0};
    }
    double sixths = 0;
    if (most == red) {
        sixths = (green - blue) / span;
    } else if (most == green) {
        sixths = 2 + (blue - red) / span;
    } else {
        sixths = 4 + (red - green) / span;
    }
    const double degrees = 60 * sixths;
    return {degrees < 0 ? degrees + 360 : degrees, span / most};
}

Hue wavelength_hue(double wavelength_nm) {
    double red = 0;
    double green = 0;
    double blue = 0;
    wavelength_to_rgb(wavelength_nm, red, green, blue);
    return hue_of(red, green, blue);
}

// Nearer grey than this, a sum of colours is white to the eye.
constexpr double GREY_SATURATION = 0.15;
// The hues from violet's end to red's, which no wavelength has.
constexpr const char* BETWEEN_RED_AND_VIOLET = "magenta";
constexpr const char* NEARLY_GREY = "branco";

// A fringe system is sharp from this contrast on, and barely seen below
// the next; its rings are not counted then.
constexpr int SHARP_PERCENT = 50;
constexpr int FAINT_PERCENT = 15;

// A value's place in the range [least, most] that the image shows.
CentreShade shade(double value, double least, double most) {
    if (!(most > least)) {
        return CentreShade::Between;
    }
    const double place = (value - least) / (most - least);
    if (place >= 0.75) {
        return CentreShade::Bright;
    }
    return place <= 0.25 ? CentreShade::Dark : CentreShade::Between;
}

// The least and greatest of a brightness over every distance from the centre
// that the image holds: those of its upper left quarter, which the rest
// mirrors.
struct Range {
    double least = HUGE_VAL;
    double most = -HUGE_VAL;
    void add(double value) {
        least = std::min(least, value);
        most = std::max(most, value);
    }
};

// Colour-weighted brightness of the two sources, as red + green + blue.
struct Weights {
    double a;
    double b;
};

Weights weights(const FringeSettings& settings) {
    double red = 0;
    double green = 0;
    double blue = 0;
    wavelength_to_rgb(settings.wavelength_a_nm, red, green, blue);
    const double a = red + green + blue;
    wavelength_to_rgb(settings.wavelength_b_nm, red, green, blue);
    return {a, red + green + blue};
}

struct Ranges {
    Range both; // the image's brightness
    Range a;    // each source's own
    Range b;
};

// One pixel for each distance from the centre that the image's upper left
// quarter holds, which the rest of the image mirrors: a third of its
// pixels, all that its brightness can take. Kept for the last size asked.
struct Offset {
    double dx;
    double dy;
};

const std::vector<Offset>& distinct_offsets(int side) {
    static int cached_side = -1;
    static std::vector<Offset> offsets;
    if (side != cached_side) {
        cached_side = side;
        std::vector<std::pair<long, Offset>> keyed;
        for (int row = 0; row <= side / 2; ++row) {
            for (int column = 0; column <= side / 2; ++column) {
                // Four times the squared distance, an integer.
                const long twice_dx = 2L * column - side;
                const long twice_dy = 2L * row - side;
                keyed.push_back({twice_dx * twice_dx + twice_dy * twice_dy,
                                 {column - 0.5 * side, row - 0.5 * side}});
            }
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        offsets.clear();
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            if (i == 0 || keyed[i].first != keyed[i - 1].first) {
                offsets.push_back(keyed[i].second);
            }
        }
    }
    return offsets;
}

Ranges image_ranges(const FringeSettings& settings, int side) {
    const Weights w = weights(settings);
    Ranges ranges;
    for (const Offset& at : distinct_offsets(side)) {
        const SourceIntensities i = source_intensities(settings, at.dx, at.dy);
        ranges.both.add(i.a * w.a + i.b * w.b);
        ranges.a.add(i.a);
        ranges.b.add(i.b);
    }
    return ranges;
}

// Dark rings along the middle row from the centre to the right edge: the
// samples darker than the one before and no lighter than the one after,
// the centre itself excepted; the pixel beyond the edge tells whether the
// last one is such a ring.
template <typename Brightness> int dark_rings(int side, Brightness brightness) {
    std::vector<double> row;
    for (int column = side / 2; column <= side; ++column) {
        row.push_back(brightness(column - 0.5 * side));
    }
    int rings = 0;
    for (std::size_t k = 1; k + 1 < row.size(); ++k) {
        if (row[k] < row[k - 1] && row[k] <= row[k + 1]) {
            ++rings;
        }
    }
    return rings;
}

double contrast_of(const Range& range) {
    const double sum = range.most + range.least;
    return sum > 0 ? (range.most - range.least) / sum : 0.0;
}

const char* shade_text(CentreShade shade) {
    switch (shade) {
    case CentreShade::Bright:
        return "claro";
    case CentreShade::Dark:
        return "escuro";
    default:
        return "entre claro e escuro";
    }
}

std::string rings_text(int rings) {
    const char* const to_edge = " do centro à borda direita";
    if (rings == 0) {
        return std::string("nenhum anel escuro") + to_edge;
    }
    return std::to_string(rings) + (rings == 1 ? " anel escuro" : " anéis escuros") + to_edge;
}

std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

} // namespace

const char* colour_name(double wavelength_nm) {
    if (!(wavelength_nm >= BANDS[0].from_nm && wavelength_nm <= VISIBLE_END_NM)) {
        return "";
    }
    // The last band that begins at or below the wavelength.
    const auto band = std::find_if(std::rbegin(BANDS), std::rend(BANDS),
                                   [&](const Band& b) { return wavelength_nm >= b.from_nm; });
    return band->name;
}

const char* meeting_colour_name(double wavelength_a_nm, double wavelength_b_nm) {
    if (*colour_name(wavelength_a_nm) == '\0' || *colour_name(wavelength_b_nm) == '\0') {
        return "";
    }
    // Both sources at their brightest, a quarter of the light each.
    double red_a = 0;
    double green_a = 0;
    double blue_a = 0;
    double red_b = 0;
    double green_b = 0;
    double blue_b = 0;
    wavelength_to_rgb(wavelength_a_nm, red_a, green_a, blue_a);
    wavelength_to_rgb(wavelength_b_nm, red_b, green_b, blue_b);
    const Hue sum = hue_of(0.5 * red_a + 0.5 * red_b, 0.5 * green_a + 0.5 * green_b,
                           0.5 * blue_a + 0.5 * blue_b);
    if (sum.saturation < GREY_SATURATION) {
        return NEARLY_GREY;
    }
    // The hue falls as the wavelength grows, from violet's start to red's:
    // each band holds the hues from its own start's down to the next's, that
    // one left out, as the wavelength bands leave out their ends. Red holds
    // every hue down to 0, violet's start bounds magenta's.
    if (sum.degrees >= wavelength_hue(BANDS[0].from_nm).degrees) {
        return BETWEEN_RED_AND_VIOLET;
    }
    for (std::size_t i = 0; i + 1 < std::size(BANDS); ++i) {
        if (sum.degrees > wavelength_hue(BANDS[i + 1].from_nm).degrees) {
            return BANDS[i].name;
        }
    }
    return BANDS[std::size(BANDS) - 1].name;
}

double fringe_contrast(const FringeSettings& settings, int side) {
    return contrast_of(image_ranges(settings, side).both);
}

FringeDescription describe_fringes(const FringeSettings& settings, int side) {
    const Ranges ranges = image_ranges(settings, side);
    const Weights w = weights(settings);
    const SourceIntensities centre = source_intensities(settings, 0, 0);
    FringeDescription description{};
    description.contrast_percent = static_cast<int>(std::lround(100 * contrast_of(ranges.both)));
    const char* colour_a = colour_name(settings.wavelength_a_nm);
    const char* colour_b = colour_name(settings.wavelength_b_nm);
    description.one_colour = std::string(colour_a) == colour_b;
    if (description.one_colour) {
        description.system = {
            colour_a, shade(centre.a * w.a + centre.b * w.b, ranges.both.least, ranges.both.most),
            dark_rings(side, [&](double dx) {
                const SourceIntensities i = source_intensities(settings, dx, 0);
                return i.a * w.a + i.b * w.b;
            })};
        return description;
    }
    description.system = {
        colour_a, shade(centre.a, ranges.a.least, ranges.a.most),
        dark_rings(side, [&](double dx) { return source_intensities(settings, dx, 0).a; })};
    description.source_b = {
        colour_b, shade(centre.b, ranges.b.least, ranges.b.most),
        dark_rings(side, [&](double dx) { return source_intensities(settings, dx, 0).b; })};
    description.meeting_colour =
        meeting_colour_name(settings.wavelength_a_nm, settings.wavelength_b_nm);
    return description;
}

std::string description_text(const FringeDescription& description) {
    const int contrast = description.contrast_percent;
    const bool faint = contrast < FAINT_PERCENT;
    std::string sharpness = "Franjas nítidas";
    if (faint) {
        sharpness = "Franjas quase apagadas";
    } else if (contrast < SHARP_PERCENT) {
        sharpness = "Franjas fracas";
    }
    sharpness += ", contraste " + std::to_string(contrast) + " %.";
    if (description.one_colour) {
        const FringeSystem& system = description.system;
        std::string text = std::string("As duas fontes em ") + system.colour + ". Centro " +
                           shade_text(system.centre) + ". " + sharpness;
        if (!faint) {
            text += " " + capitalised(rings_text(system.dark_rings)) + ".";
        }
        return text;
    }
    std::string text;
    const FringeSystem* sources[] = {&description.system, &description.source_b};
    const char* const names[] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        text += std::string("Fonte ") + names[i] + " em " + sources[i]->colour + ": centro " +
                shade_text(sources[i]->centre) + ", " + rings_text(sources[i]->dark_rings) + ". ";
    }
    if (description.meeting_colour != nullptr && *description.meeting_colour != '\0') {
        text += std::string("Onde os anéis claros coincidem: ") + description.meeting_colour + ". ";
    }
    return text + sharpness;
}
