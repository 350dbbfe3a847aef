// One-line text entry drawn with a bitmap font.
#pragma once

#include <string>

namespace kamiro {

// Takes the typed keys (Backspace removes, other codes the font draws are
// added while the text is shorter than `maxlen`), draws prompt, text and the
// blinking cursor at (x, y) and returns the new text. Enter and Escape are
// left to the caller, which reads them as keys.
std::string bmpinput(int font, int x, int y, const std::string& prompt, const std::string& text, int maxlen);
// The cursor's blink: shown for `on` ms, hidden for `off` ms.
void setbmpinputcursorrate(int on, int off);

}  // namespace kamiro
