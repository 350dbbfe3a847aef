// CRC-32 (the zip and PNG one), and forcing a file's CRC through four bytes
// of its own at its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace assets {

std::uint32_t crc32(std::string_view bytes);

// The four bytes that, appended to `prefix`, make the whole CRC `wanted`.
std::string crcForcingBytes(std::string_view prefix, std::uint32_t wanted);

}  // namespace assets
