// The program as a screen reader finds it on Linux: on a private
// accessibility bus, read with libatspi as Orca reads it. The tree with each
// node's role, name, value, range and state; the focus and its events, and
// a focus asked for while the window does not have the keyboard; a value
// set and the Motor pressed through AT-SPI, with the image following
// exactly, and each switch told once; the keys, which a reader hears first
// and may keep; the motor's values told about once a second, not ten times;
// and a desktop whose accessibility bus never answers, which must not hold
// the window up. Every call that the tests make must be answered in time.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "atspi_reader.h"
#include "centre_detector.h"
#include "detector_plot.h"
#include "expected_tree.h"
#include "fringe_description.h"
#include "orca_reader.h"
#include "program_window.h"
#include "sound_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using drivers::Accessible;
using drivers::EventRecorder;
using drivers::expected_display;
using expected::CHILD_COUNT;
using expected::IMAGE;
using expected::MICROMETER;
using expected::MOTOR;
using expected::WAVELENGTH_A;
using expected::WAVELENGTH_B;

constexpr double A0 = CONTROLS.wavelength_a.initial;
constexpr double B0 = CONTROLS.wavelength_b.initial;

// What the image shows, as the model says it.
std::string described(double nm_a, double nm_b, double reading) {
    return description_text(describe_fringes({nm_a, nm_b, reading}, CONTROLS.image_side));
}

class Accessibility : public drivers::ProgramWindow {
  protected:
    void before_start() override {
        drivers::AtSpiBus::get().offer_to(environment);
        // No sound server: S says so.
        environment.emplace_back("PULSE_SERVER", "unix:/nonexistent/native");
    }

    void SetUp() override {
        ProgramWindow::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const Accessible application = drivers::application_of(program->pid());
        ASSERT_TRUE(application) << "the program is not on the accessibility bus";
        application_ = application;
        const std::vector<Accessible> windows = application.children();
        ASSERT_EQ(windows.size(), 1u);
        frame = windows[0];
        nodes = frame.children();
        ASSERT_EQ(nodes.size(), CHILD_COUNT);
    }

    // Waits, serving the events that come meanwhile, until `condition` holds.
    static bool pumped_until(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit = 20s) {
        return drivers::wait_until(
            [&] {
                drivers::pump();
                return condition();
            },
            limit);
    }

    static bool has_event(const EventRecorder& recorder, const std::string& type,
                          const std::string& source, int detail = 1) {
        const auto& events = recorder.events();
        return std::any_of(events.begin(), events.end(), [&](const EventRecorder::Event& e) {
            return e.type == type && e.source == source && e.detail == detail;
        });
    }

    void TearDown() override {
        EXPECT_EQ(drivers::unanswered_calls(), std::vector<std::string>{})
            << "the program left a screen reader waiting";
        ProgramWindow::TearDown();
    }

    Accessible application_;
    Accessible frame;
    std::vector<Accessible> nodes; // A, B, micrometer, Motor, image
};

TEST_F(Accessibility, ReadsTheWindowItsControlsAndTheirValues) {
    EXPECT_EQ(application_.role(), "application");
    EXPECT_EQ(application_.name(), CONTROLS.title);
    EXPECT_EQ(frame.role(), "frame");
    EXPECT_EQ(frame.name(), CONTROLS.title);

    const std::vector<expected::AccessibleChild> children = expected::accessible_children();
    ASSERT_EQ(children.size(), nodes.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(children[i].name);
        EXPECT_EQ(nodes[i].role(), children[i].atspi_role);
        EXPECT_EQ(nodes[i].name(), children[i].name);
    }
    const auto sliders = CONTROLS.sliders();
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        SCOPED_TRACE(sliders[i]->label);
        const Accessible::Value value = nodes[i].value();
        EXPECT_EQ(value.current, sliders[i]->initial);
        EXPECT_EQ(value.minimum, sliders[i]->minimum);
        EXPECT_EQ(value.maximum, sliders[i]->maximum);
        EXPECT_EQ(value.increment, sliders[i]->step);
        EXPECT_EQ(value.text, children[i].value_text);
        EXPECT_TRUE(nodes[i].has_state(ATSPI_STATE_FOCUSABLE));
    }

    const Accessible& motor = nodes[MOTOR];
    EXPECT_EQ(motor.actions(), std::vector<std::string>{"click"});
    EXPECT_FALSE(motor.has_state(ATSPI_STATE_CHECKED));
    EXPECT_TRUE(motor.has_state(ATSPI_STATE_CHECKABLE));

    const Accessible& image = nodes[IMAGE];
    const AtspiRect place = image.extents();
    EXPECT_EQ(
        std::vector({place.x, place.y, place.width, place.height}),
        std::vector({LAYOUT.display.x, LAYOUT.display.y, LAYOUT.display.w, LAYOUT.display.h}));
    EXPECT_TRUE(display_shows(expected_display(A0, B0, 0)));
}

