// The in-match bitmap fonts: NAME.bmp, the glyphs packed in rows on a mask
// colour, and NAME.ftd, each code's cell in that image. The mask makes edges
// hard, so glyphs are smoothed against their own dark ring instead of the
// background.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "fonts.hpp"
#include "glyphs.hpp"
#include "ink.hpp"
#include "picture.hpp"

namespace assets {

namespace {

constexpr int kFirstCode = 32, kLastCode = 255;
constexpr int kImageWidth = 256;
constexpr int kGap = 1;  // mask pixels between cells, so filtering never mixes two
const Colour kMask{1, 0, 1, 1};

struct FontStyle {
    const char* name;
    int pixelSize;
    Colour top, bottom;  // glyph colour, shaded from top to bottom
    Colour ring;
};

struct Cell {
    int x = 0, y = 0, width = 0, height = 0;
};

void putInt(std::string& bytes, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void makeBitmapFont(DataFolder& out, const FontStyle& style) {
    const FontFace face(TRELM_ASSET_FONT_BOLD, style.pixelSize);
    std::array<Glyph, kLastCode + 1> glyphs;
    std::array<bool, kLastCode + 1> present{};
    // Accents on capitals may rise a pixel above the tall lower-case letters;
    // higher ones are squeezed, so the line stays as high as the text needs.
    const int maxAbove = face.render(U'l').top + 1;
    int ascent = 0, descent = 0;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        const char32_t c = code == 0xA0 ? U' ' : fromWindows1252(code);
        if (c == 0 || !face.has(c)) continue;
        glyphs[code] = face.renderWithin(c, 4 * style.pixelSize, maxAbove, style.pixelSize);
        present[code] = true;
        if (!glyphs[code].empty()) {
            ascent = std::max(ascent, glyphs[code].top);
            descent = std::max(descent, glyphs[code].rows - glyphs[code].top);
        }
    }
    const int pad = 1;  // the ring around the ink
    const int height = ascent + descent + 2 * pad;
    const int baseline = pad + ascent;

    // Lay the cells out in rows, then paint.
    std::array<Cell, kLastCode + 1> cells{};
    int penX = 0, penY = 0;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        if (!present[code]) continue;
        const Glyph& g = glyphs[code];
        // The advance plus the outline's one pixel: neighbours' outlines may touch.
        const int width = std::max(static_cast<int>(std::lround(g.advance)) + pad, g.left + g.width + 2 * pad) - std::min(0, g.left);
        if (penX + width > kImageWidth) {
            penX = 0;
            penY += height + kGap;
        }
        cells[code] = {penX, penY, width, height};
        penX += width + kGap;
    }
    const int imageHeight = penY + height;
    Picture image(kImageWidth, imageHeight, kMask);
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        if (!present[code] || glyphs[code].empty()) continue;
        const Glyph& g = glyphs[code];
        const Cell& cell = cells[code];
        InkMap fill(cell.width, cell.height);
        fill.place(g, pad + g.left - std::min(0, g.left), baseline - g.top);
        const InkMap ring = fill.grown(0.8f);
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x) {
                const double f = fill.at(x, y), o = std::max(f, static_cast<double>(ring.at(x, y)));
                if (o < 0.3) continue;  // stays mask: the hard outer edge
                const double t = static_cast<double>(y) / (cell.height - 1);
                const Colour c = mix(style.top, style.bottom, t);
                // Fill smoothed toward the ring (never toward the mask colour).
                image.at(cell.x + x, cell.y + y) = mix(style.ring, c, std::clamp(f / std::max(o, 1e-6), 0.0, 1.0));
            }
    }

    std::string ftd;
    for (double channel : {kMask.r, kMask.g, kMask.b}) ftd.push_back(static_cast<char>(Picture::byte(channel)));
    // Codes in order from the blank; the blank's x is the file's first value.
    // Codes without a glyph get an empty cell at the blank's place.
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        const Cell& cell = present[code] ? cells[code] : Cell{cells[kFirstCode].x, cells[kFirstCode].y, 0, height};
        putInt(ftd, cell.x);
        putInt(ftd, cell.y);
        putInt(ftd, cell.width);
        putInt(ftd, cell.height);
    }
    const std::string name = style.name;
    save(out, name + ".bmp", image, PictureFile::Bmp);
    out.write(name + ".ftd", ftd);
}

}  // namespace

void makeBitmapFonts(DataFolder& out) {
    const Colour darkRing{0.04, 0.05, 0.12, 1};
    makeBitmapFont(out, {"txtGame", 13, {1, 1, 1, 1}, {0.80, 0.86, 0.95, 1}, darkRing});
    makeBitmapFont(out, {"txtGame2", 13, {1, 0.95, 0.55, 1}, {0.98, 0.68, 0.10, 1}, {0.16, 0.07, 0.0, 1}});
    makeBitmapFont(out, {"txtsmall", 9, {1, 1, 1, 1}, {0.88, 0.90, 0.94, 1}, {0.0, 0.0, 0.02, 1}});
}

}  // namespace assets
