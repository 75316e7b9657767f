#pragma once

// The simulator's controls, as the window and the web page both show them:
// their texts (UTF-8), ranges, steps and start values, the motor's step and
// period, and the image's size. Plain data, no toolkit: the window is built
// from it, the page is written from it, and the tests compare both with it.

#include <array>
#include <string>

struct SliderControl {
    // The page's name for it (its element's id), its key in the page's
    // address (#a=589.0), and the label shown.
    const char* id;
    const char* address_key;
    const char* label;
    // Said after its value by screen readers: "589.0 nm".
    const char* unit;
    double minimum;
    double maximum;
    // Values set by hand are rounded to it; it also sets the value box's
    // decimals.
    double step;
    double initial;
};

struct MotorControl {
    const char* label;
    // Added to the micrometer's reading every period, neither rounded to
    // the slider's step nor kept within its range.
    double step;
    double period_seconds;
    // What screen readers call pressing it: its one action, as GTK's
    // buttons name theirs, and the default action that says what a press
    // does now, as Windows' readers take it.
    const char* click;
    const char* switch_on;
    const char* switch_off;
    // The key that switches it from any control, lower case, plain; and
    // what a reader is told of a switch by it where the Motor has not the
    // focus, as the button's state is told where it has.
    char key;
    const char* told_on;
    const char* told_off;
    // Said before the reading where the motor stops and the micrometer has
    // not the focus: the reading that the student writes down.
    const char* final_reading;
};

// A key that does one thing from anywhere in the window, plain, without
// modifiers, for a student who cannot see the screen; the page offers a
// button for it too, where screen readers in browse mode and on touch
// screens take the keys for themselves.
struct KeyCommand {
    char key;         // lower case
    const char* name; // the page's button
    const char* does; // how the window's hint says it
};

// What the image is, in words and in sound, and what is said of it.
struct ListeningTable {
    KeyCommand describe;
    KeyCommand sound;
    const char* sound_on;
    const char* sound_off;
    // S pressed where no sound can be played: no sound server, no device.
    const char* sound_unavailable;
    // S answers within this: the sound on, or, where it has not started
    // by then, no sound.
    double start_limit_seconds;
};

// When screen readers are told of what changes without a key: the motor's
// readings at most once an interval (each change by hand at once), and the
// image's description once the image has not changed for a while, which
// the motor's steps never let it do.
struct ReaderTimes {
    double motor_value_interval_seconds;
    double image_settle_seconds;
};

// Keys on a focused slider, beyond the arrows' one step: Home and End go
// to its ends, Page Up and Page Down this many steps, and a number typed
// (digits with a point or a comma) is set by Enter; text that is no number
// is dropped, and readers are told so.
struct SliderKeys {
    int page_steps;
    const char* not_a_number;
};

// What the web page says of itself, and where it cannot run: without
// scripts, without WebAssembly, with WebAssembly refused by the site's
// content security policy; and the touch screens' step buttons' names,
// before the slider's label ("Diminuir: Comprimento de onda A (nm)").
struct PageTable {
    const char* description;
    const char* no_script;
    const char* no_wasm;
    const char* wasm_blocked;
    const char* step_down;
    const char* step_up;
};

// Source A's wavelength set by the teacher and not shown: how the window's
// command line and the page's address name it, and what stands in for its
// value in the value box and for a screen reader.
struct MysteryTable {
    const char* option;      // --misterio=632.8
    const char* address_key; // #misterio=CODE
    const char* shown;
    const char* spoken;
};

// The detector at the screen's centre, and the window (on the page, the
// panel) that draws its trace: the window's title, which also names the
// brightness on its axis and in its data; the key that opens and closes it
// from anywhere, and the one that clears the trace there; the page's
// buttons; what readers are told; the downloaded file's name.
struct DetectorTable {
    const char* title;
    KeyCommand open;
    char clear_key; // lower case, plain; Ctrl+C copies the data
    const char* copy;
    const char* download;
    const char* clear;
    const char* copied;     // then the number of samples
    const char* downloaded; // then the number of samples and the file
    const char* cleared;
    // The page's, where G closes the panel that nothing else then tells.
    const char* closed;
    const char* file_name;
};

