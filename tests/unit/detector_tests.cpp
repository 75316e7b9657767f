// The detector at the centre and its trace, against the physics stated
// apart from the program's (expected_fringes.h): each source gives
// (1 + cos(4 pi d / lambda)) / 4 at the centre, and d = 0.2 m - 0.19768...
// µm per µm of reading.

#include "centre_detector.h"
#include "controls.h"
#include "detector_plot.h"
#include "expected_fringes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using expected::centre_envelope;
using expected::centre_order;
using expected::PATH_AT_ZERO_M;
using expected::PATH_M_PER_UM;
// Passed to the traces as the wavelength that fixes their sampling: the step is a tenth of this
// wavelength's fringe, so a longer wavelength gets more than ten samples to a fringe.
constexpr double SHORTEST = CONTROLS.wavelength_a.minimum;

// The reading nearest `near` where the fringe order of `nm` is a whole
// number plus `fraction`.
double reading_at_order(double nm, double near, double fraction) {
    // The order falls as the reading grows, because d shrinks. Rounding it down therefore gives a
    // reading at or just past `near`; adding a fraction moves that back by the same part of a
    // fringe. The result always lies within one fringe of `near`, on either side.
    const double whole = std::floor(centre_order(nm, near)) + fraction;
    return (PATH_AT_ZERO_M - whole * nm * 1e-9 / 2) / PATH_M_PER_UM;
}

// The first call to follow() records only the starting point and the second fills the way to `to`,
// so the trace holds ceil(|to - from| / step) + 1 samples, both ends included.
DetectorTrace swept(double nm_a, double nm_b, double from, double to) {
    DetectorTrace trace(SHORTEST);
    trace.follow({nm_a, nm_b, from});
    trace.follow({nm_a, nm_b, to});
    return trace;
}

// Whole, half and quarter orders give cosines of 1, -1 and 0, hence brightness 1, 0 and 0.5 when
// both sources share one wavelength. The quarter order is the strict case: there brightness
// changes by half the phase error, so 1e-6 allows about 2e-6 rad in some 6.6 million. At a maximum
// or minimum the curve is flat and hides small errors.
TEST(Detector, SeesTheCentreBrightAndDarkWhereThePhysicsPutsThem) {
    struct Case {
        double nm_a, nm_b, reading, expected;
    };
    const double bright = reading_at_order(589.0, 100, 0);
    const double dark = reading_at_order(589.0, 100, 0.5);
    const double violet = reading_at_order(380.0, 4000, 0.25);
    const Case cases[] = {
        {589.0, 589.0, bright, 1},
        {589.0, 589.0, dark, 0},
        {380.0, 380.0, violet, 0.5},
        {589.0, 589.6, 0, expected::centre_brightness(589.0, 589.6, 0)},
        {632.8, 450.0, 1234.5, expected::centre_brightness(632.8, 450.0, 1234.5)},
        {780.0, 380.0, 7000, expected::centre_brightness(780.0, 380.0, 7000)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(centre_brightness({c.nm_a, c.nm_b, c.reading}), c.expected, 1e-6)
            << c.nm_a << " and " << c.nm_b << " nm at " << c.reading;
    }
    // One fringe of reading is half a wavelength of d.
    EXPECT_NEAR(fringe_period_um(589.0), 589.0e-9 / 2 / PATH_M_PER_UM, 1e-9);
}

TEST(Detector, FillsAJumpAsTheMirrorSweepsIt) {
    const DetectorTrace trace = swept(589.0, 589.6, 0, 7000);
    const double step = fringe_period_um(SHORTEST) / 10;
    EXPECT_DOUBLE_EQ(trace.sample_step_um(), step);
    // The jump is cut into equal parts no longer than the step. For 380 nm the step is about 0.096
    // µm, so 7000 µm takes about 72,830 parts, plus the starting sample.
    ASSERT_EQ(trace.size(), static_cast<std::size_t>(std::ceil(7000 / step)) + 1);
    EXPECT_EQ(trace[0].reading_um, 0);
    EXPECT_EQ(trace[trace.size() - 1].reading_um, 7000);
    // Readings must rise strictly, so no point is recorded twice, and no gap may exceed the step
    // beyond rounding error. Together with the exact size above, this fixes the even spacing.
    double widest = 0;
    for (std::size_t i = 1; i < trace.size(); ++i) {
        widest = std::max(widest, trace[i].reading_um - trace[i - 1].reading_um);
        ASSERT_GT(trace[i].reading_um, trace[i - 1].reading_um);
    }
    EXPECT_LE(widest, step * (1 + 1e-9));
    for (const std::size_t i : {std::size_t{1}, trace.size() / 3, trace.size() - 1}) {
        EXPECT_NEAR(trace[i].brightness,
                    expected::centre_brightness(589.0, 589.6, trace[i].reading_um), 1e-6);
    }
    EXPECT_EQ(trace.lowest_reading(), 0);
    EXPECT_EQ(trace.highest_reading(), 7000);
    EXPECT_EQ(trace.reading_um(), 7000);
    // By default, the shortest wavelength that the sliders can set.
    EXPECT_EQ(DetectorTrace().sample_step_um(), DetectorTrace(380).sample_step_um());

    // Backwards too, and a motor's step of 0.128 µm in two.
    const DetectorTrace back = swept(589.0, 589.6, 10, 9.5);
    // Half a micrometre is 5.2 steps, rounded up to 6 parts, and the starting sample makes 7. The
    // motor's 0.128 µm is 1.3 steps, so 2 parts and 3 samples.
    EXPECT_EQ(back.size(), 7u);
    EXPECT_EQ(back[back.size() - 1].reading_um, 9.5);
    EXPECT_EQ(swept(589.0, 589.6, 0, CONTROLS.motor.step).size(), 3u);
}

// A new wavelength changes the brightness without moving the mirror, so it adds one sample at the
// same reading: neighbouring samples may share a reading. A reading that is not finite must leave
// the trace as it was, since no number of steps could lead to it.
TEST(Detector, RecordsAChangeOfWavelengthOnceAndNothingForTheSameSettings) {
    DetectorTrace trace(SHORTEST);
    trace.follow({589.0, 589.6, 50});
    trace.follow({589.0, 589.6, 50});
    EXPECT_EQ(trace.size(), 1u);
    trace.follow({500.0, 589.6, 50});
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[1].reading_um, 50);
    EXPECT_NEAR(trace[1].brightness, expected::centre_brightness(500.0, 589.6, 50), 1e-6);
    trace.follow({500.0, 589.6, NAN});
    trace.follow({500.0, 589.6, INFINITY});
    EXPECT_EQ(trace.size(), 2u);
}

