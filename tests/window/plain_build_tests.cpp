// The program as a user builds it by hand on an FLTK 1.4 built from source
// and installed in a prefix of its own, configured with nothing but that
// prefix: it starts, and shows the exact start-up image.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with it.
#include <gtest/gtest.h>

#include "program_window.h"

namespace {

class PlainBuildOnAnFltkPrefix : public drivers::ProgramWindow {};

TEST_F(PlainBuildOnAnFltkPrefix, StartsWithTheSodiumDoublet) {
    EXPECT_TRUE(display_shows(drivers::expected_display(CONTROLS.wavelength_a.initial,
                                                        CONTROLS.wavelength_b.initial,
                                                        CONTROLS.micrometer.initial)));
}

} // namespace
