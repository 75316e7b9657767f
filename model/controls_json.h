/*
 * Turns the table of controls, with the trace's layout, into one JSON object built up as a string.
 * controls_json opens the object with the titles and sliders, then appends one section after
 * another, each starting with its own comma, and the last append closes everything. Texts go
 * through json_text and floating-point numbers through json_number, while integers are written
 * directly. Some values are derived on the way, such as the keys' hint and the hidden knob's
 * place, so that a reader of the JSON need not work them out again.
 */
#pragma once

// The table of controls as JSON text, for what is not C++: the web page, its
// build and its tests. The sliders come in the table's order; numbers have
// 17 significant digits, so that every double reads back unchanged.

#include "controls.h"
#include "fringe_model.h"
#include "window_layout.h"

#include <cstdio>
#include <string>

// Puts the text in quotes, with a backslash before each quote or backslash in it: a"b becomes
// "a\"b". The other bytes pass unchanged, which suits UTF-8, since the bytes of its multi-byte
// characters never equal either of the two. The text must not be null, nor hold control characters
// such as a line break, which JSON does not allow bare in a string.
inline std::string json_text(const char* text) {
    std::string quoted = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\\') {
            quoted += '\\';
        }
        quoted += *c;
    }
    return quoted + "\"";
}

// Takes finite values only, as JSON has no way to write infinity or NaN. 0.1 comes out as
// 0.10000000000000001 and 380 as 380. The longest result, with a sign, 17 digits, a point and an
// exponent such as e-308, is 24 characters, so it fits the buffer.
inline std::string json_number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A colour as CSS and SVG write it: "rgb(0,50,160)".
inline std::string css_colour(const LayoutColour& colour) {
    return "rgb(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
           std::to_string(colour.blue) + ")";
}

