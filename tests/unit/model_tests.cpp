#include "controls.h"
#include "expected_fringes.h"
#include "fringe_model.h"
#include "wavelength_colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

// Counts every allocation in this test program, for the renderer's promise
// to allocate nothing per frame. Every plain, array and nothrow form is
// replaced, all on malloc and free: a sanitizer's own allocator takes any
// form left out (the test framework's nothrow new, say), and its memory then
// meets this free().
namespace {
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    ++allocations;
    return std::malloc(size != 0 ? size : 1);
}
void* operator new(std::size_t size) {
    if (void* block = operator new(size, std::nothrow)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// GCC sees free() meet memory from operator new once it inlines the pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

std::vector<std::uint8_t> render_reference(const FringeSettings& settings, int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * BYTES_PER_PIXEL,
                                     0xAB);
    render_fringes_reference(settings, pixels.data(), width, height);
    return pixels;
}

std::vector<std::uint8_t> render_fast(const FringeSettings& settings, int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * BYTES_PER_PIXEL,
                                     0xAB);
    FringeRenderer renderer(width, height);
    renderer.render(settings, pixels.data());
    return pixels;
}

TEST(SpectralColour, MatchesBandsFallOffAndOutOfRange) {
    // Expected components; "about" values to 0.01.
    const struct {
        double nm, red, green, blue;
    } cases[] = {
        {380, 97.33, 0, 97.33}, // violet end, intensity factor 0.3
        {440, 0, 0, 255},       // shared bound of the first two bands
        {490, 0, 255, 255},     // cyan
        {510, 0, 255, 0},       // green
        {580, 255, 255, 0},     // yellow
        {589, 255, 226.34, 0},  // sodium
        {645, 255, 0, 0},       // start of pure red
        {700, 255, 0, 0},       // red fall-off starts, factor still 1
        {780, 97.33, 0, 0},     // red end, factor 0.3
        {379.9, 0, 0, 0},       // just outside the range
        {780.1, 0, 0, 0},       {0, 0, 0, 0}, {-INF, 0, 0, 0}, {INF, 0, 0, 0}, {NaN, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nm);
        double red = -1;
        double green = -1;
        double blue = -1;
        wavelength_to_rgb(c.nm, red, green, blue);
        EXPECT_NEAR(red, c.red, 0.01);
        EXPECT_NEAR(green, c.green, 0.01);
        EXPECT_NEAR(blue, c.blue, 0.01);
    }
}

TEST(SpectralColour, IsContinuousAcrossBandEdgesAndFallOffEnds) {
    for (const double edge : {420.0, 440.0, 490.0, 510.0, 580.0, 645.0, 700.0}) {
        SCOPED_TRACE(edge);
        double below[3];
        double above[3];
        wavelength_to_rgb(edge - 1e-9, below[0], below[1], below[2]);
        wavelength_to_rgb(edge + 1e-9, above[0], above[1], above[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(below[i], above[i], 1e-4);
        }
    }
}

TEST(FringeRenderer, MatchesTheIndependentFormula) {
    const FringeSettings cases[] = {
        {589.0, 589.6, 0}, {380, 780, 7000},    {450.3, 650.7, 1234.5},
        {589.0, 589.0, 0}, {500.1, 499.9, 0.1}, {700, 420, 7000.128},
    };
    for (const FringeSettings& s : cases) {
        SCOPED_TRACE(::testing::Message() << s.wavelength_a_nm << " / " << s.wavelength_b_nm
                                          << " nm at " << s.micrometer_reading);
        const auto expected = expected::fringe_image(s.wavelength_a_nm, s.wavelength_b_nm,
                                                     s.micrometer_reading, 200, 200);
        EXPECT_EQ(render_reference(s, 200, 200), expected);
        EXPECT_EQ(render_fast(s, 200, 200), expected);
    }
}

TEST(FringeRenderer, OneWavelengthGivesBlackAndNearlyFullColourRings) {
    const auto pixels = render_fast({589, 589, 0}, 200, 200);
    unsigned darkest = 255 * 3;
    std::array<std::uint8_t, 3> brightest{};
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        darkest = std::min(darkest, unsigned{pixels[i]} + pixels[i + 1] + pixels[i + 2]);
        if (pixels[i] + pixels[i + 1] > brightest[0] + brightest[1]) {
            brightest = {pixels[i], pixels[i + 1], pixels[i + 2]};
        }
        ASSERT_EQ(pixels[i + 3], 0) << "at byte " << i;
    }
    EXPECT_EQ(darkest, 0u);
    // No sampled pixel has a cosine of exactly 1, so 255 truncates to 254.
    EXPECT_EQ(brightest, (std::array<std::uint8_t, 3>{254, 226, 0}));
}

