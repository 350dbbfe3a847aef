// Bitmap fonts: a picture of glyph cells and a descriptor (".ftd") giving each
// code's cell, drawn cell by cell on the 2D buffer over the rendered scene.
// Fonts are referred to by handles of this file's own registry (0: none).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kamiro {

struct bmpfont {
    int image = 0;
    std::array<int, 256> x{}, y{}, width{}, height{};
    int ext1 = 0;  // codes 123..126 are in the descriptor
    int ext2 = 0;  // codes 127..255 are in the descriptor
};

// A descriptor's contents: the cells (already scaled) and the mask colour.
struct bmpfontdescriptor {
    bmpfont font;
    int maskred = 0, maskgreen = 0, maskblue = 0;
};

// Reads a descriptor's bytes; false when it ends before code 122's cell or
// its optional block is malformed. A file ending inside the later groups
// keeps the cells it holds. Cells are multiplied by `scale` and rounded.
bool readbmpfontdescriptor(const std::vector<std::uint8_t>& bytes, float scale, bmpfontdescriptor& out);

// Whether `font` draws `code` (32..122, 126 or 255 by its groups).
bool bmpdraws(const bmpfont& font, unsigned char code);
int bmpstringwidth(const bmpfont& font, const std::string& text);
int bmplineheight(const bmpfont& font);
// The lines `bmptext` draws: broken at code 13 and, when `wrapwidth` > 0, at
// blanks so that no line is wider than `wrapwidth` (a single word may be).
std::vector<std::string> bmplines(const bmpfont& font, const std::string& text, int wrapwidth);

// The registry.
int addbmpfont(const bmpfont& font);
const bmpfont* findbmpfont(int handle);

int loadbmpfont(const std::string& name, int usepng, float scale);
void freebmpfont(int font);
// Draws `text`; returns its height (lines × the height of "X").
int bmptext(int font, int x, int y, const std::string& text, int centrex = 0, int centrey = 0, int wrapwidth = 0);
int bmpstringwidth(int font, const std::string& text);
// `gamefont`, centred on the screen's width minus 3.
void centertext(int y, const std::string& text);

}  // namespace kamiro
