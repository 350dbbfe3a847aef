// Glyphs of a font face as coverage maps, through FreeType, and the game's
// character set (Windows-1252) as Unicode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace assets {

// A rendered glyph: coverage 0..1, row by row from the top; `left` and `top`
// place its top-left corner relative to the pen on the baseline (y up).
struct Glyph {
    int width = 0, rows = 0;
    int left = 0, top = 0;
    double advance = 0;  // pixels
    std::vector<float> coverage;
    float at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= rows ? 0.0f : coverage[static_cast<std::size_t>(y) * width + x];
    }
    bool empty() const { return width == 0 || rows == 0; }
};

class FontFace {
public:
    FontFace(const std::string& file, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool has(char32_t code) const;
    // Scaled about the pen position: sx across, sy up and down.
    Glyph render(char32_t code, double sx = 1, double sy = 1) const;
    // At full size when the ink fits `maxWidth` across, `maxAbove` rows above
    // the baseline and `maxBelow` below, else squeezed just enough.
    Glyph renderWithin(char32_t code, int maxWidth, int maxAbove, int maxBelow) const;

private:
    struct Library;
    std::unique_ptr<Library> lib_;
};

// The Unicode character of a Windows-1252 code; 0 for the codes it leaves
// undefined (and the control codes).
char32_t fromWindows1252(int code);

}  // namespace assets
