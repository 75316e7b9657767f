// The pixel widget's buffer, without a display: its size as constructed,
// and none where one cannot be allocated.

#include "Fl_FastImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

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

} // namespace