TEST_F(Accessibility, TabAndClicksMoveTheFocusAndEachMoveIsTold) {
    EventRecorder focus({"object:state-changed:focused"});
    // The window has the focus, and in it the first slider.
    ASSERT_TRUE(pumped_until([&] { return nodes[WAVELENGTH_A].has_state(ATSPI_STATE_FOCUSED); }));
    for (const int next : {1, 2, 3}) {
        const std::string name = nodes[static_cast<std::size_t>(next)].name();
        SCOPED_TRACE(name);
        client->key("Tab");
        EXPECT_TRUE(
            pumped_until([&] { return has_event(focus, "object:state-changed:focused", name); }));
        EXPECT_TRUE(nodes[static_cast<std::size_t>(next)].has_state(ATSPI_STATE_FOCUSED));
        EXPECT_FALSE(nodes[static_cast<std::size_t>(next) - 1].has_state(ATSPI_STATE_FOCUSED));
    }
    focus.clear();
    click({drivers::TRACK_LEFT_X, drivers::SLIDER_B_Y});
    EXPECT_TRUE(pumped_until([&] {
        return has_event(focus, "object:state-changed:focused", nodes[WAVELENGTH_B].name());
    }));
}

TEST_F(Accessibility, AValueSetThroughAtSpiIsRoundedClampedToldAndDrawn) {
    EventRecorder values({"object:property-change:accessible-value"});
    for (const expected::PutValue& put : expected::put_values()) {
        SCOPED_TRACE(::testing::Message() << put.put << " on " << put.child);
        const Accessible& slider = nodes[put.child];
        ASSERT_TRUE(slider.set_value(put.put));
        EXPECT_EQ(slider.value().current, put.kept);
        EXPECT_EQ(slider.value().text, put.spoken);
    }
    const std::vector<double> kept = expected::values_after_puts();
    EXPECT_TRUE(display_shows(expected_display(kept[0], kept[1], kept[2])));
    EXPECT_TRUE(pumped_until([&] {
        return has_event(values, "object:property-change:accessible-value",
                         nodes[WAVELENGTH_A].name(), 0);
    }));
}

// A reader speaks every state change: one per switch, CHECKED, as GTK's
// toggle buttons tell theirs.
TEST_F(Accessibility, TheMotorsActionSwitchesItAndEachSwitchIsToldOnce) {
    EventRecorder states({"object:state-changed"});
    const auto motor_changes = [&] {
        std::vector<std::string> told;
        for (const auto& e : states.events()) {
            if (e.source == CONTROLS.motor.label) {
                told.push_back(e.type + " " + std::to_string(e.detail));
            }
        }
        return told;
    };
    ASSERT_TRUE(nodes[MICROMETER].set_value(6999.9));
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 6999.9)));
    ASSERT_TRUE(nodes[MOTOR].do_action(0));
    EXPECT_TRUE(pumped_until([&] { return nodes[MOTOR].has_state(ATSPI_STATE_CHECKED); }));
    EXPECT_FALSE(nodes[MOTOR].has_state(ATSPI_STATE_PRESSED));
    EXPECT_TRUE(pumped_until([&] { return !motor_changes().empty(); }));
    // Past the end of the scale, the reading as the read-out shows it.
    EXPECT_TRUE(pumped_until([&] { return nodes[MICROMETER].value().current > 7000.2; }));
    const drivers::Image running = display();
    EXPECT_TRUE(drivers::wait_until([&] { return display() != running; }));

    ASSERT_TRUE(nodes[MOTOR].do_action(0));
    EXPECT_TRUE(pumped_until([&] { return !nodes[MOTOR].has_state(ATSPI_STATE_CHECKED); }));
    const int steps = motor_steps_shown(A0, B0, 6999.9, 200);
    ASSERT_GE(steps, 3);
    const double reading = expected::reading_after_steps(6999.9, steps);
    EXPECT_EQ(nodes[MICROMETER].value().current, reading);
    EXPECT_EQ(nodes[MICROMETER].value().text, expected::spoken_value(reading, CONTROLS.micrometer));
    pumped_until([] { return false; }, 500ms);
    EXPECT_EQ(motor_changes(), std::vector<std::string>({"object:state-changed:checked 1",
                                                         "object:state-changed:checked 0"}));
}