// Each move of 7 µm adds 73 samples, so the 400 moves record about 29,200 and overrun the bound of
// 1000 many times. The bound is checked after every move, not just at the end.
TEST(Detector, StaysWithinItsBoundAndKeepsTheLatestReadings) {
    DetectorTrace trace(SHORTEST, 1000);
    trace.follow({589.0, 589.0, 0});
    for (int i = 1; i <= 400; ++i) {
        trace.follow({589.0, 589.0, i * 7.0});
        ASSERT_LE(trace.size(), 1000u);
    }
    EXPECT_EQ(trace[trace.size() - 1].reading_um, 2800);
    EXPECT_LE(trace.bytes(), 1000 * sizeof(DetectorSample));
    EXPECT_GT(trace.dropped(), 0u);
    EXPECT_GT(trace.lowest_reading(), 0);
    // The readings have only risen so far, so the oldest sample still held is also the lowest.
    // lowest_reading() must follow what is held, not what was once recorded.
    EXPECT_EQ(trace.lowest_reading(), trace[0].reading_um);
    // A jump of more than the trace holds keeps its end.
    trace.follow({589.0, 589.0, 0});
    EXPECT_LE(trace.size(), 1000u);
    EXPECT_EQ(trace[trace.size() - 1].reading_um, 0);

    // The full scale is several sweeps within the standard bound.
    EXPECT_GT(DetectorTrace::CAPACITY, 2 * swept(589.0, 589.6, 0, 7000).size());
}

// clear() leaves one sample, at the current reading, so that the next move has a point to start
// from. The sweep of 20 µm held 210 samples and dropped() counts all of them, so the one that
// remains counts as newly recorded.
TEST(Detector, ClearingStartsAgainWhereTheMicrometerStands) {
    DetectorTrace trace = swept(589.0, 589.6, 0, 20);
    const std::size_t before = trace.size();
    trace.clear();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].reading_um, 20);
    EXPECT_EQ(trace.dropped(), before);
    EXPECT_EQ(trace.lowest_reading(), 20);
    EXPECT_EQ(trace.reading_um(), 20);
    trace.follow({589.0, 589.6, 21});
    // A move of 1 µm is 10.4 steps, hence 11 parts of 0.0909 µm. The first new sample lying one
    // part past 20 shows that the filling resumed from the sample kept by clear().
    EXPECT_NEAR(trace[1].reading_um - trace[0].reading_um,
                1 / std::ceil(1 / trace.sample_step_um()), 1e-12);

    // With nothing followed yet there is no position to keep, so clearing leaves the trace empty
    // and the reading at 0.
    DetectorTrace fresh(SHORTEST);
    fresh.clear();
    EXPECT_TRUE(fresh.empty());
    EXPECT_EQ(fresh.reading_um(), 0);
}