TEST(FringeRenderer, EmptySizesWriteNothing) {
    std::vector<std::uint8_t> pixels(16, 0xAB);
    for (const auto& size : {std::pair{0, 0}, {0, 4}, {4, 0}, {-3, 2}, {2, -3}}) {
        render_fringes_reference({589, 589.6, 0}, pixels.data(), size.first, size.second);
        FringeRenderer(size.first, size.second).render({589, 589.6, 0}, pixels.data());
    }
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(16, 0xAB));
}

TEST(FringeRenderer, SettingsOutsideThePhysicsGiveBlackNotGarbage) {
    const FringeSettings cases[] = {
        {NaN, NaN, 0}, {0, 0, 0}, {589, 589.6, INF}, {589, 589.6, NaN}, {-INF, INF, 1e300}};
    const std::vector<std::uint8_t> black(8 * 6 * BYTES_PER_PIXEL, 0);
    for (const FringeSettings& s : cases) {
        SCOPED_TRACE(::testing::Message() << s.wavelength_a_nm << " / " << s.wavelength_b_nm
                                          << " nm at " << s.micrometer_reading);
        EXPECT_EQ(render_reference(s, 8, 6), black);
        EXPECT_EQ(render_fast(s, 8, 6), black);
    }
}

// The fast renderer against the reference loop over a wide random table of
// settings and sizes: every byte must agree.
TEST(FringeRenderer, FastPathIsBitIdenticalToReference) {
    std::mt19937_64 random(20261216);
    auto wavelength = [&] { return std::uniform_int_distribution<int>(3800, 7800)(random) / 10.0; };
    std::vector<double> readings;
    for (int i = 0; i < 12; ++i) {
        readings.push_back(std::uniform_int_distribution<int>(0, 70000)(random) / 10.0);
        readings.push_back(std::uniform_real_distribution<double>(7000, 3e6)(random));
        // Reached by the motor: many steps of 0.128 from a slider value.
        readings.push_back(expected::reading_after_steps(
            std::uniform_int_distribution<int>(0, 70000)(random) / 10.0,
            std::uniform_int_distribution<int>(1, 20000)(random)));
    }
    // Where the path term crosses zero, and beyond.
    const double zero_path = expected::PATH_AT_ZERO_M / expected::PATH_M_PER_UM;
    readings.insert(readings.end(),
                    {0, 7000, zero_path, std::nextafter(zero_path, 0), 2 * zero_path});

    const std::pair<int, int> sizes[] = {{200, 200}, {1, 1},  {2, 2},  {3, 5},    {201, 199},
                                         {64, 300},  {17, 1}, {1, 40}, {400, 400}};
    for (const auto& [width, height] : sizes) {
        FringeRenderer renderer(width, height);
        ASSERT_TRUE(renderer.uses_distance_table());
        std::vector<std::uint8_t> fast(static_cast<std::size_t>(width) * height * BYTES_PER_PIXEL);
        for (const double reading : readings) {
            const FringeSettings s{wavelength(), wavelength(), reading};
            renderer.render(s, fast.data());
            ASSERT_EQ(fast, render_reference(s, width, height))
                << width << " x " << height << ", " << s.wavelength_a_nm << " / "
                << s.wavelength_b_nm << " nm at " << s.micrometer_reading;
        }
    }
}

TEST(FringeRenderer, DrawsAFrameWithoutAllocating) {
    FringeRenderer renderer(200, 200);
    std::vector<std::uint8_t> pixels(200 * 200 * BYTES_PER_PIXEL);
    const long before = allocations;
    renderer.render({589.0, 589.6, 1234.5}, pixels.data());
    renderer.render({420.0, 780.0, 7000.1}, pixels.data());
    EXPECT_EQ(allocations - before, 0);
}

TEST(FringeRenderer, GroupsPixelsByDistanceAndFallsBackWhenTooWide) {
    EXPECT_EQ(FringeRenderer(200, 200).ring_count(), 3737u);

    // Too wide for exact integer distances: drawn by the reference loop.
    const FringeRenderer wide(40000, 1);
    EXPECT_FALSE(wide.uses_distance_table());
    const FringeSettings s{589, 589.6, 3.3};
    EXPECT_EQ(render_fast(s, 40000, 1), render_reference(s, 40000, 1));
}