// Orca hears a window's keys from the registry, which the window's toolkit
// asks first, as GTK does: that is how its own commands (where am I, flat
// review) and its key echo work. A key it keeps never reaches the window.
TEST_F(Accessibility, AScreenReaderHearsEveryKeyFirstAndMayKeepIt) {
    using Keystroke = drivers::KeystrokeRecorder::Keystroke;
    const auto heard = [](const std::vector<Keystroke>& keys) {
        std::vector<std::string> told;
        for (const Keystroke& k : keys) {
            told.push_back((k.pressed ? "press " : "release ") + k.name);
        }
        return told;
    };
    // The bridge listens to keys while some reader listens to events.
    EventRecorder focus({"object:state-changed:focused"});
    ASSERT_TRUE(pumped_until([&] { return nodes[WAVELENGTH_A].has_state(ATSPI_STATE_FOCUSED); }));
    {
        drivers::KeystrokeRecorder reader;
        for (const char* key : {"Tab", "Right", "space"}) {
            client->key(key);
        }
        EXPECT_TRUE(pumped_until([&] { return reader.keys().size() >= 6; }));
        EXPECT_EQ(heard(reader.keys()),
                  std::vector<std::string>({"press Tab", "release Tab", "press Right",
                                            "release Right", "press space", "release space"}));
        const std::vector<unsigned> keysyms{0xff09, 0xff09, 0xff53, 0xff53, 0x20, 0x20};
        for (std::size_t i = 0; i < reader.keys().size() && i < keysyms.size(); ++i) {
            EXPECT_EQ(reader.keys()[i].keysym, keysyms[i]) << reader.keys()[i].name;
            // X's own key code, by which Orca matches its key bindings.
            EXPECT_GT(reader.keys()[i].hardware_code, 8) << reader.keys()[i].name;
            EXPECT_EQ(reader.keys()[i].modifiers, 0) << reader.keys()[i].name;
        }
        // Not taken, the keys did what they do.
        EXPECT_TRUE(display_shows(expected_display(A0, B0 + 0.1, 0)));
        EXPECT_TRUE(nodes[WAVELENGTH_B].has_state(ATSPI_STATE_FOCUSED));
    }
    {
        // A reader that keeps Tab and Right, as Orca keeps its commands. ATK's
        // bridge waits half a second for the reader's answer and then lets
        // the key through, so this holds only where the round trip through
        // the registry is quicker: not under emulation (qemu-user), where
        // it takes longer.
        drivers::KeystrokeRecorder reader(
            [](const Keystroke& k) { return k.name == "Tab" || k.name == "Right"; });
        focus.clear();
        for (const char* key : {"Tab", "Right", "Left"}) {
            client->key(key);
        }
        EXPECT_TRUE(pumped_until([&] { return reader.keys().size() >= 6; }));
        // Only Left reached the window: slider B, still focused, stepped back.
        EXPECT_TRUE(display_shows(expected_display(A0, B0, 0)));
        EXPECT_TRUE(nodes[WAVELENGTH_B].has_state(ATSPI_STATE_FOCUSED));
        EXPECT_TRUE(focus.events().empty());
    }
}

// A reader's "move the focus here" on a window that does not have the
// keyboard is refused, as a native control refuses it: the window would
// otherwise say it is active while another program has the keyboard, and
// tell nothing when the user really comes back to it.
TEST_F(Accessibility, AFocusAskedForWhileAnotherWindowHasTheKeyboardIsRefused) {
    ASSERT_TRUE(pumped_until([&] { return frame.has_state(ATSPI_STATE_ACTIVE); }));
    EventRecorder focus({"object:state-changed:focused"});
    client->focus(DefaultRootWindow(client->display()));
    EXPECT_TRUE(pumped_until([&] { return !frame.has_state(ATSPI_STATE_ACTIVE); }));
    EXPECT_FALSE(nodes[MICROMETER].grab_focus());
    pumped_until([] { return false; }, 300ms);
    EXPECT_FALSE(frame.has_state(ATSPI_STATE_ACTIVE));
    EXPECT_FALSE(nodes[MICROMETER].has_state(ATSPI_STATE_FOCUSED));

    focus.clear();
    client->focus(window);
    EXPECT_TRUE(pumped_until([&] { return frame.has_state(ATSPI_STATE_ACTIVE); }));
    EXPECT_TRUE(pumped_until([&] {
        return has_event(focus, "object:state-changed:focused", nodes[WAVELENGTH_A].name());
    }));
    EXPECT_TRUE(nodes[MICROMETER].grab_focus());
    EXPECT_TRUE(pumped_until([&] { return nodes[MICROMETER].has_state(ATSPI_STATE_FOCUSED); }));
}

// A screen reader speaks every value event; the motor changes the reading
// ten times a second. It tells about once a second, and the last value.
TEST_F(Accessibility, TheMotorsValuesAreToldAboutOnceASecond) {
    EventRecorder values({"object:property-change:accessible-value"});
    ASSERT_TRUE(nodes[MOTOR].do_action(0));
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 10s) {
        drivers::pump();
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(nodes[MOTOR].do_action(0));
    EXPECT_TRUE(pumped_until([&] { return !nodes[MOTOR].has_state(ATSPI_STATE_CHECKED); }));
    std::this_thread::sleep_for(1500ms);
    drivers::pump();
    const auto& events = values.events();
    const auto told = std::count_if(events.begin(), events.end(), [&](const auto& e) {
        return e.source == CONTROLS.micrometer.label;
    });
    RecordProperty("value_events", static_cast<int>(told));
    EXPECT_GE(told, 5) << "the motor's values are not told";
    EXPECT_LE(told, 13) << "the motor's values flood the screen reader";
}

