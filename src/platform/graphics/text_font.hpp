// A font rasterised once, at load time, into a glyph sheet: every character
// of the range in white on black. Text is drawn by copying glyph cells with
// one-bit transparency in the target canvas's colour.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/graphics/canvas.hpp"

namespace trelm {

enum FontStyle : int {
    kFontBold = 1,
    kFontItalic = 2,
    kFontUnderline = 4,
};

class TextFont {
public:
    // The characters of every font: the single-byte (Windows-1252) range
    // 32..255, so lastChar() is one past 255.
    static constexpr int kFirstChar = 32;
    static constexpr int kEndChar = 256;
    // Drawn for characters outside the range: a byte the character set leaves
    // unassigned, so its cell always shows the face's missing-glyph shape.
    static constexpr int kDefaultChar = 0x81;
    // A height of 0 asks for this cell height.
    static constexpr int kDefaultHeight = 12;

    // A name containing a dot names a font file (through the path resolver);
    // any other is a face name. `height` > 0 is the cell height in pixels,
    // < 0 the em height; `style` ORs the FontStyle flags. Sheet rows are at
    // most `sheetWidthLimit` wide (the display's width) and the sheet has
    // `sheetFormat`. Null when the font cannot be made.
    static std::unique_ptr<TextFont> load(std::string_view name, int height, int style, int sheetWidthLimit,
                                          const PixelFormat& sheetFormat);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    int height() const { return height_; }
    int maxWidth() const { return maxWidth_; }
    int firstChar() const { return kFirstChar; }
    int lastChar() const { return kEndChar; }
    int defaultChar() const { return kDefaultChar; }

    // Where a character's cell lies on the sheet; characters outside the
    // range have the default character's cell.
    struct Cell {
        int x = 0, y = 0, width = 0;
    };
    const Cell& cell(unsigned char c) const { return cells_[slot(c)]; }
    int cellWidth(unsigned char c) const { return cells_[slot(c)].width; }
    int stringWidth(std::string_view text) const;  // saturates at INT_MAX

    const Canvas& sheet() const { return *sheet_; }

    // The canvas text operation: the string at (x, y) plus the target's
    // origin, clipped to its viewport, in its colour (black shows as
    // 0x000010, black being the transparent colour of the copy).
    void draw(Canvas& target, int x, int y, std::string_view text) const;

private:
    // A run of glyph pixels on one row of a cell, relative to the cell.
    struct Span {
        std::int32_t y, x0, x1;
    };
    struct SpanRange {
        std::uint32_t begin = 0, end = 0;
    };
    static constexpr int kSlots = kEndChar - kFirstChar;

    TextFont() = default;
    static int slot(unsigned char c) {
        return (c < kFirstChar ? kDefaultChar : static_cast<int>(c)) - kFirstChar;
    }
    void collectSpans();

    int height_ = 0;
    int maxWidth_ = 0;
    std::array<Cell, kSlots> cells_{};
    std::unique_ptr<Canvas> sheet_;
    // The sheet's glyph pixels as spans, so that drawing writes exactly the
    // pixels the cell copies would, without an intermediate canvas.
    std::vector<Span> spans_;
    std::array<SpanRange, kSlots> spanRanges_{};
};

}  // namespace trelm