inline std::string controls_json(const ControlTable& table) {
    std::string json = "{\"title\":" + json_text(table.title) +
                       ",\"short_title\":" + json_text(table.short_title) + ",\"sliders\":[";
    const auto sliders = table.sliders();
    for (const SliderControl* slider : sliders) {
        // The sliders are pointers into the table, so comparing with the first one tells where no
        // comma goes before the object.
        json += std::string(slider == sliders[0] ? "" : ",") + "{\"id\":" + json_text(slider->id) +
                ",\"address_key\":" + json_text(slider->address_key) +
                ",\"label\":" + json_text(slider->label) + ",\"unit\":" + json_text(slider->unit) +
                ",\"minimum\":" + json_number(slider->minimum) +
                ",\"maximum\":" + json_number(slider->maximum) +
                ",\"step\":" + json_number(slider->step) +
                ",\"initial\":" + json_number(slider->initial) + "}";
    }
    // The key is a single char, while json_text needs text that ends in a null, hence the
    // one-character string; it lives until the whole statement ends. The motor's click, switch_on
    // and switch_off are not written.
    json += "],\"motor\":{\"label\":" + json_text(table.motor.label) +
            ",\"step\":" + json_number(table.motor.step) +
            ",\"period_seconds\":" + json_number(table.motor.period_seconds) +
            ",\"key\":" + json_text(std::string(1, table.motor.key).c_str()) +
            ",\"told_on\":" + json_text(table.motor.told_on) +
            ",\"told_off\":" + json_text(table.motor.told_off) +
            ",\"final_reading\":" + json_text(table.motor.final_reading) +
            "},\"image_side\":" + std::to_string(table.image_side) +
            ",\"bytes_per_pixel\":" + std::to_string(BYTES_PER_PIXEL) +
            ",\"image_name\":" + json_text(table.image_name);
    const ListeningTable& listening = table.listening;
    const auto command_json = [](const KeyCommand& command) {
        return "{\"key\":" + json_text(std::string(1, command.key).c_str()) +
               ",\"name\":" + json_text(command.name) + ",\"does\":" + json_text(command.does) +
               "}";
    };
    // The hint is composed here from the two commands, so a change to a key or to its "does" text
    // reaches the JSON's hint as well.
    json += ",\"listening\":{\"describe\":" + command_json(listening.describe) +
            ",\"sound\":" + command_json(listening.sound) +
            ",\"sound_on\":" + json_text(listening.sound_on) +
            ",\"sound_off\":" + json_text(listening.sound_off) +
            ",\"sound_unavailable\":" + json_text(listening.sound_unavailable) +
            ",\"start_limit_seconds\":" + json_number(listening.start_limit_seconds) +
            ",\"keys_hint\":" + json_text(keys_hint(listening).c_str()) + "}";
    // The mystery wavelength is source A's.
    const MysteryTable& mystery = table.mystery;
    // The slider is named by its id, which matches an entry in "sliders". With a range of 380 to
    // 780 the knob is written as 580, whatever value is hidden.
    json += ",\"mystery\":{\"slider\":" + json_text(table.wavelength_a.id) +
            ",\"option\":" + json_text(mystery.option) +
            ",\"address_key\":" + json_text(mystery.address_key) +
            ",\"shown\":" + json_text(mystery.shown) + ",\"spoken\":" + json_text(mystery.spoken) +
            ",\"knob\":" + json_number(hidden_knob(table.wavelength_a)) + "}";
    json += ",\"readers\":{\"motor_value_interval_seconds\":" +
            json_number(table.readers.motor_value_interval_seconds) +
            ",\"image_settle_seconds\":" + json_number(table.readers.image_settle_seconds) + "}";
    json += ",\"keys\":{\"page_steps\":" + std::to_string(table.keys.page_steps) +
            ",\"not_a_number\":" + json_text(table.keys.not_a_number) + "}";
    const PageTable& page = table.page;
    json += ",\"page\":{\"description\":" + json_text(page.description) +
            ",\"no_script\":" + json_text(page.no_script) +
            ",\"no_wasm\":" + json_text(page.no_wasm) +
            ",\"wasm_blocked\":" + json_text(page.wasm_blocked) +
            ",\"step_down\":" + json_text(page.step_down) +
            ",\"step_up\":" + json_text(page.step_up) + "}";
    const DetectorTable& detector = table.detector;
    const LayoutBox& plot = TRACE_LAYOUT.plot;
    // The layout comes from TRACE_LAYOUT, not from the table passed in. "plot" is an array whose
    // order, x, y, width, height, a reader must know. The colours are quoted by hand, as
    // css_colour gives nothing that needs escaping. The three braces at the end close the layout,
    // the detector and the whole object, so a new section has to go before this one or move the
    // last brace.
    json +=
        ",\"detector\":{\"title\":" + json_text(detector.title) +
        ",\"open\":" + command_json(detector.open) + ",\"copy\":" + json_text(detector.copy) +
        ",\"download\":" + json_text(detector.download) +
        ",\"clear\":" + json_text(detector.clear) + ",\"cleared\":" + json_text(detector.cleared) +
        ",\"closed\":" + json_text(detector.closed) +
        ",\"file_name\":" + json_text(detector.file_name) +
        ",\"reading_axis\":" + json_text(table.micrometer.label) +
        ",\"layout\":{\"width\":" + std::to_string(TRACE_LAYOUT.width) +
        ",\"height\":" + std::to_string(TRACE_LAYOUT.height) + ",\"plot\":[" +
        std::to_string(plot.x) + "," + std::to_string(plot.y) + "," + std::to_string(plot.w) + "," +
        std::to_string(plot.h) + "],\"label_size\":" + std::to_string(TRACE_LAYOUT.label_size) +
        ",\"tick_length\":" + std::to_string(TRACE_LAYOUT.tick_length) +
        ",\"brightness_ticks\":" + std::to_string(TRACE_LAYOUT.brightness_ticks) + ",\"trace\":\"" +
        css_colour(TRACE_LAYOUT.trace) + "\",\"reading\":\"" + css_colour(TRACE_LAYOUT.reading) +
        "\",\"grid\":\"" + css_colour(TRACE_LAYOUT.grid) + "\"}}}";
    return json;
}
