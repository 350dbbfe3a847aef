// The start-up check of the logo model: its CRC-32 against the value built in.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kamiro {

inline constexpr std::int32_t kLogoCrc = 441453850;

// The reflected CRC-32 table (polynomial 0xEDB88320).
void initcrc();
const std::array<std::uint32_t, 256>& crcTable();
// The CRC-32 of a file as a signed value; 0 when it cannot be opened.
std::int32_t crcfile(const std::string& name);
// The CRC-32 of bytes (what crcfile computes over a file's bytes).
std::uint32_t crcOf(const std::uint8_t* bytes, std::size_t size);

// Ends the program with "Corrupted file detected! Exiting..." unless
// logo.t3d is the one the game was built with.
void checklogo();

}  // namespace kamiro
