#include "platform/graphics/picture_loader.hpp"

#include <cstring>
#include <vector>

#include "core/text.hpp"
#include "platform/graphics/canvas.hpp"
#include "platform/graphics/display.hpp"
#include "platform/graphics/freeimage_api.hpp"
#include "platform/paths.hpp"
#include "platform/render/dds_loader.hpp"
#include "platform/render/gpu_texture.hpp"

namespace trelm {

namespace {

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
    const std::string path = resolvePath(file);
    if (!pathExists(path)) return nullptr;
    const FreeImageApi* fi = freeImage();
    if (!fi) return nullptr;
    FREE_IMAGE_FORMAT type = fi->FreeImage_GetFileType(path.c_str(), 0);
    if (type == FIF_UNKNOWN) {
        const std::size_t dot = file.find('.');
        if (dot != std::string::npos) type = fi->FreeImage_GetFIFFromFilename(("x." + file.substr(dot + 1)).c_str());
    }
    if (type == FIF_UNKNOWN || !fi->FreeImage_FIFSupportsReading(type)) return nullptr;
    FreeImageBitmap bitmap(fi->FreeImage_Load(type, path.c_str(), 0));
    if (!bitmap) return nullptr;
    const bool hasAlpha = fi->FreeImage_GetBPP(bitmap.get()) == 32 || fi->FreeImage_IsTransparent(bitmap.get());
    FreeImageBitmap converted(fi->FreeImage_ConvertTo32Bits(bitmap.get()));
    if (!converted) return nullptr;
    const unsigned width = fi->FreeImage_GetWidth(converted.get()), height = fi->FreeImage_GetHeight(converted.get());
    if (width == 0 || height == 0 || width > 32768 || height > 32768) return nullptr;

    // A texture's picture fills the whole texture of the adapted size.
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    int cw = w, ch = h;
    if (flags & kCanvasTexture) display.adaptTextureSize(cw, ch);
    auto canvas = std::make_unique<Canvas>(cw, ch, display.formatFor(flags), flags);
    // The rows, the right way up (FreeImage keeps the bottom row first), go
    // straight into the canvas when it has the picture's size, else into an
    // ARGB picture that is stretched over it.
    const bool stretched = cw != w || ch != h;
    std::unique_ptr<Canvas> picture =
        stretched ? std::make_unique<Canvas>(w, h, PixelFormat::argb8888(), kCanvasArgbSystemMemory) : nullptr;
    Canvas& target = stretched ? *picture : *canvas;
    const PixelFormat& format = target.format();
    const int bytes = format.bytesPerPixel();
    std::vector<std::uint32_t> argb(width);
    target.lock();
    for (unsigned y = 0; y < height; ++y) {
        std::memcpy(argb.data(), fi->FreeImage_GetScanLine(converted.get(), static_cast<int>(y)), std::size_t{width} * 4);
        prepareAlpha(argb.data(), width, flags, hasAlpha);
        std::uint8_t* row = target.row(static_cast<int>(height - 1 - y));
        if (format.standard32()) {
            auto* out = reinterpret_cast<std::uint32_t*>(row);
            for (unsigned x = 0; x < width; ++x) out[x] = format.toNative(argb[x]);
        } else {
            for (unsigned x = 0; x < width; ++x) format.store(row + static_cast<std::ptrdiff_t>(x) * bytes, argb[x]);
        }
    }
    target.damage(target.bounds());
    target.unlock();
    if (stretched) Canvas::stretchCopy(*canvas, 0, 0, cw, ch, *picture, 0, 0, w, h);
    return canvas;
}

}  // namespace trelm
