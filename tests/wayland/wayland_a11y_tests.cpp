// The window as a screen reader finds it on a Wayland desktop: the program
// as a native client of a headless sway, on a private accessibility bus.
// Also as a user builds it by hand on an FLTK 1.4 with the toolkit's
// defaults, whose window decorations come from libdecor's GTK plugin: GTK
// then starts in the program as the display opens, and would offer its
// own empty tree on the bus if the program's did not come first.

#include <gtest/gtest.h>

#include "atspi_reader.h"
#include "controls.h"
#include "expected_tree.h"
#include "process.h"
#include "sway.h"

#include <memory>
#include <string>
#include <vector>

#ifndef MICHELSON_PROGRAM
#error "MICHELSON_PROGRAM must name the program under test"
#endif

namespace {

struct Build {
    const char* name;
    const char* program;
    // Whether GTK must be found in the running program, for the test to
    // show what it is about.
    bool draws_with_gtk;
};

void PrintTo(const Build& build, std::ostream* out) { *out << build.name; }

class WaylandAccessibility : public ::testing::TestWithParam<Build> {
  protected:
    void TearDown() override {
        program.reset();
        sway.reset();
    }

    std::unique_ptr<drivers::Sway> sway;
    std::unique_ptr<drivers::Process> program;
};

bool maps_library(int pid, const std::string& library) {
    return drivers::read_proc_file("/proc/" + std::to_string(pid) + "/maps").find(library) !=
           std::string::npos;
}

TEST_P(WaylandAccessibility, TheBusHasTheWindowItsControlsAndNotAnEmptyTree) {
    sway = std::make_unique<drivers::Sway>();
    drivers::Environment environment = sway->client_environment();
    drivers::AtSpiBus::get().offer_to(environment);
    // The buses' runtime folder holds in the environment now: the
    // compositor is named by its socket's full path.
    environment.emplace_back("WAYLAND_DISPLAY", sway->socket_path());
    program = std::make_unique<drivers::Process>(std::vector<std::string>{GetParam().program},
                                                 drivers::Process::Options{environment, false, -1});
    ASSERT_TRUE(sway->wait_for_view()) << "the program's window did not appear";
    if (GetParam().draws_with_gtk) {
        ASSERT_TRUE(maps_library(program->pid(), "libgtk-3"))
            << "GTK is not in the program: the toolkit draws the decorations otherwise";
    }

    const drivers::Accessible application = drivers::application_of(program->pid());
    ASSERT_TRUE(application) << "the program is not on the accessibility bus";
    EXPECT_EQ(application.name(), CONTROLS.title);
    const std::vector<drivers::Accessible> windows = application.children();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].role(), "frame");
    EXPECT_EQ(windows[0].name(), CONTROLS.title);
    const std::vector<drivers::Accessible> nodes = windows[0].children();
    ASSERT_EQ(nodes.size(), expected::CHILD_COUNT);
    EXPECT_EQ(nodes[expected::WAVELENGTH_A].name(), CONTROLS.wavelength_a.label);
    EXPECT_EQ(nodes[expected::MOTOR].role(), "toggle button");
    EXPECT_EQ(drivers::unanswered_calls(), std::vector<std::string>{});
}

// A vector rather than an array: GCC 14 misreads gtest's copy of a
// one-element array as out of bounds (-Warray-bounds).
const std::vector<Build> BUILDS = {
    {"ThisBuild", MICHELSON_PROGRAM, false},
#ifdef MICHELSON_GTK_DECORATED_PROGRAM
    {"OnAnFltkWithGtkDecorations", MICHELSON_GTK_DECORATED_PROGRAM, true},
#endif
};

INSTANTIATE_TEST_SUITE_P(Builds, WaylandAccessibility, ::testing::ValuesIn(BUILDS),
                         [](const auto& build) { return std::string(build.param.name); });

} // namespace
