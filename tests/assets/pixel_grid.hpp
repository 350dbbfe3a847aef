// The pixels of a texture or image the runtime loaded, read once through its
// own buffer commands, for the tests that look at what the files hold.
#pragma once

#include <cstdint>
#include <vector>

#include "trelm/commands.hpp"

namespace trelm::test {

struct PixelGrid {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;

    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
    int alpha(int x, int y) const { return static_cast<int>(at(x, y) >> 24); }
    int red(int x, int y) const { return static_cast<int>((at(x, y) >> 16) & 0xFF); }
    int green(int x, int y) const { return static_cast<int>((at(x, y) >> 8) & 0xFF); }
    int blue(int x, int y) const { return static_cast<int>(at(x, y) & 0xFF); }
};

inline PixelGrid readBuffer(std::int32_t buffer, int width, int height) {
    PixelGrid grid{width, height, {}};
    grid.argb.reserve(static_cast<std::size_t>(width) * height);
    LockBuffer(buffer);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grid.argb.push_back(static_cast<std::uint32_t>(ReadPixelFast(x, y, buffer)));
    UnlockBuffer(buffer);
    return grid;
}

inline PixelGrid readTexture(std::int32_t texture) {
    return readBuffer(TextureBuffer(texture), TextureWidth(texture), TextureHeight(texture));
}

inline PixelGrid readImage(std::int32_t image) { return readBuffer(ImageBuffer(image), ImageWidth(image), ImageHeight(image)); }

}  // namespace trelm::test
