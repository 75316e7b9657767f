/*
 * Reads a hidden wavelength for source A from typed text, a short code or the command line, and
 * writes such codes. Each way in ends at the numeric mystery_wavelength(), which holds the value
 * to A's range and rounds it to tenths of a nanometre. A code is that whole number of tenths,
 * scrambled by a multiplication and an offset modulo SPAN, so reading one undoes the same steps in
 * reverse order.
 */
#include "mystery.h"

#include "controls.h"
#include "typed_number.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

const SliderControl& SOURCE = CONTROLS.wavelength_a;

// Tenths of a nanometre; the codes' numbers.
std::int64_t tenths(double wavelength_nm) { return std::llround(wavelength_nm * 10); }

// Three base-36 digits hold 36^3 numbers; the tenths of A's range, mixed
// by a factor prime to it, and a fourth digit that checks the three.
constexpr std::int64_t SPAN = std::int64_t{36} * 36 * 36;
// SPAN is 2^6 * 3^6 and 4703 is divisible by neither 2 nor 3, so an inverse exists. Changing this
// factor, the offset or the digits changes what existing codes mean.
constexpr std::int64_t MIX = 4703;
constexpr std::int64_t UNMIX = [] {
    for (std::int64_t inverse = 1; inverse < SPAN; ++inverse) {
        if (MIX * inverse % SPAN == 1) {
            return inverse;
        }
    }
    return std::int64_t{0};
}();
static_assert(UNMIX != 0, "the mixing factor has an inverse");
constexpr std::int64_t OFFSET = 1771;
constexpr const char* DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";

std::int64_t check_digit(std::int64_t number) { return number * 31 % 36; }

} // namespace

std::optional<double> mystery_wavelength(const std::string& text) {
    const std::optional<double> number = typed_number(text);
    return number ? mystery_wavelength(*number) : std::nullopt;
}

std::optional<double> mystery_wavelength(double number) {
    // The range is checked before rounding, so a value just outside it is refused even if it would
    // round to the limit. NaN fails both comparisons and is refused too.
    if (!(number >= SOURCE.minimum && number <= SOURCE.maximum)) {
        return std::nullopt;
    }
    return static_cast<double>(tenths(number)) / 10;
}

// The tenths must lie in 0..46655, or two wavelengths would share their first three digits. For
// 632.8 nm, 6328 * 4703 + 1771 leaves 42483 modulo SPAN, which is 32, 28, 3 in base 36; the check
// digit is 6328 * 31 % 36 = 4, so the code is "ws34".
std::string mystery_code(double wavelength_nm) {
    const std::int64_t number = tenths(wavelength_nm);
    std::int64_t mixed = (number * MIX + OFFSET) % SPAN;
    std::string code(4, '0');
    for (int i = 2; i >= 0; --i) {
        code[static_cast<std::size_t>(i)] = DIGITS[mixed % 36];
        mixed /= 36;
    }
    code[3] = DIGITS[check_digit(number)];
    return code;
}

std::optional<double> mystery_from_code(const std::string& code) {
    if (code.size() != 4) {
        return std::nullopt;
    }
    std::int64_t digits[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        // strchr also finds the string's terminator, so a null character would otherwise pass as
        // digit 36. Capital letters are refused, as DIGITS has none.
        const char* const digit = code[i] != '\0' ? std::strchr(DIGITS, code[i]) : nullptr;
        if (digit == nullptr) {
            return std::nullopt;
        }
        digits[i] = digit - DIGITS;
    }
    const std::int64_t mixed = (digits[0] * 36 + digits[1]) * 36 + digits[2];
    // A mixed value below OFFSET gives a negative remainder, hence the added SPAN: 0 becomes
    // -1771, then 44885. The product with UNMIX can pass 2^31, so it needs the 64-bit type.
    const std::int64_t number = ((mixed - OFFSET) % SPAN + SPAN) % SPAN * UNMIX % SPAN;
    if (digits[3] != check_digit(number)) {
        return std::nullopt;
    }
    // A's range, as a wavelength in clear is held to it.
    return mystery_wavelength(static_cast<double>(number) / 10);
}

namespace {

std::string number_text(double value) {
    // to_string writes six decimals: "632.800000" is cut to "632.8", and "400.000000" to "400."
    // and then "400". The point stops the cut before the zeros of the whole part.
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string what_is_taken() {
    return std::string(CONTROLS.mystery.option) + "=NM, com NM de " + number_text(SOURCE.minimum) +
           " a " + number_text(SOURCE.maximum) + " (como " + CONTROLS.mystery.option +
           "=632.8), ou --help";
}

} // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine line;
    const std::string option = CONTROLS.mystery.option;
    // Stops at the first error; a later wavelength replaces an earlier one. --help does not end
    // the loop, so help and an error can both be set.
    for (int i = 1; i < argc && line.error.empty(); ++i) {
        const std::string argument = argv[i];
        std::optional<std::string> value;
        if (argument == option) {
            value = i + 1 < argc ? std::optional<std::string>(argv[++i]) : std::nullopt;
            if (!value) {
                line.error =
                    "michelson: " + option + " sem comprimento de onda; aceita " + what_is_taken();
            }
        } else if (argument.rfind(option + "=", 0) == 0) {
            // Nothing after the equals sign gives an empty text, not an absent value, so it
            // reaches the check below and is refused there.
            value = argument.substr(option.size() + 1);
        } else if (argument == "--help") {
            line.help = true;
        } else {
            line.error =
                "michelson: opção desconhecida: " + argument + "; aceita " + what_is_taken();
        }
        if (value) {
            line.mystery_nm = mystery_wavelength(*value);
            if (!line.mystery_nm) {
                line.error = "michelson: " + option + " não aceita \"" + *value + "\"; aceita " +
                             what_is_taken();
            }
        }
    }
    return line;
}

// The limits printed are the ones mystery_wavelength() checks, so the help follows the table of
// controls.
std::string command_line_help() {
    return std::string("Uso: michelson [") + CONTROLS.mystery.option +
           "=NM]\n"
           "Simula um interferômetro de Michelson iluminado por duas fontes.\n\n  " +
           CONTROLS.mystery.option + "=NM  a fonte A com o comprimento de onda NM, em nm, de " +
           number_text(SOURCE.minimum) + " a " + number_text(SOURCE.maximum) +
           ", sem mostrar o valor:\n"
           "                 um comprimento de onda misterioso, para os alunos medirem\n"
           "  --help         mostra esta ajuda\n";
}
