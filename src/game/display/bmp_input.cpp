/*
 * Drains the keys typed since the last frame into a one-line text, then draws the prompt, the text
 * and a blinking underscore in a bitmap font. The blink timing is one file-level rate shared by
 * every caller of bmpinput, so a rate set by one user stays in force for the next until it is set
 * again.
 */
#include "bmp_input.hpp"

#include "bitmap_font.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

struct CursorRate {
    int on = 500, off = 500;
};

CursorRate& cursorRate() {
    static CursorRate rate;
    return rate;
}

// With off at or below 0 the cursor never hides, and with on at or below 0 it never shows.
// Otherwise the clock's place in the on+off period decides: with 500/500, a clock of 1250 gives t
// = 250, so the cursor is shown. The negative branch keeps t within the period if the clock reads
// negative.
bool cursorShown() {
    const CursorRate& r = cursorRate();
    if (r.off <= 0) return true;
    if (r.on <= 0) return false;
    const int period = r.on + r.off;
    const int t = trelm::MilliSecs() % period;
    return (t < 0 ? t + period : t) < r.on;
}

}  // namespace

void setbmpinputcursorrate(int on, int off) { cursorRate() = {on, off}; }

std::string bmpinput(int font, int x, int y, const std::string& prompt, const std::string& text, int maxlen) {
    std::string result = text;
    const bmpfont* f = findbmpfont(font);
    // Every key typed since the last frame, so fast typing loses nothing.
    for (int key = trelm::GetKey(); key != 0; key = trelm::GetKey()) {
        // Code 8 removes the last character, and does nothing on an empty text.
        if (key == 8) {
            if (!result.empty()) result.pop_back();
        } else if (key > 0 && key <= 255 && f && bmpdraws(*f, static_cast<unsigned char>(key)) &&
                   static_cast<int>(result.size()) < maxlen) {
            result += static_cast<char>(key);
        }
    }
    const std::string shown = prompt + result;
    bmptext(font, x, y, shown);
    // The underscore goes right after the drawn prompt and text, measured in the same font.
    if (cursorShown()) bmptext(font, x + bmpstringwidth(font, shown), y, "_");
    return result;
}

}  // namespace kamiro
