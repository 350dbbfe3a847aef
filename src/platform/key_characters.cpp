#include "platform/key_characters.hpp"

#include <array>

namespace trelm {

namespace {

struct KeyChars {
    char plain, shifted;
};

// Set-1 scan codes 0..127 of a US keyboard. The keypad's digits and point
// are navigation keys without Num Lock, which is not taken into account.
constexpr std::array<KeyChars, 128> kUsLayout = [] {
    std::array<KeyChars, 128> t{};
    auto set = [&t](int code, char plain, char shifted) { t[static_cast<std::size_t>(code)] = {plain, shifted}; };
    set(0x01, 27, 27);
    const char* digits = "1234567890";
    const char* shiftedDigits = "!@#$%^&*()";
    for (int i = 0; i < 10; ++i) set(0x02 + i, digits[i], shiftedDigits[i]);
    set(0x0C, '-', '_');
    set(0x0D, '=', '+');
    set(0x0E, 8, 8);
    set(0x0F, 9, 9);
    const char* top = "qwertyuiop";
    for (int i = 0; i < 10; ++i) set(0x10 + i, top[i], static_cast<char>(top[i] - 32));
    set(0x1A, '[', '{');
    set(0x1B, ']', '}');
    set(0x1C, 13, 13);
    const char* middle = "asdfghjkl";
    for (int i = 0; i < 9; ++i) set(0x1E + i, middle[i], static_cast<char>(middle[i] - 32));
    set(0x27, ';', ':');
    set(0x28, '\'', '"');
    set(0x29, '`', '~');
    set(0x2B, '\\', '|');
    const char* bottom = "zxcvbnm";
    for (int i = 0; i < 7; ++i) set(0x2C + i, bottom[i], static_cast<char>(bottom[i] - 32));
    set(0x33, ',', '<');
    set(0x34, '.', '>');
    set(0x35, '/', '?');
    set(0x37, '*', '*');
    set(0x39, ' ', ' ');
    set(0x4A, '-', '-');
    set(0x4E, '+', '+');
    set(0x56, '\\', '|');  // the 105th key gives the same as the backslash key on a US layout
    return t;
}();

}  // namespace

int navigationCharacter(int key) {
    switch (key) {
        case 199: return 1;   // Home
        case 207: return 2;   // End
        case 210: return 3;   // Insert
        case 211: return 4;   // Delete
        case 201: return 5;   // Page Up
        case 209: return 6;   // Page Down
        case 200: return 28;  // Up
        case 208: return 29;  // Down
        case 205: return 30;  // Right
        case 203: return 31;  // Left
        default: return 0;
    }
}

int controlCharacter(int plain, int shifted, bool shift) {
    if (shift && shifted == '^') return 30;
    if (shift && shifted == '_') return 31;
    if (plain >= 'a' && plain <= 'z') return plain - 'a' + 1;
    switch (plain) {
        case '[': return 27;
        case '\\': return 28;
        case ']': return 29;
        case ' ': return ' ';
        case 13: return 10;
        case 8: return 127;
        case 27: return 27;
        default: return 0;
    }
}

int usKeyCharacter(int key, KeyModifiers m) {
    if (const int c = navigationCharacter(key)) return c;
    const int code = key & 127;
    if (code == 0) return 0;
    // Control with alt picks the third level, which a US layout leaves
    // empty; its right alt key is a plain alt key.
    if (m.control && (m.alt || m.altGr)) return 0;
    const KeyChars k = kUsLayout[static_cast<std::size_t>(code)];
    if (m.control)
        return controlCharacter(static_cast<unsigned char>(k.plain), static_cast<unsigned char>(k.shifted), m.shift);
    return static_cast<unsigned char>(m.shift ? k.shifted : k.plain);
}

}  // namespace trelm
