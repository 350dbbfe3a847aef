// Pictures the generator paints, and their files: PNG, JPEG, BMP, TGA and ICO
// through FreeImage, raw RGB (rows from the top, three bytes a pixel) by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

class DataFolder;

struct Colour {
    double r = 0, g = 0, b = 0, a = 1;  // 0..1
};

inline Colour mix(const Colour& x, const Colour& y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

class Picture {
public:
    Picture(int width, int height, Colour fill = {0, 0, 0, 1})
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

    int width() const { return width_; }
    int height() const { return height_; }
    Colour& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const Colour& at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // Wrapping access, for tiling textures.
    const Colour& wrapped(int x, int y) const {
        return at(((x % width_) + width_) % width_, ((y % height_) + height_) % height_);
    }
    // `c` over the pixel by its alpha times `coverage`; outside, nothing.
    void blend(int x, int y, const Colour& c, double coverage = 1);

    // 8-bit channels, clamped and rounded.
    static std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

private:
    int width_, height_;
    std::vector<Colour> pixels_;
};

enum class PictureFile { Png, PngWithAlpha, Jpeg, Bmp, Tga, Ico, RawRgb };

// The file's bytes; identical for identical pictures.
std::string encode(const Picture& picture, PictureFile kind);
void save(DataFolder& folder, std::string_view path, const Picture& picture, PictureFile kind);

}  // namespace assets
