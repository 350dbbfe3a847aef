// Pictures for the window icon: icon files (.ico, .cur) with their images in
// device-independent bitmap form, and bitmap files (.bmp). The bytes come from
// any file the program names and are checked before anything is read from
// them: a malformed file gives nothing, never a read outside its bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace trelm {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // rows from the top, alpha in bits 24-31
};

// Icon images are at most this wide and high (the icon format's own limit).
inline constexpr int kMaxIconSide = 256;
// Bitmap files are taken up to this size.
inline constexpr int kMaxBitmapSide = 1024;

// The largest image of an icon file (then the one with the most colours), or
// the picture of a bitmap file; nullopt for anything else. Images stored as
// PNG inside an icon file are skipped.
std::optional<IconImage> decodeIconImage(std::span<const std::uint8_t> bytes);

}  // namespace trelm
