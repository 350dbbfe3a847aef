// Fonts and pictures shared by the font tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/text_font.hpp"

namespace trelm::test {

// Installed with the project's font package.
inline const std::string kLiberationDir = "/usr/share/fonts/truetype/liberation2/";

inline std::unique_ptr<TextFont> loadFont(std::string_view name, int height, int style = 0, int limit = 640,
                                          const PixelFormat& format = PixelFormat::xrgb8888()) {
    return TextFont::load(name, height, style, limit, format);
}

// A region of a canvas as rows of '#' (pixels other than `background`) and '.'.
inline std::vector<std::string> picture(const Canvas& c, const IntRect& r, std::uint32_t background) {
    std::vector<std::string> rows;
    const int bpp = c.format().bytesPerPixel();
    for (int y = r.y0; y < r.y1; ++y) {
        std::string row;
        for (int x = r.x0; x < r.x1; ++x)
            row += c.format().load(c.row(y) + static_cast<std::ptrdiff_t>(x) * bpp) == background ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<std::string> sheetPicture(const TextFont& font) {
    return picture(font.sheet(), font.sheet().bounds(), 0xFF000000u);
}

// The picture of one character's cell on the sheet.
inline std::vector<std::string> cellPicture(const TextFont& font, unsigned char c) {
    const TextFont::Cell& cell = font.cell(c);
    return picture(font.sheet(), {cell.x, cell.y, cell.x + cell.width, cell.y + font.height()}, 0xFF000000u);
}

// Every pixel of the two canvases, byte for byte.
inline bool samePixels(const Canvas& a, const Canvas& b) {
    if (a.width() != b.width() || a.height() != b.height() || !(a.format() == b.format())) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(a.width()) * a.format().bytesPerPixel();
    for (int y = 0; y < a.height(); ++y)
        if (std::string_view(reinterpret_cast<const char*>(a.row(y)), rowBytes) !=
            std::string_view(reinterpret_cast<const char*>(b.row(y)), rowBytes))
            return false;
    return true;
}

}  // namespace trelm::test