TEST(Detector, WritesItsDataAsABrazilianSpreadsheetReadsIt) {
    DetectorTrace trace(SHORTEST);
    // Starting at a half order of the only wavelength makes the first sample dark, which is why
    // the first row must end in 0,0000.
    trace.follow({589.0, 589.0, reading_at_order(589.0, 868.5, 0.5)});
    trace.follow({589.0, 589.0, 868.5});
    const std::string text = detector_text(trace, '\t', "\n");
    const std::string header = "Leitura do micrômetro (µm)\tBrilho no centro\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    std::vector<std::string> rows;
    for (std::size_t at = header.size(); at < text.size();) {
        const std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "every row ends its line";
        rows.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(rows.size(), trace.size());
    EXPECT_EQ(rows.back(),
              "868,500\t" + decimal_comma(expected::centre_brightness(589.0, 589.0, 868.5), 4));
    EXPECT_EQ(rows.front().substr(rows.front().find('\t')), "\t0,0000");

    // An empty trace still gives the heading line, with the separator and line ending the caller
    // chose.
    EXPECT_EQ(detector_text(DetectorTrace(SHORTEST), ';', "\r\n"),
              "Leitura do micrômetro (µm);Brilho no centro\r\n");
    struct Number {
        double value;
        int decimals;
        const char* written;
    };
    // A negative value that rounds to zero loses its sign, and -1.25, which is exact in binary, is
    // a tie that goes to the even digit, -1,2.
    for (const Number& n : {Number{0.94124, 4, "0,9412"}, Number{7000, 3, "7000,000"},
                            Number{-0.00001, 4, "0,0000"}, Number{-1.25, 1, "-1,2"}}) {
        EXPECT_EQ(decimal_comma(n.value, n.decimals), n.written);
    }
}

// Both ends move outwards to multiples of the tick: with a tick of 5, 7012.8 becomes 7015 while
// 6990 stays. A single reading has no width, yet must still get an axis of some length.
TEST(DetectorPlot, TakesRoundAxesThatHoldEveryReading) {
    struct Case {
        double lowest, highest;
        PlotAxis axis;
    };
    const Case cases[] = {
        {0, 0, {0, 1, 0.2}},      {0, 60.7, {0, 70, 10}},          {0, 7000, {0, 7000, 1000}},
        {1.2, 60.7, {0, 70, 10}}, {6990, 7012.8, {6990, 7015, 5}}, {-3, 3, {-3, 3, 1}},
    };
    for (const Case& c : cases) {
        const PlotAxis axis = reading_axis(c.lowest, c.highest);
        EXPECT_NEAR(axis.minimum, c.axis.minimum, 1e-9) << c.lowest << " to " << c.highest;
        EXPECT_NEAR(axis.maximum, c.axis.maximum, 1e-9) << c.lowest << " to " << c.highest;
        EXPECT_NEAR(axis.tick, c.axis.tick, 1e-12) << c.lowest << " to " << c.highest;
    }
    // The tick decides how many decimals are written, which also hides the rounding error left by
    // adding up ticks.
    EXPECT_EQ(tick_label(0.6000000000000001, 0.2), "0,6");
    EXPECT_EQ(tick_label(1250, 250), "1250");
    EXPECT_EQ(tick_label(0.05, 0.05), "0,05");
}

TEST(DetectorPlot, TellsReadersItsReadingsAndKeys) {
    // The leading space joins the keys to whichever sentence comes before them.
    const std::string keys =
        " Ctrl+C copia os dados; tecla L limpa o gráfico; Esc fecha o gráfico.";
    DetectorTrace trace(SHORTEST);
    EXPECT_EQ(trace_description(trace), "Nenhuma leitura." + keys);
    trace.follow({589.0, 589.0, 0});
    EXPECT_EQ(trace_description(trace), "Leitura 0,0 µm, 1 amostra." + keys);
    trace.follow({589.0, 589.0, 60.672});
    EXPECT_EQ(trace_description(trace),
              "Leituras de 0,0 a 60,7 µm, " + std::to_string(trace.size()) + " amostras." + keys);
    EXPECT_EQ(trace_copied(trace),
              "Dados copiados: " + std::to_string(trace.size()) + " amostras.");
    EXPECT_EQ(trace_summary(trace) + keys, trace_description(trace));
    EXPECT_EQ(trace_downloaded(trace), "Dados baixados: " + std::to_string(trace.size()) +
                                           " amostras, em brilho-no-centro.csv.");
}

// Fringes counted along the columns: a dark column after a bright one.
int fringes_drawn(const TraceColumns& columns) {
    int fringes = 0;
    bool bright = false;
    for (const PlotBand& band : columns.bands()) {
        // The bright test comes first, so a column that reaches both extremes counts as bright
        // only. The count therefore holds only where a fringe spans several columns.
        if (!band.empty() && band.high > 0.9F) {
            bright = true;
        } else if (!band.empty() && band.low < 0.1F && bright) {
            bright = false;
            ++fringes;
        }
    }
    return fringes;
}

TEST(DetectorPlot, ShowsEachFringeOfAShortTravelAndTheBeatOfASweep) {
    // Activity 1: 60.7 µm of motor on one line passes 40 fringes.
    DetectorTrace motor(SHORTEST);
    for (int step = 0; step * CONTROLS.motor.step <= 60.7; ++step) {
        motor.follow({589.0, 589.0, step * CONTROLS.motor.step});
    }
    TraceColumns short_travel(560);
    short_travel.update(motor);
    const double passed = centre_order(589.0, 0) - centre_order(589.0, motor.highest_reading());
    // The travel can begin and end partway through a fringe, so the count of bright-to-dark
    // changes may differ by one from the orders passed. Here the axis runs to 70 µm, so a column
    // is 0.125 µm and a fringe of 1.49 µm covers about 12 of them.
    EXPECT_NEAR(fringes_drawn(short_travel), passed, 1);
    EXPECT_EQ(std::floor(passed), 40);

    // The doublet over the whole scale: a column holds some eight
    // fringes, so it shows their band, full where the two systems agree
    // and narrowest where they cancel, as the beat's envelope
    // 1/2 |cos(pi (orderA - orderB))| says.
    const DetectorTrace sweep = swept(589.0, 589.6, 0, 7000);
    TraceColumns whole(560);
    whole.update(sweep);
    int waists = 0;
    for (int column = 0; column < whole.columns(); ++column) {
        // The axis of 0 to 7000 µm over 560 columns gives 12.5 µm to each.
        const double from = whole.axis().minimum + column * 12.5;
        const double envelope_from = centre_envelope(589.0, 589.6, from);
        const double envelope_to = centre_envelope(589.0, 589.6, from + 12.5);
        const PlotBand& band = whole.bands()[static_cast<std::size_t>(column)];
        ASSERT_FALSE(band.empty()) << column;
        // The envelope keeps its sign, so a change of sign between a column's edges means the two
        // systems cancel inside it.
        if (envelope_from * envelope_to < 0) {
            ++waists;
            EXPECT_LT(band.high - band.low, 0.05) << "a waist at " << from;
        }
        if (std::abs(envelope_from) > 0.9 && std::abs(envelope_to) > 0.9) {
            EXPECT_GT(band.high - band.low, 0.8) << "full fringes at " << from;
        }
    }
    // The waists lie about 1464 µm apart, the first near 868 µm, so the fifth is near 6724 and a
    // sixth would fall beyond the scale.
    EXPECT_EQ(waists, 5);
}

// The readings go forwards, backwards and nowhere, stretch the axis, and jump far enough to push
// everything earlier out of a trace of 5000: 12 to 700 alone needs over 7000 samples. After each
// one, the columns updated all along must equal exactly those built afresh from the same trace.
TEST(DetectorPlot, DrawsStepByStepWhatItWouldDrawAtOnce) {
    DetectorTrace trace(SHORTEST, 5000);
    TraceColumns step_by_step(300);
    const double readings[] = {0, 0.128, 3, 2.5, 40, 12, 12, 700, 699.9, 6000, 6000.128};
    for (const double reading : readings) {
        trace.follow({589.0, 520.0, reading});
        step_by_step.update(trace);
        TraceColumns at_once(300);
        at_once.update(trace);
        ASSERT_EQ(step_by_step.axis().minimum, at_once.axis().minimum) << reading;
        ASSERT_EQ(step_by_step.axis().maximum, at_once.axis().maximum) << reading;
        for (std::size_t c = 0; c < at_once.bands().size(); ++c) {
            ASSERT_EQ(step_by_step.bands()[c].low, at_once.bands()[c].low) << reading << " " << c;
            ASSERT_EQ(step_by_step.bands()[c].high, at_once.bands()[c].high) << reading << " " << c;
        }
    }
    // update() returns whether the drawing changed, so a second call on an unchanged trace gives
    // false. Clearing must be noticed even though the trace shrinks, and the columns drawn earlier
    // must be emptied.
    EXPECT_FALSE(step_by_step.update(trace)) << "nothing new, nothing to draw";
    trace.clear();
    EXPECT_TRUE(step_by_step.update(trace));
    int drawn = 0;
    for (const PlotBand& band : step_by_step.bands()) {
        drawn += band.empty() ? 0 : 1;
    }
    EXPECT_EQ(drawn, 1) << "after clearing, only where the micrometer stands";
}

} // namespace