// The image's description is what it shows now; it is told once the image
// has settled, not on every step of the motor.
TEST_F(Accessibility, TheImageIsDescribedAndEachSettledChangeIsToldOnce) {
    const Accessible& image = nodes[IMAGE];
    EXPECT_EQ(image.description(), described(A0, B0, 0));
    EXPECT_EQ(frame.description(), keys_hint(CONTROLS.listening));
    EventRecorder descriptions({"object:property-change:accessible-description"});
    const auto told = [&] {
        return std::count_if(descriptions.events().begin(), descriptions.events().end(),
                             [&](const auto& e) { return e.source == image.name(); });
    };
    ASSERT_TRUE(nodes[WAVELENGTH_A].set_value(450));
    EXPECT_TRUE(pumped_until([&] { return told() == 1; }));
    EXPECT_EQ(image.description(), described(450, B0, 0));

    ASSERT_TRUE(nodes[MOTOR].do_action(0));
    pumped_until([] { return false; }, 3s);
    EXPECT_EQ(told(), 1) << "told while the motor runs";
    ASSERT_TRUE(nodes[MOTOR].do_action(0));
    EXPECT_TRUE(pumped_until([&] { return told() == 2; }));
    pumped_until([] { return false; }, 1s);
    EXPECT_EQ(told(), 2);
    EXPECT_EQ(image.description(), described(450, B0, nodes[MICROMETER].value().current));
}

// D says what the image shows, once per press: through AT-SPI's
// announcement where a reader listens for it, otherwise as a description of
// the focused control that is taken back at once, which Orca 43 speaks.
TEST_F(Accessibility, DSaysTheDescriptionOncePerPress) {
    ASSERT_TRUE(pumped_until([&] { return nodes[WAVELENGTH_A].has_state(ATSPI_STATE_FOCUSED); }));
    const std::string text = described(A0, B0, 0);
    {
        EventRecorder descriptions({"object:property-change:accessible-description"});
        client->key("d");
        EXPECT_TRUE(pumped_until([&] { return descriptions.events().size() >= 2; }));
        pumped_until([] { return false; }, 300ms);
        std::vector<std::string> carried;
        for (const auto& e : descriptions.events()) {
            EXPECT_EQ(e.source, nodes[WAVELENGTH_A].name());
            carried.push_back(e.text);
        }
        EXPECT_EQ(carried, std::vector<std::string>({text, ""}));
        EXPECT_EQ(nodes[WAVELENGTH_A].description(), "");
    }
    {
        EventRecorder announcements({"object:announcement"});
        EventRecorder descriptions({"object:property-change:accessible-description"});
        // The window hears from the registry that a reader listens.
        pumped_until([] { return false; }, 1s);
        for (std::size_t press = 1; press <= 2; ++press) {
            client->key("d");
            EXPECT_TRUE(pumped_until([&] { return announcements.events().size() >= press; }));
        }
        pumped_until([] { return false; }, 300ms);
        ASSERT_EQ(announcements.events().size(), 2u);
        EXPECT_EQ(announcements.events()[0].text, text);
        EXPECT_EQ(announcements.events()[1].text, text);
        EXPECT_TRUE(descriptions.events().empty()) << "said twice";
    }
    // The window is as it was: the keys changed nothing of it.
    EXPECT_TRUE(display_shows(expected_display(A0, B0, 0)));
    EXPECT_TRUE(nodes[WAVELENGTH_A].has_state(ATSPI_STATE_FOCUSED));
}

// A mystery wavelength: a screen reader hears that source A's value is
// hidden, and no number of it anywhere; A takes no value; the rest as always.
// The detector's window, opened by G: a second window of the application,
// while it is shown, named by its title and described by what it holds
// and its keys; told active when it has the keyboard.
TEST_F(Accessibility, TheDetectorsWindowIsASecondWindowWithItsNameAndKeys) {
    EventRecorder windows({"window:activate", "window:deactivate"});
    const Window trace = open_trace();
    ASSERT_NE(trace, 0u);
    client->focus(trace);
    ASSERT_TRUE(pumped_until([&] { return application_.children().size() == 2; }))
        << "the detector's window is not on the bus";
    const Accessible second = application_.children()[1];
    EXPECT_EQ(second.role(), "frame");
    EXPECT_EQ(second.name(), CONTROLS.detector.title);
    EXPECT_TRUE(second.children().empty());
    DetectorTrace recorded;
    recorded.follow({A0, B0, 0});
    EXPECT_EQ(second.description(), trace_description(recorded));
    EXPECT_TRUE(pumped_until([&] { return second.has_state(ATSPI_STATE_ACTIVE); }));
    EXPECT_FALSE(frame.has_state(ATSPI_STATE_ACTIVE));
    EXPECT_TRUE(has_event(windows, "window:activate", CONTROLS.detector.title, 0));
    EXPECT_TRUE(has_event(windows, "window:deactivate", CONTROLS.title, 0));
    const AtspiRect place = second.extents();
    EXPECT_EQ(std::vector({place.width, place.height}),
              std::vector({TRACE_LAYOUT.width, TRACE_LAYOUT.height}));

    // Escape closes it, and it leaves the bus.
    client->key("Escape");
    EXPECT_TRUE(pumped_until([&] { return application_.children().size() == 1; }))
        << "the closed window stays on the bus";
    EXPECT_TRUE(program->running());

    // Opened again from the main window, it comes back, and is active once
    // it has the keyboard.
    client->focus(window);
    ASSERT_TRUE(pumped_until([&] { return frame.has_state(ATSPI_STATE_ACTIVE); }));
    const Window again = open_trace();
    ASSERT_NE(again, 0u);
    ASSERT_TRUE(pumped_until([&] { return application_.children().size() == 2; }));
    client->focus(again);
    EXPECT_TRUE(
        pumped_until([&] { return application_.children()[1].has_state(ATSPI_STATE_ACTIVE); }));
}

