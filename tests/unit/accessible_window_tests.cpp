// The window as assistive technology sees it, in the toolkit's terms, which
// the platform bridges only translate: names, roles, read-out texts and
// places; values set as a user's change is, and the Motor pressed as Space
// does; and the throttle that keeps the motor's values from flooding a
// screen reader.

#include "accessible_window.h"
#include "expected_tree.h"
#include "fringe_description.h"
#include "fringe_update.h"
#include "main_window_fixture.h"
#include "mystery_source.h"
#include "value_throttle.h"
#include "window_layout.h"

#include <cmath>
#include <cstring>
#include <vector>

// The accessible view numbers its children as the tests expect them.
static_assert(expected::MOTOR == MOTOR_CHILD && expected::IMAGE == IMAGE_CHILD &&
                  expected::CHILD_COUNT == CHILD_COUNT && expected::MICROMETER == MICROMETER_CHILD,
              "the window's children in the table's order, then the Motor and the image");

namespace {

using namespace in_process;

// Each slider's node: its place in the table's order.
int node_of(const SliderControl& slider) { return static_cast<int>(place_of(slider)); }

AccessibleWindow accessible_window() {
    return AccessibleWindow({window_of(fringe_view),
                             {wavelength_a_slider, wavelength_b_slider, micrometer_slider},
                             motor_button,
                             fringe_view,
                             motor_switched_on,
                             current_settings,
                             slider_value_hidden,
                             {nullptr, nullptr}});
}

TEST_F(MainWindow, AssistiveTechnologyReadsTheControlsAsTheyAreShown) {
    const AccessibleWindow seen = accessible_window();
    const struct {
        int node;
        AccessibleRole role;
        const char* name;
    } nodes[] = {
        {WINDOW_NODE, AccessibleRole::Window, CONTROLS.title},
        {node_of(CONTROLS.wavelength_a), AccessibleRole::Slider, CONTROLS.wavelength_a.label},
        {node_of(CONTROLS.wavelength_b), AccessibleRole::Slider, CONTROLS.wavelength_b.label},
        {node_of(CONTROLS.micrometer), AccessibleRole::Slider, CONTROLS.micrometer.label},
        {MOTOR_CHILD, AccessibleRole::ToggleButton, CONTROLS.motor.label},
        {IMAGE_CHILD, AccessibleRole::Image, CONTROLS.image_name},
    };
    for (const auto& n : nodes) {
        EXPECT_EQ(AccessibleWindow::role(n.node), n.role) << n.name;
        EXPECT_STREQ(AccessibleWindow::name(n.node), n.name);
    }
    // The read-out's text and the unit, also for the motor's exact sums
    // past the end.
    const struct {
        double reading;
        const char* text;
    } readings[] = {
        {0, "0.0 µm"}, {5 * MOTOR_STEP, "0.6 µm"}, {7000.128, "7000.1 µm"}, {7000.96, "7001.0 µm"}};
    for (const auto& r : readings) {
        micrometer_slider->value(r.reading);
        EXPECT_EQ(seen.value_text(MICROMETER_CHILD), r.text);
        EXPECT_EQ(seen.value(MICROMETER_CHILD), r.reading);
    }
    EXPECT_EQ(seen.value_text(node_of(CONTROLS.wavelength_a)), "589.0 nm");
    // The window tells of the keys; the image, of what it shows now.
    EXPECT_EQ(seen.description(WINDOW_NODE),
              "Tecla D descreve a imagem; tecla S liga e desliga o som.");
    micrometer_slider->value(868.0);
    EXPECT_EQ(seen.description(IMAGE_CHILD),
              description_text(describe_fringes({589.0, 589.6, 868.0}, SIDE)));
    EXPECT_NE(seen.description(IMAGE_CHILD).find("quase apagadas"), std::string::npos);
    EXPECT_EQ(seen.description(MOTOR_CHILD), "");
    const int b = node_of(CONTROLS.wavelength_b);
    EXPECT_EQ(std::vector({seen.minimum(b), seen.maximum(b), seen.step(b)}),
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
    // The same cases as through AT-SPI and MSAA.
    for (const expected::PutValue& put : expected::put_values()) {
        SCOPED_TRACE(::testing::Message() << put.put << " on " << put.child);
        const int node = static_cast<int>(put.child);
        std::memset(fringe_view->pixels, 0xAB, SIDE * SIDE * BYTES_PER_PIXEL);
        EXPECT_TRUE(seen.set_value(node, put.put));
        EXPECT_EQ(seen.value(node), put.kept);
        EXPECT_EQ(seen.value_text(node), put.spoken);
        EXPECT_EQ(displayed_pixels(), expected_pixels()) << "the image follows";
    }
    // No number, or no slider: nothing changes.
    const int a = node_of(CONTROLS.wavelength_a);
    const double before = seen.value(a);
    EXPECT_FALSE(seen.set_value(a, std::nan("")));
    EXPECT_FALSE(seen.set_value(MOTOR_CHILD, 1));
    EXPECT_EQ(seen.value(a), before);

    // Pressed as Space does: on, with its tick pending, and off again.
    seen.press_motor();
    EXPECT_TRUE(seen.motor_on());
    EXPECT_EQ(motor_button->value(), 1);
    EXPECT_TRUE(motor_pending());
    seen.press_motor();
    EXPECT_FALSE(seen.motor_on());
    EXPECT_EQ(motor_button->value(), 0);
}

// A mystery wavelength is never told: readers hear its stand-in, and
// cannot change the slider; the image's description is of what it shows.
TEST_F(MainWindow, AssistiveTechnologyNeverHearsAMysteryWavelength) {
    const AccessibleWindow seen = accessible_window();
    const int a = node_of(CONTROLS.wavelength_a);
    MysterySource mystery(wavelength_a_slider, 452.1);
    mystery_source = &mystery;
    EXPECT_EQ(seen.value_text(a), CONTROLS.mystery.spoken);
    EXPECT_FALSE(seen.enabled(a));
    EXPECT_FALSE(seen.set_value(a, 500));
    EXPECT_EQ(seen.description(IMAGE_CHILD),
              description_text(describe_fringes(
                  {452.1, CONTROLS.wavelength_b.initial, CONTROLS.micrometer.initial}, SIDE)));
    EXPECT_EQ(seen.value_text(node_of(CONTROLS.wavelength_b)), "589.6 nm")
        << "the other slider is told";
    mystery_source = nullptr;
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

} // namespace
