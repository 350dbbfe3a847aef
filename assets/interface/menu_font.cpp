// menufont.png: the menus' 16 x 16 atlas of 16-pixel cells. The menus step the
// pen by 0.8 of a cell, the same for every letter, so the letters come from a
// face drawn for a fixed pitch (an "i" as wide as an "m"), widened to fill the
// step: a face of varying widths left gaps inside words. Each glyph is centred
// in the cell's left 12.8 pixels and squeezed when it would be wider.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "fonts.hpp"
#include "glyphs.hpp"
#include "ink.hpp"
#include "picture.hpp"

namespace assets {

namespace {

constexpr int kCell = 16;
constexpr int kBaseline = 12;  // rows of the cell above the baseline
constexpr int kMaxInkWidth = 12;
constexpr double kPenStep = 0.8 * kCell;
constexpr int kCursorRow = 7, kCursorColumn = 14;

// Cell (row, column) holds the character at that place; a blank is an empty cell.
constexpr std::u32string_view kRows[] = {
    U"0123456789",       U"ABCDEFGHIJKLMNOP", U"QRSTUVWXYZ",       U"abcdefghijklmnop",
    U"qrstuvwxyz",       U"ÇçÃãÕõÁáÉéÍíÚúÜü", U"!@?#$%^*()={},:.", U"ÂâÔôÀà+-/\\<>Óó",
    U" ÊêÑñ€",           U"èìòù",             U"ÈÌÒÙ",
};

// The face's pitch is narrower than the menus' step, so a letter is drawn
// wider than the face's own (up to `maxWidth`).
Glyph widened(const Glyph& g, double factor, int maxWidth) {
    if (g.width <= 0) return g;
    Glyph w = g;
    w.width = std::min(maxWidth, std::max(g.width, static_cast<int>(std::lround(g.width * factor))));
    w.coverage.assign(static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.rows), 0.0f);
    const double scale = static_cast<double>(g.width) / w.width;
    for (int y = 0; y < w.rows; ++y)
        for (int x = 0; x < w.width; ++x) {
            // Box-filter the source span this column covers.
            const double from = x * scale, to = (x + 1) * scale;
            double sum = 0;
            for (int sx = static_cast<int>(from); sx < g.width && sx < to; ++sx) {
                const double overlap = std::min<double>(sx + 1, to) - std::max<double>(sx, from);
                sum += overlap * g.at(sx, y);
            }
            w.coverage[static_cast<std::size_t>(y) * w.width + x] = static_cast<float>(sum / scale);
        }
    return w;
}

void paintCell(Picture& atlas, int row, int column, const InkMap& fill) {
    const InkMap ring = fill.grown();
    const Colour white{1, 1, 1, 1};
    const Colour dark{0.03, 0.04, 0.13, 1};
    // The cell's border stays clear: a quad's edge samples half a texel of
    // the next cell, and ink there shows as a thin line beside the letter.
    for (int y = 1; y < kCell - 1; ++y)
        for (int x = 1; x < kCell - 1; ++x) {
            const double f = fill.at(x, y);
            const double o = 0.9 * ring.at(x, y) * (1 - f);
            const double a = f + o;
            if (a <= 0) continue;
            // A touch of shading from top to bottom gives the letters some depth.
            const double shade = 1.0 - 0.12 * y / kCell;
            atlas.at(column * kCell + x, row * kCell + y) = {
                (white.r * shade * f + dark.r * o) / a, (white.g * shade * f + dark.g * o) / a,
                (white.b * f + dark.b * o) / a, a};
        }
}

}  // namespace

void makeMenuFont(DataFolder& out) {
    const FontFace face(TRELM_ASSET_FONT_MONO_BOLD, 14);
    Picture atlas(16 * kCell, 16 * kCell, {0.03, 0.04, 0.13, 0});
    for (int row = 0; row < static_cast<int>(std::size(kRows)); ++row)
        for (int column = 0; column < static_cast<int>(kRows[row].size()); ++column) {
            const char32_t c = kRows[row][column];
            if (c == U' ') continue;
            const Glyph g = widened(face.renderWithin(c, kMaxInkWidth, kBaseline - 1, kCell - 1 - kBaseline), 1.4, kMaxInkWidth);
            InkMap fill(kCell, kCell);
            const int x = std::max(1, static_cast<int>(std::lround((kPenStep - g.width) / 2)));
            fill.place(g, x, kBaseline - g.top);
            paintCell(atlas, row, column, fill);
        }
    // The text cursor: a bar on the baseline, as wide as a letter.
    InkMap cursor(kCell, kCell);
    for (int y = kBaseline; y < kBaseline + 2; ++y)
        for (int x = 2; x < 11; ++x) cursor.ref(x, y) = 1;
    paintCell(atlas, kCursorRow, kCursorColumn, cursor);
    save(out, "menufont.png", atlas, PictureFile::PngWithAlpha);
}

}  // namespace assets
