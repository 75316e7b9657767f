// The window's controls, their callbacks and the motor, driven in-process
// through the toolkit's own calls and event loop; no display is opened.

#include "Fl_FastImage.h"
#include "controls.h"
#include "expected_fringes.h"
#include "main_window.h"
#include "motor.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Value_Slider.H>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int SIDE = CONTROLS.image_side;

std::vector<std::uint8_t> displayed_pixels() {
    return {fringe_view->pixels, fringe_view->pixels + SIDE * SIDE * 4};
}

std::vector<std::uint8_t> expected_pixels() {
    return expected::fringe_image(wavelength_a_slider->value(), wavelength_b_slider->value(),
                                  micrometer_slider->value(), SIDE, SIDE);
}

// Runs the event loop until `condition` holds; false after a generous time-out.
bool run_until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        Fl::wait(0.02);
    }
    return true;
}

// A completed switch of the Motor toggle, as the toolkit reports it.
void switch_motor(bool on) {
    motor_button->value(on ? 1 : 0);
    motor_button->do_callback();
}

bool motor_pending() { return Fl::has_timeout(motor_tick, nullptr) != 0; }

class MainWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (window == nullptr) {
            window = build_main_window();
            // As built, before any test moves them.
            initial_values = {wavelength_a_slider->value(), wavelength_b_slider->value(),
                              micrometer_slider->value(), double(motor_button->value())};
        }
    }

    void SetUp() override {
        Fl::remove_timeout(motor_tick, nullptr);
        motor_button->value(0);
        wavelength_a_slider->value(CONTROLS.wavelength_a.initial);
        wavelength_b_slider->value(CONTROLS.wavelength_b.initial);
        micrometer_slider->value(CONTROLS.micrometer.initial);
        std::memset(fringe_view->pixels, 0xAB, SIDE * SIDE * 4);
    }

    void TearDown() override { Fl::remove_timeout(motor_tick, nullptr); }

    static Fl_Double_Window* window;
    static std::vector<double> initial_values;
};

Fl_Double_Window* MainWindow::window = nullptr;
std::vector<double> MainWindow::initial_values;

TEST_F(MainWindow, HasItsFixedLayoutAndControls) {
    EXPECT_EQ(window->w(), 485);
    EXPECT_EQ(window->h(), 355);
    EXPECT_STREQ(window->label(), CONTROLS.title);
    EXPECT_EQ(window->resizable(), nullptr);
    ASSERT_EQ(window->children(), 6);

    // Each slider as the table of controls has it.
    const struct {
        Fl_Value_Slider* slider;
        int x, y, w;
        const SliderControl& control;
        Fl_Callback* callback;
    } sliders[] = {
        {wavelength_a_slider, 8, 18, 470, CONTROLS.wavelength_a, wavelength_a_cb},
        {wavelength_b_slider, 8, 57, 470, CONTROLS.wavelength_b, wavelength_b_cb},
        {micrometer_slider, 8, 99, 420, CONTROLS.micrometer, micrometer_cb},
    };
    for (int i = 0; i < 3; ++i) {
        const auto& s = sliders[i];
        SCOPED_TRACE(s.control.label);
        EXPECT_EQ(window->child(i), s.slider);
        EXPECT_EQ(std::vector({s.slider->x(), s.slider->y(), s.slider->w(), s.slider->h()}),
                  std::vector({s.x, s.y, s.w, 21}));
        EXPECT_STREQ(s.slider->label(), s.control.label);
        EXPECT_EQ(s.slider->minimum(), s.control.minimum);
        EXPECT_EQ(s.slider->maximum(), s.control.maximum);
        EXPECT_EQ(s.slider->step(), s.control.step);
        EXPECT_EQ(s.slider->callback(), s.callback);
        EXPECT_EQ(s.slider->when(), FL_WHEN_CHANGED);
        EXPECT_EQ(s.slider->type(), FL_HOR_NICE_SLIDER);
        EXPECT_EQ(s.slider->box(), FL_PLASTIC_THIN_UP_BOX);
        EXPECT_EQ(s.slider->align(), FL_ALIGN_TOP_LEFT);
        EXPECT_EQ(s.slider->labelsize(), 11);
        EXPECT_EQ(s.slider->textsize(), 9);
    }

    // The table's start values, the motor off.
    EXPECT_EQ(initial_values,
              std::vector<double>({CONTROLS.wavelength_a.initial, CONTROLS.wavelength_b.initial,
                                   CONTROLS.micrometer.initial, 0}));

    EXPECT_EQ(window->child(3), motor_button);
    EXPECT_STREQ(motor_button->label(), CONTROLS.motor.label);
    EXPECT_EQ(motor_button->type(), FL_TOGGLE_BUTTON);
    EXPECT_EQ(motor_button->when(), FL_WHEN_RELEASE);
    EXPECT_EQ(motor_button->callback(), motor_cb);
    EXPECT_EQ(
        std::vector({motor_button->x(), motor_button->y(), motor_button->w(), motor_button->h()}),
        std::vector({433, 100, 45, 20}));

    const Fl_Widget* frame = window->child(4);
    EXPECT_EQ(frame->box(), FL_ENGRAVED_BOX);
    EXPECT_EQ(frame->color(), 0u);
    EXPECT_EQ(std::vector({frame->x(), frame->y(), frame->w(), frame->h()}),
              std::vector({140, 139, SIDE + 4, SIDE + 4}));

    EXPECT_EQ(window->child(5), fringe_view);
    EXPECT_EQ(std::vector({fringe_view->x(), fringe_view->y(), fringe_view->w(), fringe_view->h()}),
              std::vector({142, 141, SIDE, SIDE}));
}

