/*
 * Turns the bytes of an icon file or a bitmap file into a top-down ARGB picture and gives nothing
 * for bytes whose headers point outside them. decodeIconImage chooses the path by the "BM"
 * signature. Both paths pass a header and the pixel rows to layoutOf, which checks sizes, depth
 * and compression and cuts palette, rows and mask out as spans. Only a Layout that passed those
 * checks reaches decode, which reads nothing outside those spans. For icon files every directory
 * entry is laid out first, and only the largest is decoded.
 */
#include "platform/compat/icon_image.hpp"

#include <bit>
#include <cstddef>

namespace trelm {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t kRgb = 0;        // uncompressed
constexpr std::uint32_t kBitFields = 3;  // uncompressed, with channel masks

// Little-endian reads, so callers must have checked that at+1 (or at+3) lies inside the span; for
// example, bytes 0x34 0x12 give 0x1234.
std::uint16_t u16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint32_t u32(Bytes b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A checked device-independent bitmap: every byte it names lies inside the
// spans, so decoding it cannot fail.
struct Layout {
    int width = 0, height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    std::uint32_t masks[4] = {};  // red, green, blue, alpha (bit fields)
    bool useMasks = false;
    Bytes palette;                // 4 bytes per colour: blue, green, red, unused
    Bytes pixels;                 // the colour rows
    Bytes andMask;                // icons: 1 bit per pixel, set where transparent; may be empty
    std::size_t stride = 0, andStride = 0;
};

// `header` starts with the bitmap header; `pixels` is where the rows start,
// or empty when they follow the colour table (icon images).
std::optional<Layout> layoutOf(Bytes header, std::optional<Bytes> pixels, bool icon) {
    if (header.size() < 40) return std::nullopt;
    const std::uint32_t headerSize = u32(header, 0);
    if (headerSize < 40 || headerSize > header.size()) return std::nullopt;
    Layout l;
    const auto width = static_cast<std::int32_t>(u32(header, 4));
    const auto height = static_cast<std::int32_t>(u32(header, 8));
    l.bitsPerPixel = u16(header, 14);
    const std::uint32_t compression = u32(header, 16);
    const std::uint32_t colorsUsed = u32(header, 32);

    const int maxSide = icon ? kMaxIconSide : kMaxBitmapSide;
    if (width < 1 || width > maxSide) return std::nullopt;
    if (icon) {
        // The height counts the colour rows and the mask rows.
        if (height < 2 || height / 2 > maxSide) return std::nullopt;
        // Example: a 32x32 icon stores a height of 64, which gives 32 colour rows followed by 32
        // mask rows; an odd height such as 65 also gives 32.
        l.height = height / 2;
    } else {
        if (height == 0 || height < -maxSide || height > maxSide) return std::nullopt;
        l.topDown = height < 0;
        l.height = height < 0 ? -height : height;
    }
    l.width = width;

    switch (l.bitsPerPixel) {
    case 1: case 4: case 8: case 24: if (compression != kRgb) return std::nullopt; break;
    case 16: case 32: if (compression != kRgb && compression != kBitFields) return std::nullopt; break;
    default: return std::nullopt;
    }

    std::size_t tableAt = headerSize;
    if (compression == kBitFields) {
        // The masks follow a basic header and are part of the larger ones.
        if (header.size() < 52) return std::nullopt;
        for (int i = 0; i < 3; ++i) l.masks[i] = u32(header, 40 + 4 * static_cast<std::size_t>(i));
        if (headerSize >= 56) l.masks[3] = u32(header, 52);
        // With the 40-byte header the three masks sit right after it, ahead of the colour table;
        // the larger headers contain them, so there the table starts directly after the header.
        if (headerSize == 40) tableAt += 12;
        l.useMasks = true;
    } else if (l.bitsPerPixel == 16) {
        // 16-bit pixels without bit fields use 5 bits per channel: red in bits 10-14, green in 5-9
        // and blue in 0-4. masks[3] stays 0, so these pixels get no alpha from the data.
        l.masks[0] = 0x7c00, l.masks[1] = 0x03e0, l.masks[2] = 0x001f;
        l.useMasks = true;
    }

    std::size_t colors = colorsUsed;
    // A count of 0 means the full table for the depth, for example 16 entries at 4 bits. Above 8
    // bits, colorsUsed entries are still taken as a table and skipped before the rows.
    if (l.bitsPerPixel <= 8 && colors == 0) colors = std::size_t{1} << l.bitsPerPixel;
    if (colors > 256) return std::nullopt;
    // The table must fit between its start and the end of the header span; for icons that span is
    // the whole image, so the table and the rows share it.
    if (tableAt > header.size() || (header.size() - tableAt) / 4 < colors) return std::nullopt;
    l.palette = header.subspan(tableAt, colors * 4);

    Bytes rows = pixels ? *pixels : header.subspan(tableAt + colors * 4);
    // Rows are padded to a multiple of 4 bytes: 10 pixels at 4 bits are 40 bits, and (40 + 31) /
    // 32 * 4 gives 8 bytes per row.
    l.stride = (static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.bitsPerPixel) + 31) / 32 * 4;
    const std::size_t colorBytes = l.stride * static_cast<std::size_t>(l.height);
    if (rows.size() < colorBytes) return std::nullopt;
    l.pixels = rows.first(colorBytes);
    if (icon) {
        l.andStride = (static_cast<std::size_t>(l.width) + 31) / 32 * 4;
        const std::size_t maskBytes = l.andStride * static_cast<std::size_t>(l.height);
        // Some writers leave the mask out; the image is then opaque.
        if (rows.size() - colorBytes >= maskBytes) l.andMask = rows.subspan(colorBytes, maskBytes);
    }
    return l;
}

// Scales a masked field to 0-255 with rounding. Mask 0x7c00 gives a shift of 10 and a max of 31,
// so a field of 16 becomes (16 * 255 + 15) / 31 = 132 and a field of 31 becomes 255. A zero mask
// yields 0, and the product is 64-bit because max can be as large as 0xffffffff.
std::uint32_t channel(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return static_cast<std::uint32_t>((std::uint64_t{(value & mask) >> shift} * 255 + max / 2) / max);
}

IconImage decode(const Layout& l) {
    IconImage image;
    image.width = l.width;
    image.height = l.height;
    image.argb.resize(static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height));
    const std::size_t colors = l.palette.size() / 4;
    bool anyAlpha = false;
    for (int y = 0; y < l.height; ++y) {
        // Bottom-up images store the last picture row first, so output row y comes from stored row
        // height-1-y unless the image is top-down.
        const int row = l.topDown ? y : l.height - 1 - y;
        const Bytes src = l.pixels.subspan(static_cast<std::size_t>(row) * l.stride, l.stride);
        std::uint32_t* out = image.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(l.width);
        for (int x = 0; x < l.width; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            std::uint32_t argb = 0xff000000u;
            if (l.bitsPerPixel <= 8) {
                const std::size_t bit = ux * static_cast<std::size_t>(l.bitsPerPixel);
                // Pixels narrower than 8 bits are packed from the high bit down. At 4 bits, x = 2
                // is the high nibble of byte 1 (shift 4) and x = 3 is its low nibble (shift 0).
                const unsigned shift = 8 - static_cast<unsigned>(l.bitsPerPixel) - static_cast<unsigned>(bit % 8);
                const std::size_t index = (src[bit / 8] >> shift) & ((1u << l.bitsPerPixel) - 1);
                // An index beyond a short colour table leaves the pixel opaque black rather than
                // reading past the table.
                if (index < colors) argb |= u32(l.palette, index * 4) & 0x00ffffffu;
            } else if (l.bitsPerPixel == 24) {
                argb |= static_cast<std::uint32_t>(src[ux * 3]) | src[ux * 3 + 1] << 8 | src[ux * 3 + 2] << 16;
            } else {
                const std::uint32_t v = l.bitsPerPixel == 16 ? u16(src, ux * 2) : u32(src, ux * 4);
                std::uint32_t alpha = 0;
                if (l.useMasks) {
                    argb = channel(v, l.masks[0]) << 16 | channel(v, l.masks[1]) << 8 | channel(v, l.masks[2]);
                    alpha = channel(v, l.masks[3]);
                } else {
                    argb = v & 0x00ffffffu;
                    alpha = v >> 24;
                }
                anyAlpha = anyAlpha || alpha != 0;
                argb |= alpha << 24;
            }
            out[x] = argb;
        }
    }
    // 32-bit images without any alpha (older writers leave it 0) are opaque,
    // with the mask's transparency as for the other depths.
    if ((l.bitsPerPixel == 32 || l.bitsPerPixel == 16) && !anyAlpha)
        for (std::uint32_t& p : image.argb) p |= 0xff000000u;
    // The AND mask is applied only when no pixel carried its own alpha. Mask rows are read
    // bottom-up, matching icon colour rows, and a set bit clears that pixel's alpha.
    if (!l.andMask.empty() && !anyAlpha) {
        for (int y = 0; y < l.height; ++y) {
            const int row = l.height - 1 - y;
            const Bytes mask = l.andMask.subspan(static_cast<std::size_t>(row) * l.andStride, l.andStride);
            for (int x = 0; x < l.width; ++x)
                if (mask[static_cast<std::size_t>(x) / 8] & (0x80 >> (x % 8)))
                    image.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(l.width) +
                               static_cast<std::size_t>(x)] &= 0x00ffffffu;
        }
    }
    return image;
}