class HiddenWavelength : public Accessibility {
  protected:
    std::vector<std::string> command() const override {
        std::vector<std::string> line = Accessibility::command();
        line.push_back(std::string(CONTROLS.mystery.option) + "=632.8");
        return line;
    }
};

TEST_F(HiddenWavelength, NoNodeTellsTheNumber) {
    EXPECT_TRUE(display_shows(expected_display(632.8, B0, 0)));
    std::vector<std::string> told{frame.name(), frame.description()};
    for (const Accessible& node : nodes) {
        told.push_back(node.name());
        told.push_back(node.description());
        if (node.has_value()) {
            const Accessible::Value value = node.value();
            told.push_back(value.text);
            EXPECT_NE(value.current, 632.8) << node.name();
        }
    }
    for (const std::string& text : told) {
        EXPECT_EQ(text.find("632"), std::string::npos) << text;
    }
    EXPECT_EQ(nodes[WAVELENGTH_A].value().text, CONTROLS.mystery.spoken);
    EXPECT_FALSE(nodes[WAVELENGTH_A].has_state(ATSPI_STATE_SENSITIVE));
    // A takes no value: the teacher's stays.
    nodes[WAVELENGTH_A].set_value(500);
    EXPECT_EQ(nodes[WAVELENGTH_A].value().text, CONTROLS.mystery.spoken);
    // What the image shows is said, its colour among it, as the eye sees it.
    EXPECT_EQ(nodes[IMAGE].description(), described(632.8, B0, 0));
    ASSERT_TRUE(nodes[WAVELENGTH_B].set_value(600));
    EXPECT_TRUE(display_shows(expected_display(632.8, 600, 0)));
}

// Debian's screen reader itself, Orca, on the same private bus and display,
// with its speech written to its debug log and never spoken. What it says
// is what a blind student hears.
class WithOrca : public Accessibility {
  protected:
    void SetUp() override {
        Accessibility::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const std::string why_not = drivers::OrcaReader::cannot_run();
        if (!why_not.empty()) {
            GTEST_SKIP() << why_not;
        }
        orca = std::make_unique<drivers::OrcaReader>(environment);
        ASSERT_TRUE(orca->started()) << "Orca did not start";
        ASSERT_TRUE(orca->settle(1s)) << "Orca goes on working";
        // Orca finds the window that the user comes to: it had the keyboard
        // before Orca started, so it is given it again, once Orca listens,
        // and after Orca has seen it lose the keyboard (Orca 48 drops a
        // loss that a return follows at once).
        client->focus(DefaultRootWindow(client->display()));
        ASSERT_TRUE(orca->settle(1s)) << "Orca goes on working";
        client->focus(window);
        ASSERT_TRUE(orca->settle(1s)) << "Orca goes on working";
        ASSERT_TRUE(says("Comprimento de onda A (nm) horizontal slider 589.0 nm"));
    }

    void TearDown() override {
        if (orca != nullptr && HasFailure()) {
            orca->keep_log();
        }
        orca.reset();
        Accessibility::TearDown();
    }

    std::vector<std::string> said() const { return orca->said(); }
    ::testing::AssertionResult says(const std::string& text,
                                    std::chrono::milliseconds limit = 20s) {
        return orca->says(text, limit);
    }
    // Typed on the focused slider, and set.
    void type(const std::string& text) {
        for (const std::string& key : expected::keys_typing(text)) {
            client->key(key.c_str());
        }
    }

    std::unique_ptr<drivers::OrcaReader> orca;
};

