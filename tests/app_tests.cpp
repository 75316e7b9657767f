// The window's controls, their callbacks and the motor, driven in-process
// through the toolkit's own calls and event loop; no display is opened.

#include "Fl_FastImage.h"
#include "accessible_window.h"
#include "controls.h"
#include "expected_fringes.h"
#include "main_window.h"
#include "motor.h"
#include "window_layout.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Value_Slider.H>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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

Fl_Window* window_of(Fl_Widget* widget) { return widget->window(); }

// Fires the pending motor tick by hand, as the event loop would once its
// period has passed: the timeout is taken off the queue, then its handler
// runs and may re-arm. False when none is pending.
bool fire_tick() {
    if (!motor_pending()) {
        return false;
    }
    Fl::remove_timeout(motor_tick, nullptr);
    motor_tick(nullptr);
    return true;
}

// The mouse on the Motor button, as the toolkit hands it a press, a drag or
// a release: the pointer over the button, or beside it.
void mouse_on_motor(int event, bool over) {
    Fl::e_x = motor_button->x() + (over ? motor_button->w() / 2 : motor_button->w() + 30);
    Fl::e_y = motor_button->y() + motor_button->h() / 2;
    motor_button->handle(event);
}

void space_on_motor() {
    Fl::e_keysym = ' ';
    Fl::e_state = 0;
    motor_button->handle(FL_KEYBOARD);
}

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
        switch_motor(false);
        Fl::remove_timeout(motor_tick, nullptr);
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
    for (int i = 0; i < 3; ++i) {
        const auto& s = sliders[i];
        SCOPED_TRACE(s.control.label);
        EXPECT_EQ(window->child(i), s.slider);
        EXPECT_EQ(geometry(s.slider), box(s.box));
        EXPECT_STREQ(s.slider->label(), s.control.label);
        EXPECT_EQ(std::vector({s.slider->minimum(), s.slider->maximum(), s.slider->step()}),
                  std::vector({s.control.minimum, s.control.maximum, s.control.step}));
        EXPECT_EQ(s.slider->callback(), s.callback);
        // Every change of value by mouse or key calls back, and only then.
        EXPECT_EQ(s.slider->when(), FL_WHEN_CHANGED);
    }
    EXPECT_EQ(initial_values,
              std::vector<double>({CONTROLS.wavelength_a.initial, CONTROLS.wavelength_b.initial,
                                   CONTROLS.micrometer.initial, 0}));

    EXPECT_EQ(window->child(3), motor_button);
    EXPECT_EQ(geometry(motor_button), box(LAYOUT.motor));
    EXPECT_STREQ(motor_button->label(), CONTROLS.motor.label);
    EXPECT_EQ(motor_button->type(), FL_TOGGLE_BUTTON);
    // A completed switch calls back: a release over the button, or Space.
    EXPECT_EQ(motor_button->when(), FL_WHEN_RELEASE);
    EXPECT_EQ(motor_button->callback(), motor_cb);

    const LayoutBox& shown = LAYOUT.display;
    const int border = LAYOUT.frame_border;
    EXPECT_EQ(geometry(window->child(4)), box({shown.x - border, shown.y - border,
                                               shown.w + 2 * border, shown.h + 2 * border}));
    EXPECT_EQ(window->child(5), fringe_view);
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

// What assistive technology reads and does, in the toolkit's terms: the
// platform bridges only translate it.
AccessibleWindow accessible_window() {
    return AccessibleWindow({window_of(fringe_view),
                             {wavelength_a_slider, wavelength_b_slider, micrometer_slider},
                             motor_button,
                             fringe_view,
                             motor_switched_on});
}

