// DDS texture files of block-compressed pictures (DXT1, DXT3, DXT5) with
// their own mipmap levels. Parsing is strict: a wrong magic or header size,
// another format (uncompressed ones too), a cube map or volume, sizes out of
// range, more levels than the size allows, or fewer bytes than the levels
// need all fail, and nothing is allocated beyond what the file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/render/dxt.hpp"

namespace trelm {

inline constexpr int kMaxDdsSide = 8192;
inline constexpr std::uint64_t kMaxDdsFileBytes = 64ull << 20;

struct DdsImage {
    DxtFormat format = DxtFormat::Dxt1;
    int width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> levels;  // from the top, each its block bytes
};

std::optional<DdsImage> parseDds(std::span<const std::uint8_t> bytes);
// The file at `path` (already resolved); nothing when it cannot be read or parsed.
std::optional<DdsImage> loadDdsFile(const std::string& path);

}  // namespace trelm
