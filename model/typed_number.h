#pragma once

// A number as a student or a teacher types it: digits with at most one
// decimal point, or a decimal comma, as Portuguese writes it ("632,8").

#include <optional>
#include <string>

// The number, or nothing for any other text: an empty one, a sign, spaces,
// an exponent, a second separator.
std::optional<double> typed_number(const std::string& text);

// Whether `character` may be part of such a number.
constexpr bool typed_number_character(char character) {
    return (character >= '0' && character <= '9') || character == '.' || character == ',';
}
