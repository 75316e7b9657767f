#include "typed_number.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

std::optional<double> typed_number(const std::string& text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), typed_number_character)) {
        return std::nullopt;
    }
    std::string number = text;
    std::replace(number.begin(), number.end(), ',', '.');
    if (number.find('.') != number.rfind('.') || number == ".") {
        return std::nullopt;
    }
    // The program never sets a locale for numbers, so strtod reads the point.
    return std::strtod(number.c_str(), nullptr);
}
