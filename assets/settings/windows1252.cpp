/*
 * Converts UTF-8 text to Windows-1252 one code point at a time. nextCodePoint decodes a character
 * and moves the index past it. toWindows1252 then looks for the code whose fromWindows1252 value
 * equals that character. Any malformed UTF-8, or any character with no code, fails the run.
 */
#include "settings/windows1252.hpp"

#include "data_folder.hpp"
#include "interface/glyphs.hpp"

namespace assets {

namespace {

// The lead byte's high bits give the number of continuation bytes, from 0 to 3. Each continuation
// must exist and have the form 10xxxxxx. For example, "ã" (C3 A3) gives (0x03 << 6) | 0x23 = 0xE3.
char32_t nextCodePoint(std::string_view utf8, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t c = lead;
    if (lead >= 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else if (lead >= 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if (lead >= 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if (lead >= 0x80) {
        fail("texts: a stray UTF-8 continuation byte in \"" + std::string(utf8) + "\"");
    }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= utf8.size() || (byte(i + k) & 0xC0) != 0x80)
            fail("texts: a broken UTF-8 sequence in \"" + std::string(utf8) + "\"");
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

}  // namespace

std::string toWindows1252(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, i);
        // The linear search starts at 32, so control characters below it never match and fail the
        // run.
        int code = 32;
        while (code <= 255 && fromWindows1252(code) != c) ++code;
        if (code > 255) fail("texts: no Windows-1252 code for a character of \"" + std::string(utf8) + "\"");
        out.push_back(static_cast<char>(code));
    }
    return out;
}

}  // namespace assets