// Intensity level of the red channel at the centre of the pattern, from a
// 2 x 2 image whose pixel (1, 1) lies on the optical axis.
int centre_level(double nm_a, double nm_b, double reading) {
    std::uint8_t pixels[16];
    render_fringes_reference({nm_a, nm_b, reading}, pixels, 2, 2);
    return pixels[12] + pixels[13] + pixels[14];
}

double micrometer_units_for_path(double metres) { return metres / expected::PATH_M_PER_UM; }

TEST(FringePhysics, HalfAWavelengthOfMirrorTravelIsOneFringe) {
    for (const double nm : {420.0, 589.0, 650.0, 700.0}) {
        const double period = micrometer_units_for_path(nm * 1e-9 / 2);
        for (const double start : {0.0, 0.3, 1234.5, 6999.0}) {
            SCOPED_TRACE(::testing::Message() << nm << " nm from " << start);
            const int level = centre_level(nm, nm, start);
            EXPECT_NEAR(centre_level(nm, nm, start + period), level, 2);
            EXPECT_NEAR(centre_level(nm, nm, start + 3 * period), level, 2);
            // Half a fringe later the centre is the complement, bright for
            // dark: the two levels add up to the full colour.
            double r = 0;
            double g = 0;
            double b = 0;
            wavelength_to_rgb(nm, r, g, b);
            const double colour_sum = std::trunc(r) + std::trunc(g) + std::trunc(b);
            EXPECT_NEAR(centre_level(nm, nm, start + period / 2) + level, colour_sum, 4);
        }
    }
}

// Fringe visibility at the centre over one fringe of mirror travel starting
// at `reading`: (max - min) / (max + min) of the centre's brightness.
double centre_visibility(double reading) {
    const double fringe = micrometer_units_for_path(589.3e-9 / 2);
    int low = 1 << 30;
    int high = 0;
    for (int i = 0; i < 24; ++i) {
        const int level = centre_level(589.0, 589.6, reading + fringe * i / 24);
        low = std::min(low, level);
        high = std::max(high, level);
    }
    return double(high - low) / double(high + low);
}

TEST(FringePhysics, SodiumDoubletBeatsEveryLambdaSquaredOverTwoDeltaLambda) {
    // The two fringe systems drift in and out of step: the centre's visibility
    // falls to a minimum and rises again every lambda^2 / (2 delta lambda) of
    // mirror travel, about 1464 units of reading.
    const double beat = micrometer_units_for_path(589.0e-9 * 589.6e-9 / (2 * 0.6e-9));
    EXPECT_NEAR(beat, 1464, 1);

    // The reading of the lowest visibility in each dip below 0.3.
    std::vector<double> minima;
    bool in_dip = false;
    double lowest = 0;
    for (double reading = 0; reading < 3100; reading += 5) {
        const double visibility = centre_visibility(reading);
        if (visibility >= 0.3) {
            in_dip = false;
        } else if (!in_dip) {
            minima.push_back(reading);
            lowest = visibility;
            in_dip = true;
        } else if (visibility < lowest) {
            minima.back() = reading;
            lowest = visibility;
        }
    }
    EXPECT_LT(centre_visibility(minima.at(0)), 0.1);
    ASSERT_EQ(minima.size(), 2u);
    EXPECT_NEAR(minima[1] - minima[0], beat, 15);
    // In step half a beat away from a minimum.
    EXPECT_GT(centre_visibility(minima[0] + beat / 2), 0.9);
}

