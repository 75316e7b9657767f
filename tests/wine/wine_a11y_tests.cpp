// The Windows program as a screen reader finds it: through MSAA (oleacc),
// read by a small client of the tests' own that runs under Wine beside it.
// The tree with each child's role, name, value, state and place; a value
// put and the Motor's default action, with the image following exactly;
// and the focus, value and state events that the program sends.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "expected_tree.h"
#include "fringe_description.h"
#include "program_window.h"
#include "wine_prefix.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#ifndef MICHELSON_MSAA_READER
#error "MICHELSON_MSAA_READER must name the MSAA client"
#endif

namespace {

using namespace std::chrono_literals;
using drivers::expected_display;

constexpr double A0 = CONTROLS.wavelength_a.initial;
constexpr double B0 = CONTROLS.wavelength_b.initial;

// The children's MSAA child ids, and as the client's commands write them.
constexpr long A_ID = expected::msaa_id(expected::WAVELENGTH_A);
constexpr long B_ID = expected::msaa_id(expected::WAVELENGTH_B);
constexpr long MICROMETER_ID = expected::msaa_id(expected::MICROMETER);
constexpr long MOTOR_ID = expected::msaa_id(expected::MOTOR);
constexpr long IMAGE_ID = expected::msaa_id(expected::IMAGE);
std::string id(long child) { return std::to_string(child); }

// A number as a Portuguese keyboard types it, with a decimal comma.
std::string with_comma(double value) {
    std::string text = (std::ostringstream() << value).str();
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// MSAA's numbers.
constexpr long ROLE_CLIENT = 10;
constexpr long STATE_FOCUSED = 0x4;
constexpr long STATE_PRESSED = 0x8;
constexpr long STATE_CHECKED = 0x10;
constexpr long STATE_READONLY = 0x40;
constexpr long STATE_FOCUSABLE = 0x100000;

struct Node {
    long role = -1;
    long state = 0;
    long x = 0, y = 0, w = 0, h = 0;
    std::string name, value, action, description;
};

struct Reading {
    std::map<long, Node> nodes; // child id: 0 for the client area
    std::string focus;
    std::vector<std::string> answers; // "set 0x0", "event value 3", ...
};

Reading parse(const std::string& output) {
    Reading reading;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // The client's standard output is a Windows text stream.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        std::string word;
        long id = 0;
        words >> word;
        if (word == "node") {
            Node& node = reading.nodes[(words >> id, id)];
            std::string skip;
            words >> skip >> node.role >> skip >> std::hex >> node.state >> std::dec >> skip >>
                node.x >> node.y >> node.w >> node.h;
        } else if (word == "name" || word == "value" || word == "action" || word == "description") {
            words >> id;
            std::string text;
            std::getline(words, text);
            text = text.empty() ? text : text.substr(1);
            Node& node = reading.nodes[id];
            (word == "name"          ? node.name
             : word == "value"       ? node.value
             : word == "description" ? node.description
                                     : node.action) = text;
        } else if (word == "focus") {
            words >> reading.focus;
        } else if (!word.empty() && word != "children") {
            reading.answers.push_back(line);
        }
    }
    return reading;
}

// What UI Automation's proxy of MSAA makes of the Motor: a check box
// (control type 50002) whose toggle state is 1 while on and 0 while off.
// Wine 8's proxy has no Toggle pattern yet and answers E_NOTIMPL, where
// Windows' derives it from STATE_SYSTEM_CHECKED; that part is then
// Windows' alone to show.
::testing::AssertionResult automation_sees_the_motor(const std::vector<std::string>& answers,
                                                     bool on) {
    const std::string expected = "uia " + id(MOTOR_ID) + " control 50002 toggle ";
    for (const std::string& answer : answers) {
        if (answer.rfind("uia ", 0) != 0) {
            continue;
        }
        if (answer == expected + (on ? "1" : "0") || answer == expected + "0x80004001") {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "UI Automation sees " << answer;
    }
    return ::testing::AssertionFailure() << "no answer through UI Automation";
}

class WineAccessibility : public drivers::ProgramWindow {
  protected:
    // Runs the client with these commands to its end.
    Reading read(const std::vector<std::string>& commands) {
        std::vector<std::string> arguments{MICHELSON_MSAA_READER};
        arguments.insert(arguments.end(), commands.begin(), commands.end());
        const auto result = drivers::run_command(drivers::WinePrefix::wine(arguments), environment,
                                                 std::chrono::minutes(2));
        EXPECT_TRUE(result && result->status == 0)
            << "the MSAA client failed: " << (result ? result->output : "not run");
        return result ? parse(result->output) : Reading{};
    }
};

TEST_F(WineAccessibility, ReadsTheClientAreaItsChildrenAndTheirValues) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    const Reading tree = read({"tree"});
    ASSERT_EQ(tree.nodes.size(), expected::CHILD_COUNT + 1);
    const Node& area = tree.nodes.at(expected::MSAA_CLIENT_AREA);
    EXPECT_EQ(area.role, ROLE_CLIENT);
    EXPECT_EQ(area.name, CONTROLS.title);

    // Child ids from 1, in the table's order.
    const std::vector<expected::AccessibleChild> children = expected::accessible_children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Node& node = tree.nodes.at(static_cast<long>(expected::msaa_id(i)));
        SCOPED_TRACE(children[i].name);
        EXPECT_EQ(node.role, children[i].msaa_role);
        EXPECT_EQ(node.name, children[i].name);
        EXPECT_EQ(node.value, children[i].value_text.empty() ? "-" : children[i].value_text);
    }
    for (const long slider : {A_ID, B_ID, MICROMETER_ID}) {
        EXPECT_NE(tree.nodes.at(slider).state & STATE_FOCUSABLE, 0);
    }
    const Node& motor = tree.nodes.at(MOTOR_ID);
    EXPECT_EQ(motor.state & (STATE_CHECKED | STATE_PRESSED), 0);
    EXPECT_EQ(motor.action, "Ligar");

