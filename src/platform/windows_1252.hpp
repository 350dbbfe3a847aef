// The single-byte character set the language's texts are in (Windows-1252):
// what each byte means in Unicode, for the places that hand text to
// Unicode-based system libraries (fonts).
#pragma once

#include <string>
#include <string_view>

namespace trelm {

// Whether the byte is a character of the set; 0x81, 0x8D, 0x8F, 0x90 and 0x9D
// are not.
bool windows1252Assigned(unsigned char byte);

// The Unicode code point of the byte; the unassigned bytes keep their Latin-1
// meaning (a C1 control).
char32_t windows1252ToUnicode(unsigned char byte);

// The byte of a Unicode code point, 0 when the set has none.
unsigned char unicodeToWindows1252(char32_t codePoint);

// UTF-8 text (typed by the user) in the set; characters outside it and
// malformed sequences are left out.
std::string utf8ToWindows1252(std::string_view text);

}  // namespace trelm
