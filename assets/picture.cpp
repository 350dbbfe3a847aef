/*
 * Blends colours into a Picture and turns pictures into image file bytes, through FreeImage or as
 * raw RGB. Encoding copies the picture into a FreeImage bitmap, saves it to a memory stream and
 * copies the bytes out before closing that stream; the library is initialised once on first use.
 */
#include "picture.hpp"

#include <FreeImage.h>

#include "data_folder.hpp"

namespace assets {

// Source-over compositing with coverage scaling the source alpha; pixels outside the picture are
// ignored. Example: an opaque colour at coverage 0.5 on opaque black gives outA 1 and half the
// colour's channels.
void Picture::blend(int x, int y, const Colour& c, double coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const double a = std::clamp(c.a * coverage, 0.0, 1.0);
    Colour& d = at(x, y);
    const double outA = a + d.a * (1 - a);
    // A fully transparent result is set to zero instead of dividing by zero.
    if (outA <= 0) {
        d = {0, 0, 0, 0};
        return;
    }
    d = {(c.r * a + d.r * d.a * (1 - a)) / outA, (c.g * a + d.g * d.a * (1 - a)) / outA,
         (c.b * a + d.b * d.a * (1 - a)) / outA, outA};
}

namespace {

struct Library {
    Library() { FreeImage_Initialise(FALSE); }
    ~Library() { FreeImage_DeInitialise(); }
};

// The function-local static initialises FreeImage on first call and de-initialises it at program
// exit.
void ensureLibrary() { static Library library; }

FIBITMAP* toBitmap(const Picture& p, bool alpha) {
    const int bpp = alpha ? 32 : 24;
    FIBITMAP* bitmap = FreeImage_Allocate(p.width(), p.height(), bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                          FI_RGBA_BLUE_MASK);
    if (!bitmap) fail("out of memory for a picture");
    for (int y = 0; y < p.height(); ++y) {
        // FreeImage keeps rows from the bottom.
        BYTE* row = FreeImage_GetScanLine(bitmap, p.height() - 1 - y);
        for (int x = 0; x < p.width(); ++x) {
            const Colour& c = p.at(x, y);
            // Each pixel takes bpp / 8 bytes; the FI_RGBA indices set the channel order.
            BYTE* px = row + x * (bpp / 8);
            px[FI_RGBA_RED] = Picture::byte(c.r);
            px[FI_RGBA_GREEN] = Picture::byte(c.g);
            px[FI_RGBA_BLUE] = Picture::byte(c.b);
            if (alpha) px[FI_RGBA_ALPHA] = Picture::byte(c.a);
        }
    }
    return bitmap;
}

std::string throughFreeImage(const Picture& p, FREE_IMAGE_FORMAT format, bool alpha, int flags) {
    ensureLibrary();
    FIBITMAP* bitmap = toBitmap(p, alpha);
    FIMEMORY* memory = FreeImage_OpenMemory();
    // The bitmap is freed once saved; the acquired data points into the stream, so it is copied
    // before CloseMemory.
    const bool ok = FreeImage_SaveToMemory(format, bitmap, memory, flags);
    FreeImage_Unload(bitmap);
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!ok || !FreeImage_AcquireMemory(memory, &data, &size)) {
        FreeImage_CloseMemory(memory);
        fail("a picture could not be encoded");
    }
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FreeImage_CloseMemory(memory);
    return bytes;
}

}  // namespace

std::string encode(const Picture& p, PictureFile kind) {
    switch (kind) {
    case PictureFile::Png: return throughFreeImage(p, FIF_PNG, false, PNG_Z_BEST_COMPRESSION);
    case PictureFile::PngWithAlpha: return throughFreeImage(p, FIF_PNG, true, PNG_Z_BEST_COMPRESSION);
    case PictureFile::Jpeg: return throughFreeImage(p, FIF_JPEG, false, JPEG_QUALITYGOOD | JPEG_OPTIMIZE);
    case PictureFile::Bmp: return throughFreeImage(p, FIF_BMP, false, BMP_DEFAULT);
    case PictureFile::Tga: return throughFreeImage(p, FIF_TARGA, true, TARGA_DEFAULT);
    case PictureFile::Ico: return throughFreeImage(p, FIF_ICO, true, ICO_DEFAULT);
    // Top row first, three bytes per pixel, no header; alpha is dropped.
    case PictureFile::RawRgb: {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(p.width()) * p.height() * 3);
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) {
                const Colour& c = p.at(x, y);
                bytes.push_back(static_cast<char>(Picture::byte(c.r)));
                bytes.push_back(static_cast<char>(Picture::byte(c.g)));
                bytes.push_back(static_cast<char>(Picture::byte(c.b)));
            }
        return bytes;
    }
    }
    fail("unknown picture kind");
}

void save(DataFolder& folder, std::string_view path, const Picture& picture, PictureFile kind) {
    folder.write(path, encode(picture, kind));
}

}  // namespace assets
