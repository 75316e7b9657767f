#pragma once

// The images of a failed comparison, kept for a look: the shown and the
// expected image as PNG files in MICHELSON_ARTIFACT_DIR, named after the
// running test (a parametrised test's "/" becomes "-", so that the name is
// one file's).

#include "image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#ifndef MICHELSON_ARTIFACT_DIR
#error "MICHELSON_ARTIFACT_DIR must name a folder for failure images"
#endif

namespace drivers {

// Writes STEM-shown.png and STEM-expected.png, STEM being the test's name and
// `number`, and returns the words that name them for a failure message.
inline std::string save_failure_images(const Image& shown, const Image& expected, int number) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string(test->test_suite_name()) + "." + test->name() + "-" + std::to_string(number);
    std::replace(name.begin(), name.end(), '/', '-');
    const std::string stem = std::string(MICHELSON_ARTIFACT_DIR) + "/" + name;
    write_png(stem + "-shown.png", shown);
    write_png(stem + "-expected.png", expected);
    return "see " + stem + "-shown.png and " + stem + "-expected.png";
}

} // namespace drivers
