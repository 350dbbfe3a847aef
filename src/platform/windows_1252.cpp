/*
 * Converts between the set's single bytes and Unicode code points. One 32-entry table covers bytes
 * 0x80 to 0x9F, and every other byte equals its code point. utf8ToWindows1252 decodes UTF-8 by
 * hand and maps each code point back through unicodeToWindows1252, which searches that table.
 */
#include "platform/windows_1252.hpp"

namespace trelm {

namespace {

// 0x80..0x9F; the rest of the set equals Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

bool windows1252Assigned(unsigned char byte) {
    return byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
}

char32_t windows1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

unsigned char unicodeToWindows1252(char32_t cp) {
    // Outside 0x80 to 0x9F, byte and code point are equal. Only the table slots need a search, and
    // unassigned slots are skipped so their C1 values never map back.
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return static_cast<unsigned char>(cp);
    for (int b = 0x80; b < 0xA0; ++b)
        if (windows1252Assigned(static_cast<unsigned char>(b)) && kHigh[b - 0x80] == cp)
            return static_cast<unsigned char>(b);
    return 0;
}

std::string utf8ToWindows1252(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: below 0x80 one byte, from 0xC0 two, from 0xE0 three,
        // from 0xF0 four. A continuation byte used as a lead is skipped, and so is a sequence cut
        // off by the end.
        const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > text.size()) {
            ++i;
            continue;
        }
        // The lead's payload bits are masked by 0x7F >> n. For the three-byte lead 0xE2 that mask
        // is 0x0F, which gives 2.
        char32_t cp = n == 1 ? lead : lead & (0x7F >> n);
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            ok = ok && (b & 0xC0) == 0x80;
            cp = cp << 6 | (b & 0x3F);
        }
        // On a bad continuation byte only the lead is skipped, so the next byte is tried as a
        // fresh lead.
        i += ok ? n : 1;
        if (!ok) continue;
        // A zero result is kept only when the code point itself was U+0000.
        if (const unsigned char b = unicodeToWindows1252(cp); b != 0 || cp == 0) out.push_back(static_cast<char>(b));
    }
    return out;
}

}  // namespace trelm
