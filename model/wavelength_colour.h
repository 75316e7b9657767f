#pragma once

// Approximate display colour of monochromatic light. Each component is a
// double in 0..255 (not yet truncated); anything outside 380..780 nm, and
// NaN, is black.
void wavelength_to_rgb(double wavelength_nm, double& red, double& green, double& blue);