TEST_F(MainWindow, InitialSettingsAreTheTablesStartValues) {
    update_fringes();
    EXPECT_EQ(displayed_pixels(),
              expected::fringe_image(CONTROLS.wavelength_a.initial, CONTROLS.wavelength_b.initial,
                                     CONTROLS.micrometer.initial, SIDE, SIDE));
}

TEST_F(MainWindow, EverySliderCallbackRedrawsTheImage) {
    const struct {
        Fl_Value_Slider* slider;
        double value;
    } changes[] = {{wavelength_a_slider, 380},
                   {wavelength_b_slider, 780.0},
                   {micrometer_slider, 7000},
                   {wavelength_a_slider, 512.3},
                   {micrometer_slider, 0.1}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.slider->label());
        std::memset(fringe_view->pixels, 0xAB, SIDE * SIDE * 4);
        change.slider->value(change.value);
        change.slider->do_callback();
        EXPECT_EQ(displayed_pixels(), expected_pixels());
    }
}

TEST_F(MainWindow, MotorTicksAddExactStepsWithoutRoundingOrClamping) {
    motor_button->value(1);
    for (int tick = 1; tick <= 10; ++tick) {
        motor_tick(nullptr);
        EXPECT_EQ(micrometer_slider->value(), expected::reading_after_steps(0, tick));
    }
    EXPECT_NEAR(micrometer_slider->value(), 10 * MOTOR_STEP, 1e-12);
    EXPECT_EQ(displayed_pixels(), expected_pixels());

    micrometer_slider->value(6999.9);
    motor_tick(nullptr);
    EXPECT_EQ(micrometer_slider->value(), 6999.9 + MOTOR_STEP);
    EXPECT_EQ(displayed_pixels(), expected_pixels());
}

// Every chain of ticks takes one more step after the motor is switched off,
// so the steps taken after the switch count the chains that were running.
double steps_after_switching_off() {
    switch_motor(false);
    const double at_off = micrometer_slider->value();
    EXPECT_TRUE(run_until([] { return !motor_pending(); }));
    return (micrometer_slider->value() - at_off) / MOTOR_STEP;
}

TEST_F(MainWindow, MotorTakesOneMoreStepAfterItIsSwitchedOff) {
    switch_motor(true);
    ASSERT_TRUE(run_until([] { return micrometer_slider->value() >= 2 * MOTOR_STEP; }));
    EXPECT_NEAR(steps_after_switching_off(), 1, 1e-9);
    EXPECT_EQ(displayed_pixels(), expected_pixels());

    // Stopped for good.
    const double stopped_at = micrometer_slider->value();
    Fl::wait(3 * MOTOR_PERIOD);
    EXPECT_EQ(micrometer_slider->value(), stopped_at);
}

TEST_F(MainWindow, QuickOffAndOnKeepsASingleChainOfTicks) {
    switch_motor(true);
    switch_motor(false);
    switch_motor(true);
    for (int burst = 0; burst < 3; ++burst) {
        const double before = micrometer_slider->value();
        ASSERT_TRUE(run_until([&] { return micrometer_slider->value() > before; }));
        switch_motor(false);
        switch_motor(true);
    }
    EXPECT_NEAR(steps_after_switching_off(), 1, 1e-9);
}

TEST_F(MainWindow, MotorStepsOnFromWhereverTheSliderWasMoved) {
    switch_motor(true);
    ASSERT_TRUE(run_until([] { return micrometer_slider->value() > 0; }));
    micrometer_slider->value(100);
    micrometer_slider->do_callback();
    ASSERT_TRUE(run_until([] { return micrometer_slider->value() != 100; }));
    EXPECT_EQ(micrometer_slider->value(), 100 + MOTOR_STEP);
}

// Resident and peak resident memory of this process, in KiB.
long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

