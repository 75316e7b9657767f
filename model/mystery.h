#pragma once

// A mystery wavelength: source A set by the teacher to a wavelength that
// the student is not shown, for measuring it from its fringes. The window
// takes it from its command line, the page from its address, where it goes
// as a short code that no one reads at a glance: it keeps a class exercise
// fair, it is no secret.

#include <optional>
#include <string>

// The wavelength in nm as slider A keeps it (rounded to its step), or
// nothing where `text` is no plain decimal number (with a point or a comma)
// within A's range.
std::optional<double> mystery_wavelength(const std::string& text);
// The same for a number already read: rounded, or nothing outside the range
// (or not a number).
std::optional<double> mystery_wavelength(double number);
// The code of a wavelength that mystery_wavelength takes: four letters and
// digits.
std::string mystery_code(double wavelength_nm);
// The wavelength of a code, or nothing where it is no code of one.
std::optional<double> mystery_from_code(const std::string& code);

// The window's command line: --misterio=NM (or --misterio NM), --help, and
// nothing else.
struct CommandLine {
    std::optional<double> mystery_nm;
    bool help = false;
    // One line that names what is wrong and what is taken; empty when all
    // is well.
    std::string error;
};
CommandLine read_command_line(int argc, const char* const* argv);
// What --help prints.
std::string command_line_help();