TEST_F(WithOrca, OrcasCommandsWorkInTheWindowAndEachSwitchIsSpokenOnce) {
    // Key echo: Orca hears the keys.
    client->key("Tab");
    EXPECT_TRUE(says("tab"));
    EXPECT_TRUE(says("Comprimento de onda B (nm) horizontal slider 589.6 nm"));
    // Where am I: Orca reads the focused slider again, and the key never
    // reaches the window, whose focus stays on B.
    client->key("KP_Enter");
    EXPECT_TRUE(says("Comprimento de onda B (nm) horizontal slider 589.6 nm"));
    client->key("Right");
    EXPECT_TRUE(says("589.7 nm"));
    EXPECT_TRUE(display_shows(expected_display(A0, B0 + 0.1, 0)));

    client->key("Tab");
    client->key("Tab");
    EXPECT_TRUE(says("Motor toggle button not pressed."));
    const std::size_t before = said().size();
    client->key("space");
    EXPECT_TRUE(says("pressed"));
    client->key("space");
    EXPECT_TRUE(says("not pressed"));
    pumped_until([] { return false; }, 1s);
    const std::vector<std::string> all = said();
    const std::vector<std::string> switched(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(std::count(switched.begin(), switched.end(), "pressed"), 1);
    EXPECT_EQ(std::count(switched.begin(), switched.end(), "not pressed"), 1);
}

// What a blind student hears: D, the image in words, once per press, also
// twice in a row; S, that there is no sound where no sound server runs.
TEST_F(WithOrca, DSpeaksTheImageOncePerPressAndSSaysWhetherThereIsSound) {
    const std::string text = described(A0, B0, 0);
    const auto times_said = [&](const std::string& utterance) {
        const std::vector<std::string> all = said();
        return std::count(all.begin(), all.end(), utterance);
    };
    // The keys are told with the window, as it comes to the front. Orca 48
    // speaks no window's description as it becomes active (it takes the
    // window for its own prior focus); the window's description is still
    // the hint, as the tree's test checks.
    if (drivers::OrcaReader::major_version() < 48) {
        EXPECT_EQ(times_said(keys_hint(CONTROLS.listening)), 1);
    }
    client->key("d");
    EXPECT_TRUE(says(text));
    client->key("d");
    EXPECT_TRUE(says(text));
    pumped_until([] { return false; }, 1s);
    EXPECT_EQ(times_said(text), 2);
    client->key("s");
    EXPECT_TRUE(says(CONTROLS.listening.sound_unavailable));
    EXPECT_TRUE(display_shows(expected_display(A0, B0, 0)));
}

// On a blind developer's own desktop, the Orca they listen with runs
// meanwhile: a test's Orca, on buses of its own, starts beside it. Here a
// process of this user named "orca" stands for it, which Orca's launcher
// takes for another Orca.
class BesideAnotherOrca : public WithOrca {
  protected:
    void SetUp() override {
        folder = drivers::make_temporary_folder("another-orca");
        ASSERT_FALSE(folder.empty());
        const std::string script = folder + "/orca";
        // The shell keeps the script's name; a sleep at a time, so that it
        // leaves nothing behind once it is ended.
        std::ofstream(script) << "#!/bin/sh\nwhile :; do sleep 1; done\n";
        chmod(script.c_str(), 0755);
        another = std::make_unique<drivers::Process>(std::vector<std::string>{script},
                                                     drivers::Process::Options{{}, true, -1});
        WithOrca::SetUp();
    }

    void TearDown() override {
        WithOrca::TearDown();
        another.reset();
        drivers::run_command({"rm", "-rf", folder});
    }

    std::string folder;
    std::unique_ptr<drivers::Process> another;
};

TEST_F(BesideAnotherOrca, OrcaStartsAndReadsTheWindow) {
    EXPECT_TRUE(orca->started());
    client->key("Tab");
    EXPECT_TRUE(says("Comprimento de onda B (nm) horizontal slider 589.6 nm"));
}

// Any value by keyboard, as a blind student sets one: a number typed on
// the focused slider and Enter, the Page keys, End and Home, each value
// heard once with its unit; text that is no number, said to be none; and
// the Motor switched by M from the micrometer, its state told, and the
// final reading said when it stops.
TEST_F(WithOrca, TypedValuesThePageKeysAndTheMotorKeyAreHeard) {
    client->key("Tab");
    client->key("Tab");
    ASSERT_TRUE(says(CONTROLS.micrometer.label));
    const std::size_t before = said().size();
    type("860");
    EXPECT_TRUE(says("860.0 µm"));
    EXPECT_TRUE(display_shows(expected_display(A0, B0, 860)));
    pumped_until([] { return false; }, 1s);
    const std::vector<std::string> heard = said();
    EXPECT_EQ(std::count(heard.begin() + static_cast<long>(before), heard.end(), "860.0 µm"), 1)
        << "heard once";
    for (const expected::HeardKey& k : expected::micrometer_keys_from_860()) {
        client->key(k.key);
        EXPECT_TRUE(says(k.heard)) << k.key;
    }
    type("60,5");
    EXPECT_TRUE(says("60.5 µm"));
    type("1.2.3");
    EXPECT_TRUE(says(CONTROLS.keys.not_a_number));
    EXPECT_TRUE(display_shows(expected_display(A0, B0, 60.5)));

    client->key("m");
    EXPECT_TRUE(says(CONTROLS.motor.told_on));
    pumped_until([] { return false; }, 1s);
    client->key("m");
    EXPECT_TRUE(says(CONTROLS.motor.told_off));
    // The reading that the motor stopped on, as the value box shows it.
    pumped_until([] { return false; }, 1s);
    const std::vector<std::string> all = said();
    ASSERT_FALSE(all.empty());
    const int steps = motor_steps_shown(A0, B0, 60.5, 40);
    ASSERT_GT(steps, 0) << "the motor took no step";
    const std::string final_reading =
        expected::readout_text(expected::reading_after_steps(60.5, steps)) + " " +
        CONTROLS.micrometer.unit;
    EXPECT_NE(
        std::find(all.end() - std::min<std::ptrdiff_t>(4, all.size()), all.end(), final_reading),
        all.end())
        << "the final reading, " << final_reading << ", is not said last";
}

// A blind student with the detector: G, the window's name as it comes,
// and what Ctrl+C and L did.
TEST_F(WithOrca, TheDetectorsWindowAndWhatItsKeysDidAreHeard) {
    const auto times_said = [&](const std::string& utterance) {
        const std::vector<std::string> all = said();
        return std::count(all.begin(), all.end(), utterance);
    };
    const Window trace = open_trace();
    ASSERT_NE(trace, 0u);
    client->focus(trace);
    EXPECT_TRUE(says(CONTROLS.detector.title));
    const std::string copied = "Dados copiados: 1 amostra.";
    client->key("c", {"Control_L"});
    EXPECT_TRUE(says(copied));
    client->key("c", {"Control_L"});
    EXPECT_TRUE(says(copied));
    client->key("l");
    EXPECT_TRUE(says(CONTROLS.detector.cleared));
    // The main window's keys work here too.
    client->key("d");
    EXPECT_TRUE(says(described(A0, B0, 0)));
    pumped_until([] { return false; }, 1s);
    EXPECT_EQ(times_said(copied), 2);
    // The keys are told with the window, once, by Orca before 48, as the
    // main window's are.
    DetectorTrace recorded;
    recorded.follow({A0, B0, 0});
    if (drivers::OrcaReader::major_version() < 48) {
        EXPECT_EQ(times_said(trace_description(recorded)), 1);
    }
}

// A blind student following the classroom guide's steps for a student who
// cannot see the screen, by ear: what Orca says, and the sound as a private
// sound server plays it, heard live. The readings come out as the guide
// gives them, within its own resolution.
class GuideByEar : public WithOrca {
  protected:
    void before_start() override {
        WithOrca::before_start();
        speakers = std::make_unique<drivers::SoundServer>();
    }

    // The program plays into the sound server; Orca's own speech, which the
    // student hears too, stays out of what is measured.
    std::vector<std::string> command() const override {
        std::vector<std::string> line = {"/usr/bin/env"};
        for (const auto& [name, value] : speakers->environment()) {
            line.push_back(name + "=" + value);
        }
        const std::vector<std::string> own = WithOrca::command();
        line.insert(line.end(), own.begin(), own.end());
        return line;
    }

    void TearDown() override {
        WithOrca::TearDown();
        speakers.reset();
    }

    // The last reading that Orca said, a number before " µm".
    double last_reading() const {
        const std::vector<std::string> all = said();
        for (auto u = all.rbegin(); u != all.rend(); ++u) {
            const std::size_t unit = u->rfind(" µm");
            if (unit != std::string::npos && unit + 4 >= u->size()) {
                const std::size_t number = u->find_last_of(' ', unit - 1);
                return std::stod(u->substr(number == std::string::npos ? 0 : number + 1));
            }
        }
        return -1;
    }

    // Listens to the sound until `silences` of its swells have faded into
    // silence, as a student hears each; presses `key` in the last.
    ::testing::AssertionResult press_at_silence(int silences, const char* key) {
        double loudest = 0;
        bool rose = false;
        int heard = 0;
        std::vector<float> pending;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(silences * 3 + 10);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<float> now = speakers->recorded_since_last();
            pending.insert(pending.end(), now.begin(), now.end());
            constexpr std::size_t WINDOW = 480; // 10 ms
            std::size_t at = 0;
            for (; at + WINDOW <= pending.size(); at += WINDOW) {
                double sum = 0;
                for (std::size_t i = at; i < at + WINDOW; ++i) {
                    sum += double(pending[i]) * pending[i];
                }
                const double loudness = std::sqrt(sum / WINDOW);
                loudest = std::max(loudest, loudness);
                if (loudness > 0.5 * loudest) {
                    rose = true;
                } else if (rose && loudness < 0.1 * loudest) {
                    rose = false;
                    if (++heard == silences) {
                        client->key(key);
                        return ::testing::AssertionSuccess();
                    }
                }
            }
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(at));
            std::this_thread::sleep_for(5ms);
        }
        return ::testing::AssertionFailure() << heard << " silences heard of " << silences;
    }

    // With the Motor just switched on: the reading that M in the
    // `silences`-th silence stops it on, as Orca says it.
    double stopped_at_silence(int silences) {
        EXPECT_TRUE(says(CONTROLS.motor.told_on));
        EXPECT_TRUE(press_at_silence(silences, "m"));
        EXPECT_TRUE(says(CONTROLS.motor.told_off));
        EXPECT_TRUE(orca->quiet(1s));
        return last_reading();
    }

    std::unique_ptr<drivers::SoundServer> speakers;
};