TEST_F(MainWindow, AMillionMotorTicksKeepTheExactSumAndFlatMemory) {
    // Every tick renders; a 2 x 2 stand-in display keeps a million of them
    // quick. Each tick is dispatched as the toolkit does it: the pending
    // timeout is taken off the queue, then its handler runs and re-arms.
    Fl_FastImage* const real_view = fringe_view;
    Fl_FastImage small_view(0, 0, 2, 2);
    fringe_view = &small_view;
    motor_button->value(1);
    constexpr int TICKS = 1'000'000;
    double sum = 0;
    long resident_after_warm_up = 0;
    for (int tick = 1; tick <= TICKS; ++tick) {
        Fl::remove_timeout(motor_tick, nullptr);
        motor_tick(nullptr);
        sum += MOTOR_STEP;
        if (tick == TICKS / 100) {
            resident_after_warm_up = status_kib("VmRSS");
        }
    }
    const long resident_at_end = status_kib("VmRSS");
    const std::vector<std::uint8_t> small_pixels(small_view.pixels, small_view.pixels + 16);
    fringe_view = real_view;

    EXPECT_EQ(micrometer_slider->value(), sum);
    EXPECT_NEAR(micrometer_slider->value(), 1e6 * MOTOR_STEP, 1e-3);
    EXPECT_EQ(small_pixels,
              expected::fringe_image(CONTROLS.wavelength_a.initial, CONTROLS.wavelength_b.initial,
                                     micrometer_slider->value(), 2, 2));
    update_fringes();
    EXPECT_EQ(displayed_pixels(), expected_pixels());
    if (resident_after_warm_up < 0 || resident_at_end < 0) {
        GTEST_SKIP() << "/proc/self/status cannot be read: the sum and the images were checked, "
                        "the memory was not measured";
    }
    EXPECT_LE(resident_at_end - resident_after_warm_up, 512) << "KiB grown over the run";
    RecordProperty("resident_kib_after_warm_up", static_cast<int>(resident_after_warm_up));
    RecordProperty("resident_kib_at_end", static_cast<int>(resident_at_end));
    RecordProperty("peak_resident_kib", static_cast<int>(status_kib("VmHWM")));
    std::printf("resident memory: %ld KiB after %d ticks, %ld KiB after %d; peak %ld KiB\n",
                resident_after_warm_up, TICKS / 100, resident_at_end, TICKS, status_kib("VmHWM"));
}

TEST_F(MainWindow, FringesStayRightWhereTheMirrorTermCrossesZero) {
    // d = 0 at a reading of 0.2 m / |gain|, about 1,011,712: a motor running
    // for some 90 days. The motor steps across it and far beyond.
    const double zero_path = 0.2 / 1.9768451700374246e-7;
    motor_button->value(1);
    for (const double start : {zero_path - 5 * MOTOR_STEP, 1e9}) {
        micrometer_slider->value(start);
        for (int tick = 1; tick <= 10; ++tick) {
            Fl::remove_timeout(motor_tick, nullptr);
            motor_tick(nullptr);
            ASSERT_EQ(displayed_pixels(), expected_pixels()) << "at " << micrometer_slider->value();
        }
    }
}

// Sizes whose buffer cannot exist: empty, negative, or too large to allocate.
TEST(FastImage, BufferIsNullWhenItCannotBeAllocated) {
    const std::pair<int, int> sizes[] = {{0, 0}, {-1, 5}, {5, -1}, {1 << 30, 1 << 30}};
    for (const auto& [w, h] : sizes) {
        const Fl_FastImage image(0, 0, w, h);
        EXPECT_EQ(image.pixels, nullptr) << w << " x " << h;
        EXPECT_EQ(std::pair(image.buffer_width(), image.buffer_height()), std::pair(0, 0));
    }
    const Fl_FastImage image(0, 0, 3, 2);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(std::pair(image.buffer_width(), image.buffer_height()), std::pair(3, 2));
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels, image.pixels + 24),
              std::vector<std::uint8_t>(24, 0));
}

// A display whose buffer could not be allocated, though the widget has a
// size: the renderer must write nothing, and still ask for a redraw.
TEST_F(MainWindow, RendererWritesNothingWithoutABuffer) {
    Fl_FastImage* const real_view = fringe_view;
    for (const int side : {0, 1 << 30}) {
        Fl_FastImage view(142, 141, side, side);
        ASSERT_EQ(view.pixels, nullptr);
        view.clear_damage();
        fringe_view = &view;
        update_fringes();
        fringe_view = real_view;
        EXPECT_NE(view.damage(), 0) << side;
    }
}

// The buffer keeps its size when the widget is resized, and the renderer
// fills exactly the buffer: never past it, never a part of it.
TEST_F(MainWindow, RendererFillsTheBufferAtItsOwnSizeAfterAResize) {
    const std::pair<int, int> sizes[] = {{300, 300}, {50, 20}, {200, 201}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        fringe_view->resize(142, 141, w, h);
        std::memset(fringe_view->pixels, 0xAB, SIDE * SIDE * 4);
        update_fringes();
        EXPECT_EQ(displayed_pixels(), expected_pixels());
    }
    fringe_view->resize(142, 141, SIDE, SIDE);
}

} // namespace
