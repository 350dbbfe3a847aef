#include "raw_textures.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "trelm/commands.hpp"
#include "trelm/data.hpp"

namespace kamiro {

namespace {

constexpr std::int32_t kOpaque = static_cast<std::int32_t>(0xFF000000u);

bool sensiblesize(int w, int h) {
    return w > 0 && h > 0 && std::int64_t{w} * h * 3 <= std::numeric_limits<std::int32_t>::max();
}

// A texture showing `pixels` (w x h, 0xRRGGBB, rows from the top). The device
// may give the texture a larger power-of-two size: the picture is stretched
// over it, as loaded pictures are, so that it still fills the texture.
int filledtexture(int w, int h, int flags, const std::vector<std::int32_t>& pixels) {
    const int texture = trelm::CreateTexture(w, h, flags);
    if (!texture) return 0;
    const int buffer = trelm::TextureBuffer(texture);
    const int width = trelm::TextureWidth(texture);
    const int height = trelm::TextureHeight(texture);
    // The picture's column of every texture column, worked out once.
    std::vector<std::size_t> columns(static_cast<std::size_t>(std::max(width, 0)));
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] = static_cast<std::size_t>(std::int64_t{x} * w / width);
    trelm::LockBuffer(buffer);
    for (int y = 0; y < height; ++y) {
        const std::int32_t* row =
            pixels.data() + static_cast<std::size_t>(std::int64_t{y} * h / height) * static_cast<std::size_t>(w);
        for (int x = 0; x < width; ++x)
            trelm::WritePixelFast(x, y, kOpaque | row[columns[static_cast<std::size_t>(x)]], buffer);
    }
    trelm::UnlockBuffer(buffer);
    return texture;
}

}  // namespace

int loadtextureraw(const std::string& file, int w, int h, int flags) {
    if (!sensiblesize(w, h)) return 0;
    const int count = w * h;
    std::vector<std::int32_t> pixels(static_cast<std::size_t>(count), 0);
    const int bank = trelm::CreateBank(3 * count);
    int got = 0;
    if (const int stream = trelm::ReadFile(file)) {
        got = trelm::ReadBytes(bank, stream, 0, 3 * count);
        trelm::CloseFile(stream);
    }
    // Whole pixels only: a file that ends inside a pixel leaves that one black.
    for (int i = 0; 3 * i + 3 <= got; ++i)
        pixels[static_cast<std::size_t>(i)] = (trelm::PeekByte(bank, 3 * i) << 16) |
                                              (trelm::PeekByte(bank, 3 * i + 1) << 8) | trelm::PeekByte(bank, 3 * i + 2);
    trelm::FreeBank(bank);
    return filledtexture(w, h, flags, pixels);
}

int loadtexturebb(int w, int h, int flags) {
    if (!sensiblesize(w, h)) return 0;
    std::vector<std::int32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::int32_t& pixel : pixels) {
        const int r = trelm::readDataInt() & 0xFF;
        const int g = trelm::readDataInt() & 0xFF;
        const int b = trelm::readDataInt() & 0xFF;
        pixel = (r << 16) | (g << 8) | b;
    }
    return filledtexture(w, h, flags, pixels);
}

}  // namespace kamiro