    const Node& image = tree.nodes.at(IMAGE_ID);
    EXPECT_NE(image.state & STATE_READONLY, 0);
    // The window tells of the keys; the image, of what it shows.
    EXPECT_EQ(area.description, keys_hint(CONTROLS.listening));
    EXPECT_EQ(image.description,
              description_text(describe_fringes({A0, B0, 0}, CONTROLS.image_side)));
    // On the screen, where the window's client area lies.
    EXPECT_EQ(std::vector({image.x - area.x, image.y - area.y, image.w, image.h}),
              std::vector<long>(
                  {LAYOUT.display.x, LAYOUT.display.y, LAYOUT.display.w, LAYOUT.display.h}));
    // The toolkit puts the focus on the first slider.
    EXPECT_EQ(tree.focus, id(A_ID));
    EXPECT_NE(tree.nodes.at(A_ID).state & STATE_FOCUSED, 0);
}

TEST_F(WineAccessibility, AValuePutIsRoundedClampedAndDrawn) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    // The same cases as through AT-SPI, with a decimal comma, as a
    // Portuguese keyboard gives it. Then text that is no number, and the
    // Motor and the image, which have no value to put.
    std::vector<std::string> commands;
    std::vector<std::string> answers;
    for (const expected::PutValue& put : expected::put_values()) {
        commands.insert(commands.end(),
                        {"set", id(expected::msaa_id(put.child)), with_comma(put.put)});
        answers.emplace_back("set 0x0");
    }
    commands.insert(commands.end(), {"set", id(MICROMETER_ID), "abc", "set", id(MOTOR_ID), "1",
                                     "set", id(IMAGE_ID), "1", "tree"});
    answers.insert(answers.end(), {"set 0x80070057", "set 0x80020003", "set 0x80020003"});
    const Reading after = read(commands);
    EXPECT_EQ(after.answers, answers);
    const std::vector<double> kept = expected::values_after_puts();
    for (const SliderControl* slider : CONTROLS.sliders()) {
        const std::size_t child = static_cast<std::size_t>(CONTROLS.slider_index(*slider));
        EXPECT_EQ(after.nodes.at(static_cast<long>(expected::msaa_id(child))).value,
                  expected::spoken_value(kept[child], *slider));
    }
    EXPECT_TRUE(display_shows(expected_display(kept[0], kept[1], kept[2])));
}

