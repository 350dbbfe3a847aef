/*
 * Renders characters of a font file into coverage maps through FreeType, and maps Windows-1252
 * codes to Unicode. A FontFace opens the library and one face at a fixed pixel size and keeps both
 * for its lifetime. render sets a scaling transform on that face before each load, so a transform
 * stays in effect until the next render call. renderWithin calls render again and again, shrinking
 * the scale until the ink fits.
 */
#include "glyphs.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

#include "data_folder.hpp"

namespace assets {

struct FontFace::Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

FontFace::FontFace(const std::string& file, int pixelSize) : lib_(std::make_unique<Library>()) {
    if (FT_Init_FreeType(&lib_->library)) fail("FreeType could not start");
    if (FT_New_Face(lib_->library, file.c_str(), 0, &lib_->face)) fail("cannot open the font " + file);
    // A width of 0 tells FreeType to use the same value as the height.
    if (FT_Set_Pixel_Sizes(lib_->face, 0, static_cast<FT_UInt>(pixelSize))) fail("the font has no size " + std::to_string(pixelSize));
}

FontFace::~FontFace() {
    if (lib_->face) FT_Done_Face(lib_->face);
    if (lib_->library) FT_Done_FreeType(lib_->library);
}

// Index 0 is FreeType's missing glyph, so false means the face lacks the character.
bool FontFace::has(char32_t code) const { return FT_Get_Char_Index(lib_->face, code) != 0; }

Glyph FontFace::render(char32_t code, double sx, double sy) const {
    // FT_Fixed is 16.16 fixed point, so a scale of 1 becomes 65536 and 0.97 rounds to 63570.
    FT_Matrix matrix{static_cast<FT_Fixed>(std::lround(sx * 65536)), 0, 0, static_cast<FT_Fixed>(std::lround(sy * 65536))};
    FT_Set_Transform(lib_->face, &matrix, nullptr);
    // Light hinting: crisp stems without the distorted shapes of full hinting.
    if (FT_Load_Char(lib_->face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) fail("a glyph could not be rendered");
    const FT_GlyphSlot slot = lib_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Only 8-bit grey bitmaps are read; an empty bitmap, such as a space's, passes whatever its
    // mode.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0) fail("unexpected glyph bitmap format");
    Glyph g;
    g.width = static_cast<int>(bitmap.width);
    g.rows = static_cast<int>(bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // The advance comes in 26.6 units, hence the division by 64.
    g.advance = static_cast<double>(slot->advance.x) / 64.0;
    g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            g.coverage[static_cast<std::size_t>(y) * g.width + x] =
                static_cast<float>(bitmap.buffer[y * bitmap.pitch + x]) / 255.0f;
    return g;
}

Glyph FontFace::renderWithin(char32_t code, int maxWidth, int maxAbove, int maxBelow) const {
    Glyph g = render(code);
    double sx = 1, sy = 1;
    // Each pass shrinks only the failing direction, 3% or 2% beyond the exact ratio to absorb
    // rounding. For example, width 15 against maxWidth 12 gives sx = 0.97 * 12 / 15 = 0.776. A
    // glyph still too large after 12 passes fails.
    for (int attempt = 0; g.width > maxWidth || g.top > maxAbove || g.rows - g.top > maxBelow; ++attempt) {
        if (attempt == 12) fail("a glyph does not fit its cell");
        if (g.width > maxWidth) sx *= 0.97 * maxWidth / g.width;
        if (g.top > maxAbove) sy *= 0.98 * maxAbove / g.top;
        if (g.rows - g.top > maxBelow) sy *= 0.98 * maxBelow / (g.rows - g.top);
        g = render(code, sx, sy);
    }
    return g;
}

char32_t fromWindows1252(int code) {
    static constexpr char16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Control codes below 32, 127 and anything past 255 give 0.
    if (code < 32 || code == 127 || code > 255) return 0;
    // Codes 128 to 159 come from the table, where 0 marks an undefined code; the others equal
    // their Unicode value.
    if (code >= 128 && code < 160) return high[code - 128];
    return static_cast<char32_t>(code);
}

}  // namespace assets
