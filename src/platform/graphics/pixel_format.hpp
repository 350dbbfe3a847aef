// Pixel formats of canvases: channel masks with their shifts, and the exact
// conversions between a format's native pixels and 32-bit ARGB. A channel keeps
// its top bits and reads back with the low bits zero (no bit replication);
// channels a format lacks read back as all ones (alpha 0xFF when there is no
// alpha mask).
#pragma once

#include <cstdint>
#include <cstring>

namespace trelm {

class PixelFormat {
public:
    enum Channel { A = 0, R = 1, G = 2, B = 3 };

    PixelFormat() = default;
    // A format of `depth` bits (16, 24 or 32) with these channel masks.
    PixelFormat(int depth, std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b);

    // 32-bit with ARGB masks and no alpha: what a 32-bit display shows.
    static PixelFormat xrgb8888() { return {32, 0, 0xFF0000, 0xFF00, 0xFF}; }
    // 32-bit with alpha: images with transparency, system-memory ARGB canvases.
    static PixelFormat argb8888() { return {32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF}; }
    static PixelFormat rgb888() { return {24, 0, 0xFF0000, 0xFF00, 0xFF}; }
    static PixelFormat rgb565() { return {16, 0, 0xF800, 0x07E0, 0x001F}; }
    // The display format for a colour depth (16, 24, anything else 32).
    static PixelFormat forDepth(int depth);

    int depth() const { return depth_; }
    int bytesPerPixel() const { return bytes_; }
    std::uint32_t mask(Channel c) const { return mask_[c]; }
    bool valid() const { return bytes_ != 0; }
    // ARGB and no other channel bits at their usual places: native equals ARGB
    // for the colour bits, which the block operations use to skip conversions.
    bool standard32() const { return standard32_; }

    std::uint32_t toNative(std::uint32_t argb) const {
        if (standard32_) return mask_[A] ? argb : argb & 0x00FFFFFFu;
        if (standard24_) return argb & 0x00FFFFFFu;
        std::uint32_t n = 0;
        for (int c = 0; c < 4; ++c)
            if (mask_[c]) n |= ((argb >> rs_[c]) << ls_[c]) & mask_[c];
        return n;
    }

    std::uint32_t toArgb(std::uint32_t native) const {
        if (standard32_) return mask_[A] ? native : native | 0xFF000000u;
        if (standard24_) return (native & 0x00FFFFFFu) | 0xFF000000u;
        std::uint32_t argb = fill_;
        for (int c = 0; c < 4; ++c)
            if (mask_[c]) argb |= ((native & mask_[c]) >> ls_[c]) << rs_[c];
        return argb;
    }

    // The native value of the pixel at `p` (the format's bytes, little-endian).
    std::uint32_t readNative(const std::uint8_t* p) const {
        switch (bytes_) {
            case 4: {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                return v;
            }
            case 3: return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                           static_cast<std::uint32_t>(p[2]) << 16;
            case 2: return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
            case 1: return p[0];
            default: return 0;
        }
    }

    void writeNative(std::uint8_t* p, std::uint32_t native) const {
        switch (bytes_) {
            case 4: std::memcpy(p, &native, 4); break;
            case 3:
                p[0] = static_cast<std::uint8_t>(native);
                p[1] = static_cast<std::uint8_t>(native >> 8);
                p[2] = static_cast<std::uint8_t>(native >> 16);
                break;
            case 2:
                p[0] = static_cast<std::uint8_t>(native);
                p[1] = static_cast<std::uint8_t>(native >> 8);
                break;
            case 1: p[0] = static_cast<std::uint8_t>(native); break;
            default: break;
        }
    }

    void store(std::uint8_t* p, std::uint32_t argb) const { writeNative(p, toNative(argb)); }
    std::uint32_t load(const std::uint8_t* p) const { return toArgb(readNative(p)); }

    bool operator==(const PixelFormat& o) const {
        return depth_ == o.depth_ && std::memcmp(mask_, o.mask_, sizeof mask_) == 0;
    }

private:
    int depth_ = 0;
    int bytes_ = 0;
    std::uint32_t mask_[4] = {};
    int ls_[4] = {};
    int rs_[4] = {};
    std::uint32_t fill_ = 0;
    bool standard32_ = false;
    bool standard24_ = false;  // rgb888: the same shortcut
};

}  // namespace trelm
