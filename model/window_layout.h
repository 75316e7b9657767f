#pragma once

// Where the window's controls and display lie, in pixels of its client area
// at 100 %: the one copy that the window is built from and that the tests,
// the tools and the accessibility code read. Plain data, no toolkit.

#include "controls.h"

#include <array>

struct LayoutBox {
    int x, y, w, h;
};

struct WindowLayout {
    int width;
    int height;
    LayoutBox wavelength_a; // sliders: the value box at the left end, then the track
    LayoutBox wavelength_b;
    LayoutBox micrometer;
    LayoutBox motor; // beside the micrometer, on its line
    LayoutBox display;
    // The engraved frame around the display, whose black interior the
    // display covers exactly.
    int frame_border;
    int label_size;      // the controls' labels
    int value_text_size; // the sliders' value boxes

    // The sliders' boxes, in the order of the table of controls' sliders().
    [[nodiscard]] constexpr std::array<const LayoutBox*, 3> sliders() const {
        return {&wavelength_a, &wavelength_b, &micrometer};
    }
};

inline constexpr WindowLayout LAYOUT{
    485,
    355,
    {8, 18, 470, 21},
    {8, 57, 470, 21},
    {8, 99, 420, 21},
    {433, 100, 45, 20},
    {142, 141, 200, 200},
    2,
    11,
    9,
};

// The table lists its sliders in the window's order, top to bottom.
static_assert(LAYOUT.sliders().size() == CONTROLS.sliders().size() &&
                  LAYOUT.sliders()[0]->y < LAYOUT.sliders()[1]->y &&
                  LAYOUT.sliders()[1]->y < LAYOUT.sliders()[2]->y,
              "one box per slider, top to bottom");

static_assert(LAYOUT.display.w == CONTROLS.image_side && LAYOUT.display.h == CONTROLS.image_side,
              "the display shows the image pixel for pixel");

struct LayoutColour {
    int red, green, blue; // 0..255
};

// The detector's window (on the page, its panel's graph), in pixels at
// 100 %: the graph's plot area, one column of the trace per pixel, with
// the brightness axis's ticks at its left (0 to 1 in that many steps), the
// reading axis's below it and the axes' names above and below; and its
// colours. On white, the trace and the reading are dark enough for a
// one-pixel line (WCAG's 4.5:1 and more), and told apart without colour:
// the trace is a band, the reading a line across the whole graph.
struct TraceLayout {
    int width;
    int height;
    LayoutBox plot;
    int label_size;
    int tick_length;
    int brightness_ticks;
    LayoutColour trace;
    LayoutColour reading;
    LayoutColour grid;
};

inline constexpr TraceLayout TRACE_LAYOUT{600,          340,         {56, 30, 520, 250}, 11, 4, 4,
                                          {0, 50, 160}, {190, 0, 0}, {225, 225, 225}};
