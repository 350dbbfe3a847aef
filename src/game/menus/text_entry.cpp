/*
 * Reads one key per call for menu entry fields and supplies their blinking cursor. inputtext takes
 * the runtime's pending key, and a keypad key hit this frame replaces it. It returns a new string:
 * Backspace drops the last character, and an accepted character is appended while the text is
 * shorter than maxlen. Each change plays the key click when one is loaded.
 */
#include "text_entry.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "game.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

constexpr int kBackspace = 8;
constexpr int kCursorBlink = 300;  // ms

// ÃãÁáÀàÉéÍíÓóÚúçÇÜüèìòùÈÌÒÙ
constexpr std::string_view kAccented =
    "\xC3\xE3\xC1\xE1\xC0\xE0\xC9\xE9\xCD\xED\xD3\xF3\xDA\xFA\xE7\xC7\xDC\xFC\xE8\xEC\xF2\xF9\xC8\xCC\xD2\xD9";

// The keypad gives its digits by scan code whatever the lock keys say.
constexpr std::array<std::pair<int, char>, 11> kKeypad = {{
    {82, '0'}, {79, '1'}, {80, '2'}, {81, '3'}, {75, '4'}, {76, '5'},
    {77, '6'}, {71, '7'}, {72, '8'}, {73, '9'}, {83, '.'},
}};

void keyclick() {
    if (game().keyclick) trelm::PlaySound(game().keyclick);
}

}  // namespace

bool acceptsinputchar(int code) {
    // The 65 to 122 range takes A to Z, a to z and every byte between them.
    if (code == ' ' || code == '.' || (code >= '0' && code <= '9') || (code >= 65 && code <= 122)) return true;
    return code > 0 && code <= 255 && kAccented.find(static_cast<char>(code)) != std::string_view::npos;
}

std::string inputtext(const std::string& text, int maxlen) {
    int key = trelm::GetKey();
    for (const auto& [scancode, character] : kKeypad)
        if (trelm::KeyHit(scancode)) key = character;
    std::string result = text;
    if (key == kBackspace) {
        if (!result.empty()) {
            result.pop_back();
            keyclick();
        }
    } else if (acceptsinputchar(key) && static_cast<int>(result.size()) < maxlen) {
        result += static_cast<char>(key);
        keyclick();
    }
    return result;
}

// Counts whole 300 ms periods of the clock: in even ones the cursor byte shows, in odd ones
// nothing does.
std::string textcursor() { return (trelm::MilliSecs() / kCursorBlink) % 2 == 0 ? std::string(1, '\xFF') : std::string(); }

}  // namespace kamiro
