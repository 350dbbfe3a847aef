// Coverage maps for lettering: a glyph placed on a grid, and the soft dark
// ring around it that keeps light text readable on any background.
#pragma once

#include <algorithm>
#include <vector>

#include "glyphs.hpp"

namespace assets {

struct InkMap {
    int width = 0, height = 0;
    std::vector<float> value;

    InkMap(int w, int h) : width(w), height(h), value(static_cast<std::size_t>(w) * h, 0.0f) {}
    float at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : value[static_cast<std::size_t>(y) * width + x];
    }
    float& ref(int x, int y) { return value[static_cast<std::size_t>(y) * width + x]; }

    // The glyph's top-left corner at (x, y).
    void place(const Glyph& g, int x, int y) {
        for (int gy = 0; gy < g.rows; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                if (x + gx >= 0 && y + gy >= 0 && x + gx < width && y + gy < height)
                    ref(x + gx, y + gy) = std::max(ref(x + gx, y + gy), g.at(gx, gy));
    }

    // The map grown by one pixel: straight neighbours in full, diagonal ones
    // weaker, so corners come out rounded.
    InkMap grown(float diagonal = 0.7f) const {
        InkMap out(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float v = at(x, y);
                v = std::max({v, at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1)});
                v = std::max({v, diagonal * at(x - 1, y - 1), diagonal * at(x + 1, y - 1), diagonal * at(x - 1, y + 1),
                              diagonal * at(x + 1, y + 1)});
                out.ref(x, y) = v;
            }
        return out;
    }
};

}  // namespace assets
