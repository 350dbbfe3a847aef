// One scalable face of a font file, sized by cell height and rendered
// two-coloured (no anti-aliasing), for building glyph sheets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trelm {

// A rendered glyph: its advance and its ink box relative to the pen on the
// baseline (left: columns right of the pen; top: rows above the baseline).
struct GlyphImage {
    int advance = 0;
    int left = 0, top = 0;
    int width = 0, rows = 0;  // 0 x 0 when the glyph has no ink
    std::vector<std::uint8_t> ink;  // width * rows, 1 where set, rows top-down
};

class FontFace {
public:
    // Face `index` of the font file held in `bytes`; null when it is not a
    // scalable face that can be read.
    static std::unique_ptr<FontFace> open(std::string bytes, int index);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool isBold() const;
    bool isItalic() const;

    // Bold and slant made from the upright regular outlines, for faces that
    // have no such style of their own.
    void setSynthetic(bool embolden, bool oblique);

    // A positive height is the cell height: ascent + descent = height pixels.
    // A negative one is the em height, and the cell is as high as the face's
    // ascent and descent at that size. False when the face cannot be sized so.
    bool setHeight(int height);
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    // The underline's first row below the top of the cell, and its rows.
    int underlineRow() const { return underlineRow_; }
    int underlineRows() const { return underlineRows_; }

    // The glyph of a Windows-1252 byte; false when the glyph is damaged.
    bool renderCharacter(unsigned char byte, GlyphImage& out);
    // The glyph the face shows for characters it does not have.
    bool renderMissing(GlyphImage& out);

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    bool render(unsigned glyphIndex, GlyphImage& out);

    std::unique_ptr<Impl> impl_;
    int ascent_ = 0, descent_ = 0;
    int underlineRow_ = 0, underlineRows_ = 1;
};

}  // namespace trelm
