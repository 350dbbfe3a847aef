/*
 * Turns a picture file into a grid of 8-bit grey levels for building a terrain. loadHeightmap
 * first asks measure for the size from the header alone. When the caller's usable check refuses
 * that size, it returns the size with empty levels. Otherwise it decodes the picture through the
 * picture loader into a canvas and keeps the brightest colour channel of each pixel. When no
 * canvas can be made, loadGrey16 reads the file through FreeImage as 16-bit grey and scales each
 * level down. Both decoding paths store rows from the top, so callers see one layout.
 */
#include "engine3d/terrain_heightmap.hpp"

#include <algorithm>
#include <memory>

#include "platform/graphics/canvas.hpp"
#include "platform/graphics/freeimage_api.hpp"
#include "platform/graphics/picture_loader.hpp"
#include "platform/paths.hpp"

namespace trelm::e3d {

namespace {

// A 16-bit grey picture, which the picture loader cannot make a canvas of.
std::optional<Heightmap> loadGrey16(const std::string& file) {
    const std::string path = resolvePath(file);
    // FreeImage is only asked for when the file exists, so a missing file and a missing library
    // both give nothing.
    const FreeImageApi* fi = pathExists(path) ? freeImage() : nullptr;
    if (!fi) return std::nullopt;
    const FREE_IMAGE_FORMAT type = fi->FreeImage_GetFileType(path.c_str(), 0);
    if (type == FIF_UNKNOWN || !fi->FreeImage_FIFSupportsReading(type)) return std::nullopt;
    FreeImageBitmap bitmap(fi->FreeImage_Load(type, path.c_str(), 0));
    if (!bitmap || fi->FreeImage_GetImageType(bitmap.get()) != FIT_UINT16) return std::nullopt;
    const unsigned width = fi->FreeImage_GetWidth(bitmap.get()), height = fi->FreeImage_GetHeight(bitmap.get());
    // Sizes over 32768 are refused before width times height is allocated, which keeps the
    // allocation bounded and the int casts below in range.
    if (width == 0 || height == 0 || width > 32768 || height > 32768) return std::nullopt;
    Heightmap map{static_cast<int>(width), static_cast<int>(height), {}};
    map.levels.resize(std::size_t{width} * height);
    for (unsigned y = 0; y < height; ++y) {
        // FreeImage keeps the bottom row first.
        const auto* row = reinterpret_cast<const std::uint16_t*>(
            fi->FreeImage_GetScanLine(bitmap.get(), static_cast<int>(height - 1 - y)));
        for (unsigned x = 0; x < width; ++x)
            map.levels[std::size_t{y} * width + x] =
                static_cast<std::uint8_t>((std::uint32_t{row[x]} * 255 + 32767) / 65535);
    }
    return map;
}

// The picture's size from its header, when its format can tell it without the pixels.
std::optional<Heightmap> measure(const std::string& file) {
    const std::string path = resolvePath(file);
    const FreeImageApi* fi = pathExists(path) ? freeImage() : nullptr;
    if (!fi) return std::nullopt;
    const FREE_IMAGE_FORMAT type = fi->FreeImage_GetFileType(path.c_str(), 0);
    // Formats that cannot be read without pixels give nothing here, so loadHeightmap falls through
    // to a full decode for them.
    if (type == FIF_UNKNOWN || !fi->FreeImage_FIFSupportsReading(type) || !fi->FreeImage_FIFSupportsNoPixels(type))
        return std::nullopt;
    FreeImageBitmap header(fi->FreeImage_Load(type, path.c_str(), FIF_LOAD_NOPIXELS));
    if (!header) return std::nullopt;
    return Heightmap{static_cast<int>(fi->FreeImage_GetWidth(header.get())),
                     static_cast<int>(fi->FreeImage_GetHeight(header.get())), {}};
}

}  // namespace

std::optional<Heightmap> loadHeightmap(const std::string& file, const GraphicsDisplay& display,
                                       bool (*usable)(int width, int height)) {
    std::optional<Heightmap> size = measure(file);
    // A header width of 0 counts as unmeasured and leaves the decision to the full load. A refused
    // size comes back with empty levels, so callers must check the size before reading levels.
    if (size && size->width > 0 && !usable(size->width, size->height)) return size;
    std::unique_ptr<Canvas> canvas = loadPicture(file, kCanvasArgbSystemMemory, display);
    // The 16-bit path is tried only when the loader gave no canvas. It also gives nothing for a
    // missing or unreadable file.
    if (!canvas) return loadGrey16(file);
    Heightmap map{canvas->width(), canvas->height(), {}};
    map.levels.resize(static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height));
    std::size_t i = 0;
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            const std::uint32_t p = canvas->getPixelFast(x, y);
            // Bits 16-23, 8-15 and 0-7 are the colour channels, and the top byte is ignored. For
            // example, 0xFF204080 gives 0x80 = 128.
            map.levels[i++] = static_cast<std::uint8_t>(std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}));
        }
    return map;
}

}  // namespace trelm::e3d
