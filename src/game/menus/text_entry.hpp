// Text entry on menus, one step a frame.
#pragma once

#include <string>

namespace kamiro {

// Takes one key: a character the fields accept is added while the text is
// shorter than `maxlen`, Backspace removes the last one; both click.
std::string inputtext(const std::string& text, int maxlen);
// Whether an entry field takes the (Windows-1252) character.
bool acceptsinputchar(int code);
// The cursor an entry field shows after its text: on and off every 300 ms.
std::string textcursor();

}  // namespace kamiro