// What the program promises its users on every edition, the window and the
// page alike: the texts they read, the ranges, steps and start values of the
// sliders, the motor's step and period, and the image's size. Everything
// else reads the table of controls; this holds the table to these values.
TEST(TableOfControls, HoldsWhatTheProgramPublishes) {
    EXPECT_STREQ(CONTROLS.title, "Interferômetro de Michelson");
    EXPECT_STREQ(CONTROLS.short_title, "Michelson");
    // In the window's order, top to bottom.
    const struct {
        const char* id;
        const char* address_key;
        const char* label;
        double minimum, maximum, step, initial;
    } sliders[] = {
        {"wavelength-a", "a", "Comprimento de onda A (nm)", 380, 780, 0.1, 589.0},
        {"wavelength-b", "b", "Comprimento de onda B (nm)", 380, 780, 0.1, 589.6},
        {"micrometer", "m", "Leitura do micrômetro (µm)", 0, 7000, 0.1, 0},
    };
    ASSERT_EQ(CONTROLS.sliders().size(), std::size(sliders));
    for (std::size_t i = 0; i < std::size(sliders); ++i) {
        const auto& s = sliders[i];
        const SliderControl& control = *CONTROLS.sliders()[i];
        SCOPED_TRACE(s.label);
        EXPECT_STREQ(control.id, s.id);
        EXPECT_STREQ(control.address_key, s.address_key);
        EXPECT_STREQ(control.label, s.label);
        EXPECT_EQ(std::vector({control.minimum, control.maximum, control.step, control.initial}),
                  std::vector({s.minimum, s.maximum, s.step, s.initial}));
    }
    EXPECT_EQ(CONTROLS.sliders()[0], &CONTROLS.wavelength_a);
    EXPECT_EQ(CONTROLS.sliders()[2], &CONTROLS.micrometer);
    EXPECT_STREQ(CONTROLS.motor.label, "Motor");
    EXPECT_EQ(CONTROLS.motor.step, 0.128);
    EXPECT_EQ(CONTROLS.motor.period_seconds, 0.1);
    EXPECT_EQ(CONTROLS.image_side, 200);
    EXPECT_STREQ(CONTROLS.image_name, "Franjas de interferência das duas fontes");
    // What readers call a press of the Motor, and how often they are told.
    EXPECT_EQ(std::vector<std::string>(
                  {CONTROLS.motor.click, CONTROLS.motor.switch_on, CONTROLS.motor.switch_off}),
              std::vector<std::string>({"clicar", "Ligar", "Desligar"}));
    EXPECT_EQ(CONTROLS.readers.motor_value_interval_seconds, 1.0);
    EXPECT_EQ(CONTROLS.readers.image_settle_seconds, 0.5);
    EXPECT_EQ(CONTROLS.keys.page_steps, 10);
    EXPECT_STREQ(CONTROLS.keys.not_a_number, "Não é um número.");
    EXPECT_EQ(CONTROLS.motor.key, 'm');
    EXPECT_EQ(std::vector<std::string>(
                  {CONTROLS.motor.told_on, CONTROLS.motor.told_off, CONTROLS.motor.final_reading}),
              std::vector<std::string>({"Motor ligado.", "Motor desligado.", "Leitura final"}));
    EXPECT_EQ(CONTROLS.listening.start_limit_seconds, 0.5);
    EXPECT_EQ(hidden_knob(CONTROLS.wavelength_a), 580.0);
    EXPECT_STREQ(CONTROLS.mystery.shown, "?");
    EXPECT_STREQ(CONTROLS.mystery.spoken, "valor oculto");
    EXPECT_STREQ(CONTROLS.page.step_down, "Diminuir");
    EXPECT_STREQ(CONTROLS.page.step_up, "Aumentar");
    const DetectorTable& detector = CONTROLS.detector;
    EXPECT_EQ(
        std::vector<std::string>({detector.title, detector.open.name, detector.open.does,
                                  detector.copy, detector.download, detector.clear, detector.copied,
                                  detector.downloaded, detector.cleared, detector.closed,
                                  detector.file_name}),
        std::vector<std::string>({"Brilho no centro", "Brilho no centro",
                                  "abre e fecha o gráfico do brilho no centro", "Copiar dados",
                                  "Baixar dados", "Limpar", "Dados copiados", "Dados baixados",
                                  "Gráfico limpo.", "Gráfico fechado.", "brilho-no-centro.csv"}));
    EXPECT_EQ(std::string({detector.open.key, detector.clear_key}), "gl");
    EXPECT_EQ(std::string(CONTROLS.page.no_script).rfind("Esta simulação precisa de JavaScript", 0),
              0U);
}

TEST(FringePhysics, TheMotorTurnsTheMicrometerBy1Point28MicrometresASecond) {
    // Ten steps, each its own addition as the motor makes them, in ten
    // periods: one second of the clock.
    double reading = 0;
    for (int step = 0; step < 10; ++step) {
        reading += CONTROLS.motor.step;
    }
    EXPECT_NEAR(reading, 1.28, 1e-12);
    EXPECT_NEAR(10 * CONTROLS.motor.period_seconds, 1.0, 1e-12);
    // A step moves the mirror by about 25 nm, which turns the phase of
    // 589 nm light at the centre by about 0.54 rad: a little under a tenth
    // of a fringe, so that the fringes are seen to drift, not to jump.
    const double path_change = -MICROMETER_GAIN * CONTROLS.motor.step;
    EXPECT_NEAR(path_change, 2.53e-8, 0.005e-8);
    const double phase_change = path_change * PHASE_SCALE / 589.0;
    EXPECT_NEAR(phase_change, 0.54, 0.005);
    EXPECT_LT(phase_change, 2 * std::acos(-1.0) / 10);
}

} // namespace
