#pragma once

// The mirrors' path difference d, stated for the tests apart from the
// program's code: 0.2 m at reading 0, and this much less per micrometre of
// reading.

namespace expected {

inline constexpr double PATH_AT_ZERO_M = 0.2;
inline constexpr double PATH_M_PER_UM = 1.9768451700374246e-7;

// d in metres at a micrometer reading.
constexpr double path_m(double reading) { return PATH_AT_ZERO_M - PATH_M_PER_UM * reading; }

} // namespace expected
