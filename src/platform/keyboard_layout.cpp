#include "platform/keyboard_layout.hpp"

#include <SDL.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
// The header names a field "explicit", a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>

#include "platform/windows_1252.hpp"

namespace trelm {

namespace {

// The X key code of a key number. X servers on Linux number keys as the
// kernel does plus 8, and the kernel numbers the keys of the first 88 scan
// codes as the scan codes themselves; the few other keys that type
// characters are listed. 0 for keys that type nothing.
xkb_keycode_t xKeycode(int key) {
    if (key > 0 && key <= 0x58) return static_cast<xkb_keycode_t>(key + 8);
    switch (key) {
        case 0x73: return 89 + 8;   // "/?" of Brazilian keyboards, Ro of Japanese ones
        case 0x7D: return 124 + 8;  // yen
        case 0x8D: return 117 + 8;  // keypad =
        case 0x9C: return 96 + 8;   // keypad Enter
        case 0xB3: return 121 + 8;  // keypad comma (the keypad's "." on Brazilian keyboards)
        case 0xB5: return 98 + 8;   // keypad /
        default: return 0;
    }
}

template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

const char* composeLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return "C";
}

constexpr xkb_keycode_t kRightAltKeycode = 100 + 8;

int toCharacter(xkb_keysym_t sym) { return unicodeToWindows1252(xkb_keysym_to_utf32(sym)); }

}  // namespace

struct KeyboardLayout::X {
    Owned<xcb_connection_t, xcb_disconnect> connection;
    Owned<xkb_context, xkb_context_unref> context;
    Owned<xkb_keymap, xkb_keymap_unref> keymap;
    Owned<xkb_state, xkb_state_unref> state;
    Owned<xkb_compose_table, xkb_compose_table_unref> composeTable;
    Owned<xkb_compose_state, xkb_compose_state_unref> compose;
    std::int32_t device = -1;
    xkb_mod_mask_t shiftMask = 0, thirdLevelMask = 0;

    // The server's keymap; false when it cannot be read.
    bool readKeymap() {
        keymap.reset(xkb_x11_keymap_new_from_device(context.get(), connection.get(), device,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap) return false;
        state.reset(xkb_state_new(keymap.get()));
        if (!state) return false;
        auto mask = [this](const char* name) {
            const xkb_mod_index_t i = xkb_keymap_mod_get_index(keymap.get(), name);
            return i == XKB_MOD_INVALID ? 0u : 1u << i;
        };
        shiftMask = mask(XKB_MOD_NAME_SHIFT);
        thirdLevelMask = mask("LevelThree");
        if (!thirdLevelMask) thirdLevelMask = mask("Mod5");
        return true;
    }

    // The layout group the server has now (a program may switch layouts
    // while the program runs).
    xkb_layout_index_t group() {
        Owned<xkb_state, xkb_state_unref> now(xkb_x11_state_new_from_device(keymap.get(), connection.get(), device));
        return now ? xkb_state_serialize_layout(now.get(), XKB_STATE_LAYOUT_EFFECTIVE) : 0;
    }

    // Asks the server to say when its keymap changes (another layout set).
    void watchKeymap() {
        constexpr std::uint16_t kEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        xcb_xkb_select_events(connection.get(), static_cast<xcb_xkb_device_spec_t>(device), kEvents, 0, kEvents,
                              0xFF, 0xFF, nullptr);
        xcb_flush(connection.get());
    }

    // Reads the keymap again when the server said it changed; false when it
    // can no longer be read.
    bool keymapCurrent() {
        bool changed = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(connection.get())) {
            changed = true;
            std::free(e);
        }
        return !changed || readKeymap();
    }

    int character(int key, KeyModifiers m) {
        const xkb_keycode_t code = xKeycode(key);
        if (code == 0) return 0;
        const xkb_layout_index_t layout = group();
        auto symWith = [&](xkb_mod_mask_t mods, xkb_keycode_t of) {
            xkb_state_update_mask(state.get(), mods, 0, 0, 0, 0, layout);
            return xkb_state_key_get_one_sym(state.get(), of);
        };
        // The right alt key is AltGr only where the layout makes it one.
        const xkb_keysym_t rightAlt = symWith(0, kRightAltKeycode);
        const bool altGr = m.altGr && (rightAlt == XKB_KEY_ISO_Level3_Shift || rightAlt == XKB_KEY_Mode_switch);
        if (m.altGr && !altGr) m.alt = true;
        const bool third = altGr || (m.control && m.alt);
        if (m.control && !third)
            return controlCharacter(toCharacter(symWith(0, code)), toCharacter(symWith(shiftMask, code)), m.shift);
        const xkb_keysym_t sym = symWith((m.shift ? shiftMask : 0) | (third ? thirdLevelMask : 0), code);
        // A key without a third level types nothing with AltGr, as on the
        // layouts' home systems.
        if (third && xkb_state_key_get_level(state.get(), code, layout) < 2) return 0;
        if (!compose) return toCharacter(sym);
        if (xkb_compose_state_feed(compose.get(), sym) == XKB_COMPOSE_FEED_IGNORED) return toCharacter(sym);
        switch (xkb_compose_state_get_status(compose.get())) {
            case XKB_COMPOSE_COMPOSING: return 0;
            case XKB_COMPOSE_COMPOSED: {
                char text[16] = {};
                xkb_compose_state_get_utf8(compose.get(), text, sizeof text);
                xkb_compose_state_reset(compose.get());
                const std::string typed = utf8ToWindows1252(text);
                return typed.size() == 1 ? static_cast<unsigned char>(typed[0]) : 0;
            }
            case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(compose.get()); return 0;
            case XKB_COMPOSE_NOTHING: break;
        }
        return toCharacter(sym);
    }
};

KeyboardLayout::KeyboardLayout() = default;
KeyboardLayout::~KeyboardLayout() = default;

int KeyboardLayout::character(int key, KeyModifiers modifiers) {
    if (const int c = navigationCharacter(key)) return c;
    if (!opened_) {
        opened_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "x11") == 0) {
            auto x = std::make_unique<X>();
            x->connection.reset(xcb_connect(nullptr, nullptr));
            x->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
            if (x->context) xkb_context_set_log_level(x->context.get(), XKB_LOG_LEVEL_CRITICAL);
            if (!xcb_connection_has_error(x->connection.get()) && x->context &&
                xkb_x11_setup_xkb_extension(x->connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION,
                                            XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                            nullptr, nullptr, nullptr, nullptr)) {
                x->device = xkb_x11_get_core_keyboard_device_id(x->connection.get());
                if (x->device >= 0 && x->readKeymap()) {
                    x->watchKeymap();
                    x->composeTable.reset(xkb_compose_table_new_from_locale(x->context.get(), composeLocale(),
                                                                            XKB_COMPOSE_COMPILE_NO_FLAGS));
                    if (x->composeTable)
                        x->compose.reset(xkb_compose_state_new(x->composeTable.get(), XKB_COMPOSE_STATE_NO_FLAGS));
                    x_ = std::move(x);
                }
            }
        }
    }
    if (x_ && !x_->keymapCurrent()) x_.reset();
    return x_ ? x_->character(key, modifiers) : usKeyCharacter(key, modifiers);
}

}  // namespace trelm
