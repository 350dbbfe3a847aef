/*
 * Parses DDS files into a DxtFormat, a size and one byte vector per mipmap level. loadDdsFile
 * reads the file under a size cap, then hands the bytes to parseDds. parseDds checks the header
 * fields and then copies each level's bytes in order from the end of the header, halving the size
 * each time.
 */
#include "platform/render/dds_loader.hpp"

#include <algorithm>
#include <cstring>

#include "platform/whole_file.hpp"

namespace trelm {

namespace {

constexpr std::uint32_t kMipmapCountFlag = 0x20000;  // DDSD_MIPMAPCOUNT
constexpr std::uint32_t kFourCcFlag = 4;             // DDPF_FOURCC
constexpr std::uint32_t kCubeOrVolume = 0x200 | 0x200000;  // DDSCAPS2_CUBEMAP, DDSCAPS2_VOLUME

// Reads four bytes as a little-endian value, whatever the host's byte order.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Counts levels down to 1x1, halving each side but never below 1: 8x2 gives 8x2, 4x1, 2x1 and 1x1,
// so 4.
int levelsFor(int width, int height) {
    int n = 1;
    while (width > 1 || height > 1) {
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ++n;
    }
    return n;
}

}  // namespace

std::optional<DdsImage> parseDds(std::span<const std::uint8_t> bytes) {
    // The 4-byte magic followed by the 124-byte header.
    constexpr std::size_t kHeader = 4 + 124;
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), "DDS ", 4) != 0) return std::nullopt;
    const std::uint8_t* h = bytes.data() + 4;
    // The header's own size field must be 124.
    if (le32(h) != 124) return std::nullopt;
    const std::uint32_t flags = le32(h + 4);
    const std::uint32_t height = le32(h + 8), width = le32(h + 12), mipCount = le32(h + 24);
    const std::uint32_t pfFlags = le32(h + 76), caps2 = le32(h + 108);
    // The pixel-format block must report size 32 and carry a FourCC, so uncompressed formats fail
    // here.
    if (le32(h + 72) != 32 || !(pfFlags & kFourCcFlag) || (caps2 & kCubeOrVolume)) return std::nullopt;
    DdsImage image;
    if (std::memcmp(h + 80, "DXT1", 4) == 0) image.format = DxtFormat::Dxt1;
    else if (std::memcmp(h + 80, "DXT3", 4) == 0) image.format = DxtFormat::Dxt3;
    else if (std::memcmp(h + 80, "DXT5", 4) == 0) image.format = DxtFormat::Dxt5;
    else return std::nullopt;
    if (width < 1 || height < 1 || width > kMaxDdsSide || height > kMaxDdsSide) return std::nullopt;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    int levels = 1;
    // Without the flag, or with a count of 0 or 1, only the top level is read.
    if ((flags & kMipmapCountFlag) && mipCount > 1) {
        if (mipCount > static_cast<std::uint32_t>(levelsFor(image.width, image.height))) return std::nullopt;
        levels = static_cast<int>(mipCount);
    }
    std::size_t offset = kHeader;
    int w = image.width, hgt = image.height;
    for (int i = 0; i < levels; ++i) {
        const std::size_t size = dxtLevelBytes(image.format, w, hgt);
        // offset starts at kHeader, which the size check keeps within the buffer, and grows only
        // by checked sizes, so the subtraction cannot wrap.
        if (size > bytes.size() - offset) return std::nullopt;  // a short read
        image.levels.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
        offset += size;
        w = std::max(w / 2, 1);
        hgt = std::max(hgt / 2, 1);
    }
    return image;
}

std::optional<DdsImage> loadDdsFile(const std::string& path) {
    std::string bytes;
    // The file is capped at kMaxDdsFileBytes before any parsing.
    if (readWholeFile(path, kMaxDdsFileBytes, bytes) != WholeFile::Read) return std::nullopt;
    return parseDds({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace trelm