TEST_F(MainWindow, AssistiveTechnologyReadsTheControlsAsTheyAreShown) {
    const AccessibleWindow seen = accessible_window();
    const struct {
        int node;
        AccessibleRole role;
        const char* name;
    } nodes[] = {
        {WINDOW_NODE, AccessibleRole::Window, CONTROLS.title},
        {0, AccessibleRole::Slider, CONTROLS.wavelength_a.label},
        {1, AccessibleRole::Slider, CONTROLS.wavelength_b.label},
        {2, AccessibleRole::Slider, CONTROLS.micrometer.label},
        {MOTOR_CHILD, AccessibleRole::ToggleButton, CONTROLS.motor.label},
        {IMAGE_CHILD, AccessibleRole::Image, CONTROLS.image_name},
    };
    for (const auto& n : nodes) {
        EXPECT_EQ(AccessibleWindow::role(n.node), n.role) << n.name;
        EXPECT_STREQ(AccessibleWindow::name(n.node), n.name);
    }
    // The read-out's text, also for the motor's exact sums past the end.
    const struct {
        double reading;
        const char* text;
    } readings[] = {{0, "0.0"}, {5 * MOTOR_STEP, "0.6"}, {7000.128, "7000.1"}, {7000.96, "7001.0"}};
    for (const auto& r : readings) {
        micrometer_slider->value(r.reading);
        EXPECT_EQ(seen.value_text(2), r.text);
        EXPECT_EQ(seen.value(2), r.reading);
    }
    EXPECT_EQ(std::vector({seen.minimum(1), seen.maximum(1), seen.step(1)}),
              std::vector({CONTROLS.wavelength_b.minimum, CONTROLS.wavelength_b.maximum,
                           CONTROLS.wavelength_b.step}));
    // Places at 100 %, and what lies under a point.
    const AccessibleBounds image = seen.bounds(IMAGE_CHILD);
    EXPECT_EQ(
        std::vector({image.x, image.y, image.w, image.h}),
        std::vector({LAYOUT.display.x, LAYOUT.display.y, LAYOUT.display.w, LAYOUT.display.h}));
    EXPECT_EQ(seen.child_at(LAYOUT.motor.x + 1, LAYOUT.motor.y + 1), MOTOR_CHILD);
    EXPECT_EQ(seen.child_at(LAYOUT.display.x + 100, LAYOUT.display.y + 100), IMAGE_CHILD);
    EXPECT_EQ(seen.child_at(2, LAYOUT.height - 2), WINDOW_NODE);
}

TEST_F(MainWindow, AssistiveTechnologySetsValuesAsAUserDoesAndPressesTheMotor) {
    const AccessibleWindow seen = accessible_window();
    const struct {
        int node;
        double wanted;
        double set;
    } changes[] = {{0, 632.84, 632.8}, {1, 100, 380}, {2, 1e9, 7000}, {2, -0.04, 0}};
    for (const auto& c : changes) {
        SCOPED_TRACE(::testing::Message() << c.wanted << " on " << c.node);
        std::memset(fringe_view->pixels, 0xAB, SIDE * SIDE * 4);
        EXPECT_TRUE(seen.set_value(c.node, c.wanted));
        EXPECT_EQ(seen.value(c.node), c.set);
        EXPECT_EQ(displayed_pixels(), expected_pixels()) << "the image follows";
    }
    // No number, or no slider: nothing changes.
    const double before = seen.value(0);
    EXPECT_FALSE(seen.set_value(0, std::nan("")));
    EXPECT_FALSE(seen.set_value(MOTOR_CHILD, 1));
    EXPECT_EQ(seen.value(0), before);

    // Pressed as Space does: on, with its tick pending, and off again.
    seen.press_motor();
    EXPECT_TRUE(seen.motor_on());
    EXPECT_EQ(motor_button->value(), 1);
    EXPECT_TRUE(motor_pending());
    seen.press_motor();
    EXPECT_FALSE(seen.motor_on());
    EXPECT_EQ(motor_button->value(), 0);
}

// A screen reader speaks every value it is told; the motor changes the
// reading ten times a second.
TEST(ValueThrottle, TellsAtOnceThenOnceAnIntervalForAllTheChangesMeanwhile) {
    using namespace std::chrono_literals;
    ValueThrottle throttle(1s);
    const ValueThrottle::Clock::time_point start{};
    EXPECT_EQ(throttle.wait(start), 0) << "the first change at once";
    throttle.told(start);
    EXPECT_NEAR(throttle.wait(start + 300ms), 0.7, 1e-9);
    throttle.scheduled();
    EXPECT_LT(throttle.wait(start + 400ms), 0) << "already due, with this change";
    throttle.told(start + 1s);
    EXPECT_FALSE(throttle.pending());
    EXPECT_NEAR(throttle.wait(start + 1500ms), 0.5, 1e-9);
    EXPECT_EQ(throttle.wait(start + 2500ms), 0) << "an interval later, at once";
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