// The Motor is Win32's own push-like check box: every MSAA reader says both
// on and off, and UI Automation's proxy, through which Narrator and Voice
// Access read MSAA, makes it a check box with a toggle state.
TEST_F(WineAccessibility, TheMotorsDefaultActionSwitchesItAndItsStateSaysSo) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    const Reading on = read({"do", id(MOTOR_ID), "tree", "uia", id(MOTOR_ID)});
    EXPECT_EQ(on.nodes.at(MOTOR_ID).state & (STATE_CHECKED | STATE_PRESSED), STATE_CHECKED);
    EXPECT_EQ(on.nodes.at(MOTOR_ID).action, "Desligar");
    EXPECT_TRUE(automation_sees_the_motor(on.answers, true));
    const drivers::Image running = display();
    EXPECT_TRUE(drivers::wait_until([&] { return display() != running; }));

    const Reading off = read({"do", id(MOTOR_ID), "tree", "uia", id(MOTOR_ID)});
    EXPECT_EQ(off.nodes.at(MOTOR_ID).state & (STATE_CHECKED | STATE_PRESSED), 0);
    EXPECT_TRUE(automation_sees_the_motor(off.answers, false));
    const int steps = motor_steps_shown(A0, B0, 0, 1000);
    ASSERT_GE(steps, 1);
    EXPECT_EQ(read({"tree"}).nodes.at(MICROMETER_ID).value,
              expected::spoken_value(expected::reading_after_steps(0, steps), CONTROLS.micrometer));
}

TEST_F(WineAccessibility, FocusValueAndStateChangesAreTold) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    // The listener says when it listens, and listens until told to stop:
    // a client's start under Wine takes seconds, more on a loaded machine.
    const drivers::TemporaryFolder signals("msaa-listen");
    const std::string ready = signals.path() + "/ready";
    const std::string stop = signals.path() + "/stop";
    auto listening = std::async(std::launch::async, [&] {
        // Wine's drive Z: is the machine's root.
        return read({"listen", "Z:" + ready, "Z:" + stop});
    });
    const auto exists = [](const std::string& path) { return access(path.c_str(), F_OK) == 0; };
    const bool heard_ready = drivers::wait_until([&] { return exists(ready); }, 60s);
    // At least three seconds; more where starting a client under Wine is slow.
    double motor_seconds = 0;
    if (heard_ready) {
        client->key("Tab");
        client->key("Tab");
        client->key("Right");
        const auto motor_from = std::chrono::steady_clock::now();
        read({"do", id(MOTOR_ID)});
        std::this_thread::sleep_for(3s);
        read({"do", id(MOTOR_ID)});
        motor_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - motor_from).count();
        // The image settles once the motor has stopped.
        std::this_thread::sleep_for(3s);
    }
    std::ofstream(stop).put('\n');
    const Reading heard = listening.get();
    ASSERT_TRUE(heard_ready) << "the listener never listened";
    const auto count = [&](const std::string& event) {
        return std::count(heard.answers.begin(), heard.answers.end(), event);
    };
    ASSERT_EQ(count("listening yes"), 1) << "no events can be heard";
    EXPECT_EQ(count("event focus " + id(B_ID)), 1);
    EXPECT_EQ(count("event focus " + id(MICROMETER_ID)), 1);
    EXPECT_GE(count("event state " + id(MOTOR_ID)), 2);
    // Right on the micrometer, then the motor for a few seconds: a value
    // event a second, not ten.
    EXPECT_GE(count("event value " + id(MICROMETER_ID)), 2);
    EXPECT_LE(count("event value " + id(MICROMETER_ID)), motor_seconds + 3)
        << "the motor ran for " << motor_seconds << " s";
    // The image's description, once the image has settled after Right and
    // after the motor, and not on its steps; told where it has changed,
    // which depends on where the motor stopped.
    const std::string at_start =
        description_text(describe_fringes({A0, B0, 0}, CONTROLS.image_side));
    const std::string at_end = read({"tree"}).nodes.at(IMAGE_ID).description;
    EXPECT_GE(count("event description " + id(IMAGE_ID)), at_end != at_start ? 1 : 0)
        << "at the end: " << at_end;
    EXPECT_LE(count("event description " + id(IMAGE_ID)), 2);
}