TEST_F(GuideByEar, TheStepsForAStudentWhoCannotSeeGiveTheGuidesNumbers) {
    // Activity 1: B typed to 589, the micrometer focused; the sound and the
    // Motor on; M at the first silence: M0, and D confirms the dark centre;
    // M again, 40 silences counted, M at the 40th: M.
    client->key("Tab");
    ASSERT_TRUE(says(CONTROLS.wavelength_b.label));
    type("589");
    ASSERT_TRUE(says("589.0 nm"));
    client->key("Tab");
    ASSERT_TRUE(says(CONTROLS.micrometer.label));
    speakers->start_recording();
    client->key("s");
    ASSERT_TRUE(says(CONTROLS.listening.sound_on));
    client->key("m");
    const double m0 = stopped_at_silence(1);
    client->key("d");
    EXPECT_TRUE(says("As duas fontes em amarelo. Centro escuro."));
    client->key("m");
    const double m = stopped_at_silence(40);
    RecordProperty("m0", std::to_string(m0));
    RecordProperty("m", std::to_string(m));
    // The guide's M0 = 1.0 and M = 60.5, each heard a step or two late, the
    // two alike: the travel is the guide's 59.5, within a few steps.
    EXPECT_NEAR(m0, 1.0, 4 * CONTROLS.motor.step);
    EXPECT_NEAR(m - m0, 59.5, 3 * CONTROLS.motor.step);
    client->key("s");
    ASSERT_TRUE(says(CONTROLS.listening.sound_off));

    // Activity 2: B back at its start value, then each vanishing reading
    // found by a typed reading and Page Up with D: the least contrast.
    client->key("Tab", {"Shift_L"});
    ASSERT_TRUE(says(CONTROLS.wavelength_b.label));
    type("589,6");
    ASSERT_TRUE(says("589.6 nm"));
    client->key("Tab");
    ASSERT_TRUE(says(CONTROLS.micrometer.label));
    const double vanishing[] = {870, 2330, 3800, 5260, 6720};
    double start = 850;
    for (const double expected_reading : vanishing) {
        SCOPED_TRACE(expected_reading);
        type(std::to_string(static_cast<int>(start)));
        ASSERT_TRUE(says(std::to_string(static_cast<int>(start)) + ".0 µm"));
        int least = 101;
        double found = start;
        for (int press = 0; press <= 40; ++press) {
            if (press > 0) {
                client->key("Prior");
                ASSERT_TRUE(says(std::to_string(static_cast<int>(start) + press) + ".0 µm"));
            }
            client->key("d");
            ASSERT_TRUE(says("As duas fontes em amarelo."));
            const std::string d = said().back();
            const std::size_t at = d.find("contraste ");
            ASSERT_NE(at, std::string::npos) << d;
            const int contrast = std::stoi(d.substr(at + 10));
            if (contrast < least) {
                least = contrast;
                found = start + press;
            }
        }
        EXPECT_NEAR(found, expected_reading, 10);
        start = found + 1460 - 20;
    }

    // Activity 3: the reading back at 0, A typed to 460 and B to 640; D
    // says each colour's dark rings and the colour where the bright rings
    // meet.
    client->key("Home");
    ASSERT_TRUE(says("0.0 µm"));
    client->key("Tab", {"Shift_L"});
    client->key("Tab", {"Shift_L"});
    ASSERT_TRUE(says(CONTROLS.wavelength_a.label));
    type("460");
    ASSERT_TRUE(says("460.0 nm"));
    client->key("Tab");
    type("640");
    ASSERT_TRUE(says("640.0 nm"));
    client->key("d");
    EXPECT_TRUE(says("Fonte A em azul: centro"));
    const std::string colours = said().back();
    EXPECT_NE(colours.find("4 anéis escuros"), std::string::npos) << colours;
    EXPECT_NE(colours.find("Fonte B em vermelho: centro"), std::string::npos) << colours;
    EXPECT_NE(colours.find("3 anéis escuros"), std::string::npos) << colours;
    EXPECT_NE(colours.find("coincidem: magenta"), std::string::npos) << colours;
}

