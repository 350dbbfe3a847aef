#include "platform/graphics/picture_loader.hpp"

#include <FreeImage.h>

#include <cstring>
#include <mutex>

#include "core/text.hpp"
#include "platform/graphics/canvas.hpp"
#include "platform/graphics/display.hpp"
#include "platform/paths.hpp"
#include "platform/render/dds_loader.hpp"
#include "platform/render/gpu_texture.hpp"

namespace trelm {

namespace {

void quietErrors(FREE_IMAGE_FORMAT, const char*) {}

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(quietErrors);
    });
}

struct BitmapDeleter {
    void operator()(FIBITMAP* b) const {
        if (b) FreeImage_Unload(b);
    }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// The alpha of every pixel as the flags ask (ARGB words, alpha on top).
void prepareAlpha(std::uint32_t* row, unsigned width, int flags, bool hasAlpha) {
    for (unsigned x = 0; x < width; ++x) {
        std::uint32_t& p = row[x];
        const std::uint32_t rgb = p & 0xFFFFFFu;
        if ((flags & kCanvasAlpha) && (flags & kCanvasMasked)) {
            p = rgb | (rgb ? 0xFF000000u : 0u);
        } else if (flags & kCanvasAlpha) {
            if (hasAlpha) continue;
            const std::uint32_t a = (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3;
            p = (a << 24) | ((flags & kCanvasColour) ? rgb : 0xFFFFFFu);
        } else {
            p = rgb | 0xFF000000u;
        }
    }
}

// A block-compressed texture: the top level decoded as the canvas's pixels,
// the file's levels kept for the GPU copy. The flags do not change its format.
std::unique_ptr<Canvas> loadDds(const std::string& file, int flags) {
    std::optional<DdsImage> dds = loadDdsFile(resolvePath(file));
    if (!dds) return nullptr;
    const int levels = static_cast<int>(dds->levels.size());
    flags = (flags & ~kCanvasMipmap) | kCanvasTexture | (levels > 1 ? kCanvasMipmap : 0);
    auto canvas = std::make_unique<Canvas>(dds->width, dds->height, PixelFormat::argb8888(), flags);
    const std::vector<std::uint32_t> top = decodeDxtLevel(dds->format, dds->levels[0].data(), dds->width, dds->height);
    std::memcpy(canvas->pixels(), top.data(), top.size() * 4);
    CompressedLevels compressed;
    compressed.format = dds->format;
    compressed.width = dds->width;
    compressed.height = dds->height;
    compressed.levels = std::move(dds->levels);
    GpuTexture::attachCompressed(*canvas, std::move(compressed));
    return canvas;
}

}  // namespace

std::unique_ptr<Canvas> loadPicture(const std::string& file, int flags, const GraphicsDisplay& display) {
    // DDS textures (".dds" in any letter case) have their own loader, for the
    // 3D device; without one, and for other canvases, no such file loads.
    if (file.size() >= 4 && asciiLower(std::string_view(file).substr(file.size() - 4)) == ".dds")
        return (flags & kCanvasTexture) && display.device() ? loadDds(file, flags) : nullptr;
    initialiseOnce();
    const std::string path = resolvePath(file);
    if (!pathExists(path)) return nullptr;
    FREE_IMAGE_FORMAT type = FreeImage_GetFileType(path.c_str(), 0);
    if (type == FIF_UNKNOWN) {
        const std::size_t dot = file.find('.');
        if (dot != std::string::npos) type = FreeImage_GetFIFFromFilename(("x." + file.substr(dot + 1)).c_str());
    }
    if (type == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(type)) return nullptr;
    Bitmap bitmap(FreeImage_Load(type, path.c_str(), 0));
    if (!bitmap) return nullptr;
    const bool hasAlpha = FreeImage_GetBPP(bitmap.get()) == 32 || FreeImage_IsTransparent(bitmap.get());
    Bitmap converted(FreeImage_ConvertTo32Bits(bitmap.get()));
    if (!converted) return nullptr;
    const unsigned width = FreeImage_GetWidth(converted.get()), height = FreeImage_GetHeight(converted.get());
    if (width == 0 || height == 0 || width > 32768 || height > 32768) return nullptr;

    // The picture as an ARGB canvas, rows the right way up (FreeImage keeps
    // the bottom row first), then copied into a canvas of the flags' format.
    Canvas picture(static_cast<int>(width), static_cast<int>(height), PixelFormat::argb8888(), kCanvasArgbSystemMemory);
    for (unsigned y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture.row(static_cast<int>(height - 1 - y)));
        std::memcpy(row, FreeImage_GetScanLine(converted.get(), static_cast<int>(y)), std::size_t{width} * 4);
        prepareAlpha(row, width, flags, hasAlpha);
    }
    // A texture's picture fills the whole texture of the adapted size.
    int cw = static_cast<int>(width), ch = static_cast<int>(height);
    if (flags & kCanvasTexture) display.adaptTextureSize(cw, ch);
    auto canvas = std::make_unique<Canvas>(cw, ch, display.formatFor(flags), flags);
    Canvas::stretchCopy(*canvas, 0, 0, cw, ch, picture, 0, 0, static_cast<int>(width), static_cast<int>(height));
    return canvas;
}

}  // namespace trelm
