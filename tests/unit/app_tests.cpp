// The window's controls, their callbacks and the motor, driven in-process
// through the toolkit's own calls and event loop; no display is opened.

#include "main_window_fixture.h"
#include "mirror_path.h"
#include "window_layout.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace in_process;

// The window is built from the table of controls and the layout; how it
// looks is compared pixel for pixel by the window tests.
TEST_F(MainWindow, IsBuiltFromTheTableOfControlsAndTheLayout) {
    const auto geometry = [](const Fl_Widget* widget) {
        return std::vector({widget->x(), widget->y(), widget->w(), widget->h()});
    };
    const auto box = [](const LayoutBox& b) { return std::vector({b.x, b.y, b.w, b.h}); };
    EXPECT_EQ(std::vector({window->w(), window->h()}), std::vector({LAYOUT.width, LAYOUT.height}));
    EXPECT_STREQ(window->label(), CONTROLS.title);
    EXPECT_EQ(window->resizable(), nullptr);
    ASSERT_EQ(window->children(), 6);

    // Each slider has a callback of its own, without user data.
    const struct {
        Fl_Value_Slider* slider;
        const LayoutBox& box;
        const SliderControl& control;
        Fl_Callback* callback;
    } sliders[] = {
        {wavelength_a_slider, LAYOUT.wavelength_a, CONTROLS.wavelength_a, wavelength_a_cb},
        {wavelength_b_slider, LAYOUT.wavelength_b, CONTROLS.wavelength_b, wavelength_b_cb},
        {micrometer_slider, LAYOUT.micrometer, CONTROLS.micrometer, micrometer_cb},
    };
    for (const auto& s : sliders) {
        SCOPED_TRACE(s.control.label);
        const auto place = static_cast<int>(place_of(s.control));
        EXPECT_EQ(window->child(place), s.slider) << "in the table's order";
        EXPECT_EQ(slider_widgets[place], s.slider);
        EXPECT_EQ(geometry(s.slider), box(s.box));
        EXPECT_STREQ(s.slider->label(), s.control.label);
        EXPECT_EQ(std::vector({s.slider->minimum(), s.slider->maximum(), s.slider->step()}),
                  std::vector({s.control.minimum, s.control.maximum, s.control.step}));
        EXPECT_EQ(s.slider->callback(), s.callback);
        EXPECT_EQ(s.slider->user_data(), nullptr);
        // Every change of value by mouse or key calls back, and only then.
        EXPECT_EQ(s.slider->when(), FL_WHEN_CHANGED);
    }
    EXPECT_EQ(initial_values,
              std::vector<double>({CONTROLS.wavelength_a.initial, CONTROLS.wavelength_b.initial,
                                   CONTROLS.micrometer.initial, 0}));

    // After the sliders, the Motor, the display's frame and the display.
    const int motor_place = static_cast<int>(CONTROLS.sliders().size());
    EXPECT_EQ(window->child(motor_place), motor_button);
    EXPECT_EQ(geometry(motor_button), box(LAYOUT.motor));
    EXPECT_STREQ(motor_button->label(), CONTROLS.motor.label);
    EXPECT_EQ(motor_button->type(), FL_TOGGLE_BUTTON);
    // A completed switch calls back: a release over the button, or Space.
    EXPECT_EQ(motor_button->when(), FL_WHEN_RELEASE);
    EXPECT_EQ(motor_button->callback(), motor_cb);

    const LayoutBox& shown = LAYOUT.display;
    const int border = LAYOUT.frame_border;
    EXPECT_EQ(
        geometry(window->child(motor_place + 1)),
        box({shown.x - border, shown.y - border, shown.w + 2 * border, shown.h + 2 * border}));
    EXPECT_EQ(window->child(motor_place + 2), fringe_view);
    EXPECT_EQ(geometry(fringe_view), box(shown));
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

// The teacher's mystery wavelength is drawn for source A while its slider
// shows "?" with its knob at mid-track and takes no changes; the slider
// shows its value again when the mystery ends.
TEST_F(MainWindow, AMysteryWavelengthIsDrawnWhileSliderAHidesIt) {
    {
        MysterySource mystery(wavelength_a_slider, 632.8);
        mystery_source = &mystery;
        micrometer_slider->value(12.3);
        update_fringes();
        EXPECT_EQ(displayed_pixels(),
                  expected::fringe_image(632.8, CONTROLS.wavelength_b.initial, 12.3, SIDE, SIDE));
        EXPECT_EQ(value_box(wavelength_a_slider), CONTROLS.mystery.shown);
        EXPECT_EQ(wavelength_a_slider->value(),
                  (CONTROLS.wavelength_a.minimum + CONTROLS.wavelength_a.maximum) / 2);
        EXPECT_EQ(wavelength_a_slider->active(), 0);
        for (const SliderControl* control : CONTROLS.sliders()) {
            EXPECT_EQ(slider_value_hidden(static_cast<int>(place_of(*control))),
                      control == &CONTROLS.wavelength_a)
                << control->label;
        }
        mystery_source = nullptr;
    }
    EXPECT_EQ(value_box(wavelength_a_slider), "580.0");
    EXPECT_NE(wavelength_a_slider->active(), 0);
    EXPECT_FALSE(slider_value_hidden(static_cast<int>(place_of(CONTROLS.wavelength_a))));
}

TEST_F(MainWindow, MotorTicksAddExactStepsWithoutRoundingOrClamping) {
    switch_motor(true);
    for (int tick = 1; tick <= 10; ++tick) {
        ASSERT_TRUE(fire_tick());
        EXPECT_EQ(micrometer_slider->value(), expected::reading_after_steps(0, tick));
    }
    EXPECT_NEAR(micrometer_slider->value(), 10 * MOTOR_STEP, 1e-12);
    EXPECT_EQ(displayed_pixels(), expected_pixels());

    micrometer_slider->value(6999.9);
    ASSERT_TRUE(fire_tick());
    EXPECT_EQ(micrometer_slider->value(), 6999.9 + MOTOR_STEP);
    EXPECT_EQ(displayed_pixels(), expected_pixels());
}

TEST_F(MainWindow, MotorTakesOneMoreStepAfterItIsSwitchedOff) {
    switch_motor(true);
    ASSERT_TRUE(fire_tick());
    ASSERT_TRUE(fire_tick());
    switch_motor(false);
    EXPECT_TRUE(fire_tick());
    EXPECT_FALSE(motor_pending()) << "stopped for good";
    EXPECT_EQ(micrometer_slider->value(), expected::reading_after_steps(0, 3));
    EXPECT_EQ(displayed_pixels(), expected_pixels());
}

// Every chain of ticks takes one more step after the motor is switched off,
// so the steps taken after the switch count the chains that were running.
// The toolkit's own loop fires them here: two chains would be two timeouts.
double steps_after_switching_off() {
    switch_motor(false);
    const double at_off = micrometer_slider->value();
    EXPECT_TRUE(run_until([] { return !motor_pending(); }));
    return (micrometer_slider->value() - at_off) / MOTOR_STEP;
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
    ASSERT_TRUE(fire_tick());
    micrometer_slider->value(100);
    micrometer_slider->do_callback();
    ASSERT_TRUE(fire_tick());
    EXPECT_EQ(micrometer_slider->value(), 100 + MOTOR_STEP);
}

// The motor follows completed switches only. The toolkit shows a toggle
// button's new value from the moment the mouse is pressed on it, and puts
// the old one back, without a callback, when the press is dragged off and
// released beside it; a tick may fire in between. After every gesture the
// button shows what the motor does, and the reading has taken the steps of
// the switches that were made.
TEST_F(MainWindow, MotorFollowsCompletedSwitchesOnlyWhateverThePointerDoes) {
    enum class Start { Idle, JustSwitchedOff, Running };
    enum class Gesture { ReleasedOver, ReleasedBeside, Space };
    const struct {
        Start start;
        bool tick_while_pressed;
        Gesture gesture;
        bool on_after;
        int steps; // ticks during the gesture, then up to three more
    } cases[] = {
        {Start::Idle, false, Gesture::ReleasedOver, true, 3},
        {Start::Idle, false, Gesture::ReleasedBeside, false, 0},
        {Start::Idle, false, Gesture::Space, true, 3},
        {Start::Idle, true, Gesture::ReleasedOver, true, 3},
        {Start::Idle, true, Gesture::ReleasedBeside, false, 0},
        {Start::Idle, true, Gesture::Space, true, 3},
        // Its last step still pending: the motor was switched off just now.
        {Start::JustSwitchedOff, false, Gesture::ReleasedOver, true, 3},
        {Start::JustSwitchedOff, false, Gesture::ReleasedBeside, false, 1},
        {Start::JustSwitchedOff, false, Gesture::Space, true, 3},
        {Start::JustSwitchedOff, true, Gesture::ReleasedOver, true, 4},
        {Start::JustSwitchedOff, true, Gesture::ReleasedBeside, false, 1},
        {Start::JustSwitchedOff, true, Gesture::Space, true, 4},
        {Start::Running, false, Gesture::ReleasedOver, false, 1},
        {Start::Running, false, Gesture::ReleasedBeside, true, 3},
        {Start::Running, false, Gesture::Space, false, 1},
        {Start::Running, true, Gesture::ReleasedOver, false, 2},
        {Start::Running, true, Gesture::ReleasedBeside, true, 4},
        {Start::Running, true, Gesture::Space, false, 2},
    };
    // A click on a shown window gives the button the keyboard focus; there
    // is no window system here to give it to.
    Fl_Widget* const focus = Fl::focus_;
    Fl::focus_ = motor_button;
    for (const auto& c : cases) {
        static constexpr const char* START[] = {"idle", "just switched off", "running"};
        static constexpr const char* GESTURE[] = {"released over it", "released beside it",
                                                  "Space"};
        SCOPED_TRACE(::testing::Message() << "motor " << START[static_cast<int>(c.start)]
                                          << (c.tick_while_pressed ? ", a tick, " : ", no tick, ")
                                          << GESTURE[static_cast<int>(c.gesture)]);
        SetUp();
        if (c.start != Start::Idle) {
            switch_motor(true);
        }
        if (c.start == Start::JustSwitchedOff) {
            switch_motor(false);
        }
        if (c.gesture != Gesture::Space) {
            mouse_on_motor(FL_PUSH, true);
        }
        if (c.tick_while_pressed) {
            fire_tick();
        }
        switch (c.gesture) {
        case Gesture::ReleasedOver:
            mouse_on_motor(FL_RELEASE, true);
            break;
        case Gesture::ReleasedBeside:
            mouse_on_motor(FL_DRAG, false);
            mouse_on_motor(FL_RELEASE, false);
            break;
        case Gesture::Space:
            space_on_motor();
            break;
        }
        EXPECT_EQ(motor_button->value() != 0, c.on_after) << "the button's look";
        EXPECT_EQ(motor_switched_on(), c.on_after) << "the motor";
        for (int tick = 0; tick < 3; ++tick) {
            fire_tick();
        }
        EXPECT_EQ(motor_pending(), c.on_after) << "a running motor always has its tick pending";
        EXPECT_EQ(micrometer_slider->value(), expected::reading_after_steps(0, c.steps));
    }
    Fl::focus_ = focus;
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
    // Every tick takes its step, asks for a redraw and is told; a display
    // without a buffer, which gets no pixels, keeps a million of them quick.
    // Each tick is dispatched as the toolkit does it: the pending timeout is
    // taken off the queue, then its handler runs and re-arms.
    Fl_FastImage* const real_view = fringe_view;
    Fl_FastImage no_buffer(0, 0, 0, 0);
    fringe_view = &no_buffer;
    switch_motor(true);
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
    fringe_view = real_view;

    EXPECT_EQ(micrometer_slider->value(), sum);
    EXPECT_NEAR(micrometer_slider->value(), 1e6 * MOTOR_STEP, 1e-3);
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
    const double zero_path = expected::PATH_AT_ZERO_M / expected::PATH_M_PER_UM;
    switch_motor(true);
    for (const double start : {zero_path - 5 * MOTOR_STEP, 1e9}) {
        micrometer_slider->value(start);
        for (int tick = 1; tick <= 10; ++tick) {
            Fl::remove_timeout(motor_tick, nullptr);
            motor_tick(nullptr);
            ASSERT_EQ(displayed_pixels(), expected_pixels()) << "at " << micrometer_slider->value();
        }
    }
}

// A display whose buffer could not be allocated, though the widget has a
// size: the renderer must write nothing, and still ask for a redraw.
TEST_F(MainWindow, RendererWritesNothingWithoutABuffer) {
    Fl_FastImage* const real_view = fringe_view;
    for (const int side : {0, 1 << 30}) {
        Fl_FastImage view(LAYOUT.display.x, LAYOUT.display.y, side, side);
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
        fringe_view->resize(LAYOUT.display.x, LAYOUT.display.y, w, h);
        std::memset(fringe_view->pixels, 0xAB, SIDE * SIDE * 4);
        update_fringes();
        EXPECT_EQ(displayed_pixels(), expected_pixels());
    }
    fringe_view->resize(LAYOUT.display.x, LAYOUT.display.y, SIDE, SIDE);
}

} // namespace
