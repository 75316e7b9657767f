#include "typed_number.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

std::optional<double> typed_number(const std::string& text) {
    std::string number = text;
    std::replace(number.begin(), number.end(), ',', '.');
    if (number.empty() || number.find_first_not_of("0123456789.") != std::string::npos ||
        number.find('.') != number.rfind('.') || number == ".") {
        return std::nullopt;
    }
    // The program never sets a locale for numbers, so strtod reads the point.
    return std::strtod(number.c_str(), nullptr);
}
