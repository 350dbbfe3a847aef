/*
 * Computes the reflected CRC-32 from a 256-entry table built on first use, and finds four bytes
 * that force a chosen CRC. crcForcingBytes runs the register backwards from the wanted value, XORs
 * in the register reached after the prefix, and checks the result by recomputing the whole CRC.
 */
#include "models/crc32.hpp"

#include <array>

#include "data_folder.hpp"

namespace assets {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

const std::array<std::uint32_t, 256>& table() {
    static const std::array<std::uint32_t, 256> t = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return t;
}

std::uint32_t update(std::uint32_t c, std::string_view bytes) {
    for (unsigned char b : bytes) c = (c >> 8) ^ table()[(c ^ b) & 0xFF];
    return c;
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) { return update(0xFFFFFFFFu, bytes) ^ 0xFFFFFFFFu; }

std::string crcForcingBytes(std::string_view prefix, std::uint32_t wanted) {
    // Each table entry has a distinct top byte, so the register can be run
    // backwards from the one wanted after the four bytes.
    std::array<int, 256> byTopByte{};
    for (int n = 0; n < 256; ++n) byTopByte[table()[static_cast<std::size_t>(n)] >> 24] = n;
    // Undoing the final inversion gives the register needed after the four bytes.
    std::uint32_t reg = wanted ^ 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) {
        const int n = byTopByte[reg >> 24];
        // The new register's top byte comes only from the table entry, so it names that entry;
        // XORing the entry out and shifting back gives the earlier register.
        reg = ((reg ^ table()[static_cast<std::size_t>(n)]) << 8) | static_cast<std::uint32_t>(n);
    }
    // Each byte fed in is XORed into the register's low end, so the patch is the difference
    // between the needed register and the actual one.
    const std::uint32_t patch = reg ^ update(0xFFFFFFFFu, prefix);
    std::string bytes;
    // The bytes go out low byte first, the order in which the reflected register takes them in.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(patch >> (8 * i)));
    if (crc32(std::string(prefix) + bytes) != wanted) fail("the CRC could not be forced");
    return bytes;
}

}  // namespace assets