// D and S under Wine: Wine 8 has no UI Automation notification for D to
// raise, and its sound goes where Wine sends it; either way the window
// goes on as before.
TEST_F(WineAccessibility, DAndSLeaveTheWindowWorking) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    for (const char* key : {"d", "s", "d", "s", "Right"}) {
        client->key(key);
    }
    EXPECT_TRUE(display_shows(expected_display(A0 + 0.1, B0, 0)));
    EXPECT_EQ(read({"tree"}).nodes.at(A_ID).value, "589.1 nm");
}

// A mystery wavelength: MSAA tells no number of it.
class WineHiddenWavelength : public WineAccessibility {
  protected:
    std::vector<std::string> command() const override {
        std::vector<std::string> line = WineAccessibility::command();
        line.push_back(std::string(CONTROLS.mystery.option) + "=632.8");
        return line;
    }
};

TEST_F(WineHiddenWavelength, NoChildTellsTheNumber) {
    ASSERT_TRUE(display_shows(expected_display(632.8, B0, 0)));
    const Reading tree = read({"tree", "set", id(A_ID), "500", "tree"});
    for (const auto& [id, node] : tree.nodes) {
        for (const std::string& text : {node.name, node.value, node.description}) {
            EXPECT_EQ(text.find("632"), std::string::npos) << id << ": " << text;
        }
    }
    EXPECT_EQ(tree.nodes.at(A_ID).value, CONTROLS.mystery.spoken);
    constexpr long STATE_UNAVAILABLE = 0x1;
    EXPECT_NE(tree.nodes.at(A_ID).state & STATE_UNAVAILABLE, 0);
    EXPECT_TRUE(display_shows(expected_display(632.8, B0, 0))) << "A took a value";
}

// "Move the focus here" while another window has the keyboard is refused,
// as native controls refuse it; once the window has it again, it works.
TEST_F(WineAccessibility, AFocusAskedForWhileAnotherWindowHasTheKeyboardIsRefused) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    // Another program's window takes the foreground, as Windows gives it.
    Reading away = read({"away", "tree"});
    ASSERT_EQ(away.answers, std::vector<std::string>({"away foreground"}));
    EXPECT_EQ(away.focus, "none");
    away = read({"away", "focus", id(MICROMETER_ID), "tree"});
    EXPECT_EQ(away.answers, std::vector<std::string>({"away foreground", "focus-set 0x1"}));
    EXPECT_EQ(away.focus, "none");
    EXPECT_EQ(away.nodes.at(MICROMETER_ID).state & STATE_FOCUSED, 0);

    // The user comes back with a click on the window's image, which takes
    // no focus of its own.
    click({drivers::DISPLAY_X + 100, drivers::DISPLAY_Y + 100});
    Reading back;
    drivers::wait_until([&] {
        return (back = read({"focus", id(MICROMETER_ID), "tree"})).focus == id(MICROMETER_ID);
    });
    EXPECT_EQ(back.answers, std::vector<std::string>({"focus-set 0x0"}));
    EXPECT_NE(back.nodes.at(MICROMETER_ID).state & STATE_FOCUSED, 0);
}

// Clients that call IAccessible late-bound, through IDispatch: JAWS
// scripts, AutoHotkey's Acc library.
TEST_F(WineAccessibility, LateBoundClientsReadTheSameNames) {
    ASSERT_TRUE(display_shows(expected_display(A0, B0, 0)));
    const Reading late = read({"late", "0", "late", id(B_ID), "late", id(MOTOR_ID)});
    EXPECT_EQ(late.answers,
              std::vector<std::string>({std::string("late 0 ") + CONTROLS.title,
                                        "late " + id(B_ID) + " " + CONTROLS.wavelength_b.label,
                                        "late " + id(MOTOR_ID) + " " + CONTROLS.motor.label}));
}

} // namespace
