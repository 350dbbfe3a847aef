/*
 * Computes the usual reflected CRC-32 of byte buffers and files from a table that initcrc builds,
 * and checks logo.t3d against kLogoCrc. initcrc must run before any CRC is taken; startup calls it
 * just before checklogo.
 */
#include "integrity.hpp"

#include <algorithm>
#include <vector>

#include "trelm/commands.hpp"

namespace kamiro {

namespace {
std::array<std::uint32_t, 256> crc_table{};
}  // namespace

void initcrc() {
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        crc_table[n] = c;
    }
}

const std::array<std::uint32_t, 256>& crcTable() { return crc_table; }

std::uint32_t crcOf(const std::uint8_t* bytes, std::size_t size) {
    // The all-ones start and final xor of standard CRC-32 mean an empty buffer gives 0, so an
    // empty file reads the same as one that cannot be opened.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = (c >> 8) ^ crc_table[(c & 0xFF) ^ bytes[i]];
    return c ^ 0xFFFFFFFFu;
}

std::int32_t crcfile(const std::string& name) {
    const std::int32_t file = trelm::ReadFile(name);
    if (!file) return 0;
    // The whole file at once through a bank: the same bytes, in one read.
    const std::int32_t size = trelm::FileSize(name);
    // A negative size is treated as 0, and the buffer is later shrunk to the bytes ReadBytes
    // actually returned.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)));
    if (size > 0) {
        const std::int32_t bank = trelm::CreateBank(size);
        const std::int32_t got = trelm::ReadBytes(bank, file, 0, size);
        for (std::int32_t i = 0; i < got; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(trelm::PeekByte(bank, i));
        bytes.resize(static_cast<std::size_t>(std::max(got, 0)));
        trelm::FreeBank(bank);
    }
    trelm::CloseFile(file);
    // The result is cast to a signed value so that it compares directly with kLogoCrc.
    return static_cast<std::int32_t>(crcOf(bytes.data(), bytes.size()));
}

void checklogo() {
    if (crcfile("logo.t3d") != kLogoCrc) {
        trelm::RuntimeError("Corrupted file detected! Exiting...");
        trelm::End();
    }
}

}  // namespace kamiro
