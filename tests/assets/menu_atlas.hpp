// The menus' character atlas: its cells by row, in Windows-1252; a blank in a
// row is an empty cell, and code 255 is the text cursor.
#pragma once

#include <cstring>
#include <iterator>

namespace trelm::test {

inline const char* const kMenuAtlasRows[] = {
    "0123456789",
    "ABCDEFGHIJKLMNOP",
    "QRSTUVWXYZ",
    "abcdefghijklmnop",
    "qrstuvwxyz",
    "\xC7\xE7\xC3\xE3\xD5\xF5\xC1\xE1\xC9\xE9\xCD\xED\xDA\xFA\xDC\xFC",
    "!@?#$%^*()={},:.",
    "\xC2\xE2\xD4\xF4\xC0\xE0+-/\\<>\xD3\xF3\xFF",
    " \xCA\xEA\xD1\xF1\x80",
    "\xE8\xEC\xF2\xF9",
    "\xC8\xCC\xD2\xD9",
};

// Whether menu text can hold the character: one with a cell, or the blank
// (a step of the pen). The cursor's code is no text.
inline bool menuCanDraw(char c) {
    if (c == ' ') return true;
    if (c == '\xFF' || c == '\0') return false;
    for (const char* row : kMenuAtlasRows)
        if (std::strchr(row, c)) return true;
    return false;
}

}  // namespace trelm::test