std::optional<IconImage> decodeIconFile(Bytes file) {
    const std::uint16_t type = u16(file, 2);
    const std::size_t count = u16(file, 4);
    if (u16(file, 0) != 0 || (type != 1 && type != 2) || count == 0) return std::nullopt;
    // The directory is a 6-byte header followed by 16 bytes per entry, so 3 entries need 54 bytes.
    if (file.size() < 6 + 16 * count) return std::nullopt;
    // Every entry is checked, then only the best one decoded: a file that
    // lists the same image thousands of times costs one decoding.
    std::optional<Layout> best;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::uint32_t size = u32(file, entry + 8);
        const std::uint32_t offset = u32(file, entry + 12);
        // Written as size > file.size() - offset so that offset + size cannot overflow. An entry
        // that falls outside the file is skipped rather than failing the whole file.
        if (offset > file.size() || size > file.size() - offset) continue;
        const Bytes image = file.subspan(offset, size);
        if (image.size() >= 4 && image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' && image[3] == 'G')
            continue;
        std::optional<Layout> l = layoutOf(image, std::nullopt, /*icon=*/true);
        if (!l) continue;
        const auto area = [](const Layout& x) { return static_cast<long>(x.width) * x.height; };
        // The larger area wins; on equal area the deeper colour depth wins, and on a full tie the
        // earlier entry stays.
        if (!best || area(*l) > area(*best) || (area(*l) == area(*best) && l->bitsPerPixel > best->bitsPerPixel))
            best = l;
    }
    if (!best) return std::nullopt;
    return decode(*best);
}

std::optional<IconImage> decodeBitmapFile(Bytes file) {
    if (file.size() < 14) return std::nullopt;
    const std::uint32_t pixelsAt = u32(file, 10);
    if (pixelsAt > file.size()) return std::nullopt;
    std::optional<Layout> l = layoutOf(file.subspan(14), file.subspan(pixelsAt), /*icon=*/false);
    if (!l) return std::nullopt;
    return decode(*l);
}

}  // namespace

std::optional<IconImage> decodeIconImage(std::span<const std::uint8_t> bytes) {
    // Only bitmap files are recognised by "BM"; anything else of at least 6 bytes is tried as an
    // icon directory. Those 6 bytes are what decodeIconFile reads before its own size check.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return decodeBitmapFile(bytes);
    if (bytes.size() >= 6) return decodeIconFile(bytes);
    return std::nullopt;
}

}  // namespace trelm