// A desktop whose accessibility bus is started on demand, and whose
// launcher never answers: the window must be drawn and work at once, not
// after D-Bus gives up on the launcher.
class StalledAccessibilityBus : public drivers::ProgramWindow {
  protected:
    void before_start() override {
        folder = drivers::make_temporary_folder("stalled-bus");
        ASSERT_FALSE(folder.empty());
        // The launcher that the bus starts on request, which never takes
        // its name; its command line names the folder, so that it is found
        // and ended with the test.
        std::ofstream(folder + "/launcher.log").close();
        mkdir((folder + "/services").c_str(), 0700);
        std::ofstream(folder + "/services/org.a11y.Bus.service")
            << "[D-BUS Service]\nName=org.a11y.Bus\nExec=/usr/bin/tail -f " << folder
            << "/launcher.log\n";
        bus = drivers::start_session_bus(folder);
        environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder + "/bus");
        environment.emplace_back("XDG_RUNTIME_DIR", folder);
        environment.emplace_back("AT_SPI_BUS_ADDRESS", "");
        environment.emplace_back("NO_AT_BRIDGE", "");
    }

    void TearDown() override {
        ProgramWindow::TearDown();
        bus.reset();
        drivers::end_processes_naming(folder);
        drivers::run_command({"rm", "-rf", folder});
    }

    std::string folder;
    std::unique_ptr<drivers::Process> bus;
};

TEST_F(StalledAccessibilityBus, TheWindowIsDrawnAndWorksAtOnce) {
    patience = 5s;
    EXPECT_TRUE(display_shows(expected_display(A0, B0, 0)));
    client->key("Right");
    EXPECT_TRUE(display_shows(expected_display(A0 + 0.1, B0, 0)));
}

} // namespace
