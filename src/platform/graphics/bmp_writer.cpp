/*
 * Encodes a canvas as an uncompressed 24-bit BMP in memory and writes it to a file. encodeBmp
 * fills a 54-byte header, then converts each pixel through the canvas format to ARGB and stores
 * blue, green and red. The canvas is locked during the read so its pixels are current.
 */
#include "platform/graphics/bmp_writer.hpp"

#include <cstdio>
#include <memory>

#include "platform/graphics/canvas.hpp"
#include "platform/paths.hpp"

namespace trelm {

namespace {

// Stores little-endian, as the BMP header requires.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    put16(out, at, v);
    put16(out, at + 2, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> encodeBmp(Canvas& canvas) {
    const std::uint32_t w = static_cast<std::uint32_t>(canvas.width());
    const std::uint32_t h = static_cast<std::uint32_t>(canvas.height());
    // Each row is rounded up to 4 bytes. Example: a width of 5 needs 15 bytes, and (15 + 3) & ~3 =
    // 16.
    const std::uint32_t rowSize = (3 * w + 3) & ~3u;
    // The header is 14 file bytes plus a 40-byte info block. The zero fill leaves compression,
    // image size, resolution and palette counts at 0.
    std::vector<std::uint8_t> out(54 + static_cast<std::size_t>(rowSize) * h, 0);
    // Written little-endian, 0x4D42 puts the bytes 'B' then 'M' first.
    put16(out, 0, 0x4D42);
    put32(out, 2, static_cast<std::uint32_t>(out.size()));
    put32(out, 10, 54);
    put32(out, 14, 40);
    put32(out, 18, w);
    // A positive height marks the rows as stored bottom-up.
    put32(out, 22, h);
    put16(out, 26, 1);
    put16(out, 28, 24);
    canvas.lock();
    const PixelFormat& f = canvas.format();
    const int bpp = f.bytesPerPixel();
    for (std::uint32_t r = 0; r < h; ++r) {
        // The first row in the file is the canvas's last row.
        const std::uint8_t* src = canvas.row(static_cast<int>(h - 1 - r));
        std::uint8_t* dst = out.data() + 54 + static_cast<std::size_t>(r) * rowSize;
        for (std::uint32_t x = 0; x < w; ++x) {
            // Whatever the canvas format, load gives ARGB: the low byte is blue, then green, then
            // red.
            const std::uint32_t argb = f.load(src + static_cast<std::size_t>(x) * bpp);
            dst[3 * x] = static_cast<std::uint8_t>(argb);
            dst[3 * x + 1] = static_cast<std::uint8_t>(argb >> 8);
            dst[3 * x + 2] = static_cast<std::uint8_t>(argb >> 16);
        }
    }
    canvas.unlock();
    return out;
}

bool saveBmp(Canvas& canvas, const std::string& file) {
    const std::vector<std::uint8_t> bytes = encodeBmp(canvas);
    const std::string path = resolvePath(file);
    // Nothing is opened until the bytes are ready, so a failed encode creates no file.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
    // release hands the stream to fclose exactly once. Buffered data can still fail at close, so
    // both results count.
    return std::fclose(out.release()) == 0 && written;
}

}  // namespace trelm