struct ControlTable {
    const char* title;
    // Where the title is too long: under an installed app's icon.
    const char* short_title;
    SliderControl wavelength_a; // nm
    SliderControl wavelength_b; // nm
    SliderControl micrometer;   // micrometre of reading
    MotorControl motor;
    int image_side; // pixels, square
    // What assistive technology calls the image.
    const char* image_name;
    ListeningTable listening;
    MysteryTable mystery;
    ReaderTimes readers;
    SliderKeys keys;
    PageTable page;
    DetectorTable detector;

    // The sliders in the window's order, top to bottom, which every list of
    // them follows: the window's, the page's, what assistive technology
    // reads, and the tests'.
    [[nodiscard]] constexpr std::array<const SliderControl*, 3> sliders() const {
        return {&wavelength_a, &wavelength_b, &micrometer};
    }
    // The shortest wavelength that either source may be set to, nm.
    [[nodiscard]] constexpr double shortest_wavelength_nm() const {
        return wavelength_a.minimum < wavelength_b.minimum ? wavelength_a.minimum
                                                           : wavelength_b.minimum;
    }
    // Where a slider of this table stands in that order.
    [[nodiscard]] constexpr int slider_index(const SliderControl& slider) const {
        const auto all = sliders();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i] == &slider) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

// The sodium D lines at the start, and a motor of 1.28 micrometre of
// reading per second.
inline constexpr ControlTable CONTROLS{
    "Interferômetro de Michelson",
    "Michelson",
    {"wavelength-a", "a", "Comprimento de onda A (nm)", "nm", 380, 780, 0.1, 589.0},
    {"wavelength-b", "b", "Comprimento de onda B (nm)", "nm", 380, 780, 0.1, 589.6},
    {"micrometer", "m", "Leitura do micrômetro (µm)", "µm", 0, 7000, 0.1, 0},
    {"Motor", 0.128, 0.1, "clicar", "Ligar", "Desligar", 'm', "Motor ligado.", "Motor desligado.",
     "Leitura final"},
    200,
    "Franjas de interferência das duas fontes",
    {
        {'d', "Descrever a imagem", "descreve a imagem"},
        {'s', "Som", "liga e desliga o som"},
        "Som ligado.",
        "Som desligado.",
        "Sem som: nenhum dispositivo de som disponível.",
        0.5,
    },
    {"--misterio", "misterio", "?", "valor oculto"},
    {1.0, 0.5},
    {10, "Não é um número."},
    {
        "Simulação de um interferômetro de Michelson iluminado por duas fontes monocromáticas",
        "Esta simulação precisa de JavaScript e de WebAssembly, que não estão ativos aqui. Abra "
        "esta página em um navegador atual (Chrome, Edge, Firefox ou Safari), com o JavaScript "
        "ativado.",
        "Este navegador não executa WebAssembly, de que a simulação precisa. Abra esta página em "
        "um navegador atual (Chrome, Edge, Firefox ou Safari).",
        "A configuração desta página bloqueou o WebAssembly, de que a simulação precisa: a "
        "política de segurança do site não o permite. Abra o arquivo da página diretamente, ou "
        "peça a quem cuida do site que permita 'wasm-unsafe-eval'.",
        "Diminuir",
        "Aumentar",
    },
    {
        "Brilho no centro",
        {'g', "Brilho no centro", "abre e fecha o gráfico do brilho no centro"},
        'l',
        "Copiar dados",
        "Baixar dados",
        "Limpar",
        "Dados copiados",
        "Dados baixados",
        "Gráfico limpo.",
        "Gráfico fechado.",
        "brilho-no-centro.csv",
    },
};

// Where the knob of a slider whose value is hidden rests: mid-track, which
// tells nothing of the value.
constexpr double hidden_knob(const SliderControl& slider) {
    return (slider.minimum + slider.maximum) / 2;
}

// The keys, as the window tells a screen reader about them: "Tecla D
// descreve a imagem; tecla S liga e desliga o som."
inline std::string keys_hint(const ListeningTable& listening) {
    const auto spelled = [](const KeyCommand& command) {
        return std::string(1, static_cast<char>(command.key - 'a' + 'A')) + " " + command.does;
    };
    return "Tecla " + spelled(listening.describe) + "; tecla " + spelled(listening.sound) + ".";
}

// A slider's value as a screen reader says it: the read-out, then the unit.
inline std::string spoken_value(const std::string& readout, const SliderControl& slider) {
    return readout + " " + slider.unit;
}
