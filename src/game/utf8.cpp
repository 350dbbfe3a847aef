/*
 * Converts Windows-1252 text to UTF-8 a byte at a time: each byte becomes a code point, which is
 * written in one, two or three bytes.
 */
#include "utf8.hpp"

namespace kamiro {

std::string toutf8(const std::string& windows1252) {
    // 0x80..0x9F are Windows-1252's own; the five it leaves undefined keep their C1 code.
    static constexpr char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                           0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string out;
    for (const char ch : windows1252) {
        const auto byte = static_cast<unsigned char>(ch);
        // Only 0x80..0x9F go through the table; every other byte is its own code point.
        const char32_t code = byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            // Two bytes for codes under 0x800: 0xE9 gives 0xC3 0xA9. The table's char16_t values
            // never exceed 0xFFFF, so three bytes cover the rest.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace kamiro
