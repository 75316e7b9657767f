// Keys as GTK hands them to ATK's key listeners, from the toolkit's events
// and, where the toolkit speaks X11, the window system's own facts.

#include "atk_keys.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/platform.H>
#include <atk/atk.h>
#include <glib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// The toolkit speaks X11 in FLTK 1.3 always, in 1.4 where it was built with
// it; there keys come with the window system's own facts.
#if FL_API_VERSION < 10400 || defined(FLTK_USE_X11)
#define MICHELSON_KEYS_FROM_X11 1
#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

// X's modifier bits, which GTK and AT-SPI use, from the toolkit's.
guint modifier_bits(int state) {
    const std::pair<int, guint> bits[] = {{FL_SHIFT, 1U << 0},    {FL_CAPS_LOCK, 1U << 1},
                                          {FL_CTRL, 1U << 2},     {FL_ALT, 1U << 3},
                                          {FL_NUM_LOCK, 1U << 4}, {FL_META, 1U << 6}};
    guint mask = 0;
    for (const auto& [toolkit, x] : bits) {
        if ((state & toolkit) != 0) {
            mask |= x;
        }
    }
    return mask;
}

// The character a keysym types, or 0: Latin-1's keysyms are its code points,
// the keypad's digits and signs type theirs, and any other character's
// keysym is 0x01000000 plus its code point.
gunichar keysym_character(guint keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) {
        return keysym;
    }
    if (keysym >= 0xffaa && keysym <= 0xffb9) {
        return static_cast<gunichar>("*+,-./0123456789"[keysym - 0xffaa]);
    }
    if ((keysym & 0xff000000U) == 0x01000000U) {
        return keysym & 0x00ffffffU;
    }
    return 0;
}

guint character_keysym(gunichar character) {
    return character >= 0x20 && character <= 0xff && character != 0x7f ? character
                                                                       : 0x01000000U | character;
}

std::string key_name(guint keysym) {
#ifdef MICHELSON_KEYS_FROM_X11
    const char* name = XKeysymToString(keysym);
    return name != nullptr ? name : "";
#else
    static_cast<void>(keysym);
    return "";
#endif
}

// A key as GTK hands it to the listeners: the keysym that it gives with the
// modifiers held, its hardware code, the modifiers and the time, as the
// window system told them; as its text, the character it types where that
// is a visible one or Ctrl is held (a control character then), otherwise
// the key's name ("Tab", "Right", "space"), by which readers know it.
struct KeyEvent {
    AtkKeyEventStruct atk{};
    std::string text;
};

KeyEvent key_event(int event) {
    KeyEvent key;
    key.atk.type = event == FL_KEYDOWN ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    bool from_window_system = false;
#ifdef MICHELSON_KEYS_FROM_X11
#if FL_API_VERSION >= 10400
    const bool x11 = fl_x11_display() != nullptr;
#else
    const bool x11 = true;
#endif
    if (x11 && fl_xevent != nullptr &&
        fl_xevent->type == (event == FL_KEYDOWN ? KeyPress : KeyRelease)) {
        XKeyEvent x = fl_xevent->xkey;
        KeySym keysym = NoSymbol;
        char latin1[8];
        XLookupString(&x, latin1, sizeof latin1, &keysym, nullptr);
        key.atk.keyval = static_cast<guint>(keysym);
        key.atk.state = x.state;
        key.atk.keycode = static_cast<guint16>(x.keycode);
        key.atk.timestamp = static_cast<guint32>(x.time);
        from_window_system = true;
    }
#endif
    if (!from_window_system) {
        // Wayland tells no client a key's hardware code or time.
        const char* typed = Fl::event_text();
        const gunichar first = typed != nullptr && *typed != '\0' ? g_utf8_get_char(typed) : 0;
        key.atk.keyval = first >= 0x20 && g_utf8_strlen(typed, -1) == 1
                             ? character_keysym(first)
                             : static_cast<guint>(Fl::event_key());
        key.atk.state = modifier_bits(Fl::event_state());
        key.atk.timestamp = static_cast<guint32>(g_get_monotonic_time() / 1000);
    }
    gunichar character = keysym_character(key.atk.keyval);
    const bool control = (key.atk.state & (1U << 2)) != 0;
    if (character != 0 && (control || g_unichar_isgraph(character) != 0)) {
        if (control && character >= '@' && character <= '~') {
            character &= 0x1f;
        }
        gchar bytes[8] = {};
        key.atk.length = g_unichar_to_utf8(character, bytes);
        key.text = bytes;
    } else {
        key.text = key_name(key.atk.keyval);
    }
    return key;
}

} // namespace

guint AtkKeyListeners::add(AtkKeySnoopFunc function, gpointer data) {
    listeners_[++last_id_] = {function, data};
    return last_id_;
}

void AtkKeyListeners::remove(guint id) { listeners_.erase(id); }

// Every listener hears the key; any one may take it.
bool AtkKeyListeners::take(int event) {
    if (listeners_.empty()) {
        return false;
    }
    KeyEvent key = key_event(event);
    key.atk.string = key.text.data();
    std::vector<guint> ids(listeners_.size());
    std::transform(listeners_.begin(), listeners_.end(), ids.begin(),
                   [](const auto& listener) { return listener.first; });
    bool taken = false;
    for (const guint id : ids) {
        // A listener may remove itself, or another, while it is called.
        const auto found = listeners_.find(id);
        if (found != listeners_.end() &&
            found->second.function(&key.atk, found->second.data) != 0) {
            taken = true;
        }
    }
    return taken;
}
