#pragma once

// What the fringe image shows, in words, for a student who cannot see it:
// the colours of the two sources, whether the centre is bright or dark, how
// sharp the fringes are and how many dark rings lie between the centre and
// the edge. Computed from the same physics as the image (fringe_model.h),
// for an image of the display's size; in Portuguese, as the window is.

#include "fringe_model.h"

#include <string>

// The name of the colour of light of this wavelength, in Portuguese:
// "violeta", "azul", "ciano", "verde", "amarelo", "laranja" or "vermelho";
// "" outside 380..780 nm and for NaN.
const char* colour_name(double wavelength_nm);

// The colour that the eye sees where the bright rings of both sources meet:
// the sum of their colours as a pixel adds them there, named by its hue, in
// the bands' own names where the hue is one of the spectrum's (the hues of
// the bands' edges bound them), "magenta" for the hues between red and
// violet that no single wavelength has, and "branco" where the sum is
// nearly grey. "" where either wavelength is outside 380..780 nm.
const char* meeting_colour_name(double wavelength_a_nm, double wavelength_b_nm);

enum class CentreShade : unsigned char { Bright, Dark, Between };

// The light of one source, or of both where they have one colour name.
struct FringeSystem {
    const char* colour;
    // Among the brightest quarter of the range of brightness that the image
    // shows, the darkest quarter, or neither.
    CentreShade centre;
    // Minima of the brightness along the middle row, from the centre to the
    // display's right edge.
    int dark_rings;
};

struct FringeDescription {
    // Both sources have the same colour name, so the eye sees one system
    // of fringes, their sum; `system` describes it, `source_b` is unused.
    bool one_colour;
    FringeSystem system; // or source A
    FringeSystem source_b;
    // (brightest - darkest) / (brightest + darkest) of the whole image, in
    // percent, rounded; brightness as red + green + blue.
    int contrast_percent;
    // Where two colours' bright rings meet, the colour that the eye sees;
    // unused for one colour.
    const char* meeting_colour = nullptr;
};

// The image of `side` x `side` pixels that the settings give.
FringeDescription describe_fringes(const FringeSettings& settings, int side);

// The image's contrast, as describe_fringes rounds it, unrounded (0..1).
double fringe_contrast(const FringeSettings& settings, int side);

// The description as a screen reader says it, for example "As duas fontes
// em amarelo. Centro claro. Franjas nítidas, contraste 96 %. 3 anéis
// escuros do centro à borda direita."
std::string description_text(const FringeDescription& description);
