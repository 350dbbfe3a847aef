/*
 * Loads one face of a font file held in memory through FreeType, sizes it to a pixel cell, and
 * rasterises glyphs as 1-bit images cropped to their ink. open moves the bytes into Impl, which
 * keeps them alive as long as the FT_Face that reads from them. It then checks that the face is
 * scalable and that its sfnt tables lie inside the file, and picks a character map. setHeight sets
 * FreeType's character size along with the ascent and descent that render's outline bound uses.
 * renderCharacter turns a byte into a glyph index through the chosen map, and render loads,
 * slants, emboldens, bounds, rasterises and crops that glyph.
 */
#include "platform/graphics/font_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/windows_1252.hpp"

namespace trelm {

namespace {

// One FreeType instance for the process; faces only live while a font loads.
class Library {
public:
    // A failed initialisation leaves the handle null; library() passes that on and open treats it
    // as failure.
    Library() {
        if (FT_Init_FreeType(&handle_) != 0) handle_ = nullptr;
    }
    ~Library() {
        if (handle_) FT_Done_FreeType(handle_);
    }
    FT_Library handle() const { return handle_; }

private:
    FT_Library handle_ = nullptr;
};

// The function-local static is built on the first call and destroyed at exit, so FreeType is
// initialised once per process.
FT_Library library() {
    static Library instance;
    return instance.handle();
}

// How bytes find glyphs: through Unicode, through a symbol font's private
// area, or as raw codes of the face's only character map.
enum class CharacterMap { Unicode, Symbol, Raw, None };

// Outlines further out than this many cell heights are damaged data, not glyphs.
constexpr long kMaxGlyphReach = 16;

// Reads one bit of a 1-bit FreeType bitmap. A negative pitch stores rows bottom-up, so the row is
// flipped and the stride negated. The leftmost pixel is a byte's top bit: column 10 is byte 1,
// shifted right by 5.
bool inkAt(const FT_Bitmap& bitmap, unsigned row, unsigned column) {
    const int pitch = bitmap.pitch;
    const unsigned char* line =
        bitmap.buffer + (pitch >= 0 ? static_cast<std::ptrdiff_t>(row) * pitch
                                    : static_cast<std::ptrdiff_t>(bitmap.rows - 1 - row) * -pitch);
    return (line[column >> 3] >> (7 - (column & 7))) & 1;
}

// Reads size bytes at at as a big-endian unsigned value, with no bounds check of its own;
// tablesInside checks each range before reading.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// FreeType reads a table only when it needs it, so a cut-off file can open and
// render some glyphs: every table of the face must lie inside the file.
bool tablesInside(std::string_view bytes, int index) {
    const std::size_t size = bytes.size();
    std::size_t directory = 0;
    // A collection holds its face count at offset 8 and then 4-byte offsets to each face's table
    // directory from offset 12. Only the low 16 bits of index pick the face, and face 2 needs the
    // file to reach byte 24.
    if (size >= 12 && bytes.substr(0, 4) == "ttcf") {
        const std::uint32_t faces = bigEndian(bytes, 8, 4);
        const auto face = static_cast<std::uint32_t>(index & 0xFFFF);
        if (face >= faces || 12 + 4 * (static_cast<std::uint64_t>(face) + 1) > size) return false;
        directory = bigEndian(bytes, 12 + 4 * static_cast<std::size_t>(face), 4);
    }
    // A table directory is a 12-byte header with the table count at +4, followed by 16-byte
    // records; 10 tables at offset 0 need 172 bytes.
    if (directory + 12 > size) return false;
    const std::uint32_t tables = bigEndian(bytes, directory + 4, 2);
    if (directory + 12 + 16 * static_cast<std::uint64_t>(tables) > size) return false;
    for (std::uint32_t t = 0; t < tables; ++t) {
        const std::size_t record = directory + 12 + 16 * static_cast<std::size_t>(t);
        // The record's offset and length are held in 64 bits, so their sum cannot wrap past the
        // file size check.
        const std::uint64_t offset = bigEndian(bytes, record + 8, 4), length = bigEndian(bytes, record + 12, 4);
        if (offset + length > size) return false;
    }
    return true;
}

}  // namespace

struct FontFace::Impl {
    std::string bytes;  // FreeType reads from here for the life of the face
    FT_Face face = nullptr;
    // Chosen in open. It stays None when no map could be set, and then every byte renders glyph 0.
    CharacterMap map = CharacterMap::None;
    bool embolden = false, oblique = false;

    ~Impl() {
        if (face) FT_Done_Face(face);
    }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::open(std::string bytes, int index) {
    FT_Library lib = library();
    // A negative index or empty bytes fail before FreeType is involved.
    if (!lib || index < 0 || bytes.empty()) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(impl->bytes.data()),
                           static_cast<FT_Long>(impl->bytes.size()), index, &impl->face) != 0) {
        // Cleared so that ~Impl does not free a face that never opened.
        impl->face = nullptr;
        return nullptr;
    }
    FT_Face face = impl->face;
    // Returning here destroys impl, whose destructor frees the face. Scalable faces that are not
    // sfnt skip the table check.
    if (!FT_IS_SCALABLE(face) || (FT_IS_SFNT(face) && !tablesInside(impl->bytes, index))) return nullptr;
    // The Unicode map FreeType selected on its own comes first, then the symbol map, then the
    // face's first map as raw codes.
    if (face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE) {
        impl->map = CharacterMap::Unicode;
    } else if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) {
        impl->map = CharacterMap::Symbol;
    } else if (face->num_charmaps > 0 && FT_Set_Charmap(face, face->charmaps[0]) == 0) {
        impl->map = CharacterMap::Raw;
    }
    return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

bool FontFace::isBold() const {
    const FT_Face face = impl_->face;
    if (face->style_flags & FT_STYLE_FLAG_BOLD) return true;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The OS/2 table is skipped when its version is 0xFFFF; a weight class of 600 or more counts
    // as bold.
    return os2 && os2->version != 0xFFFFu && os2->usWeightClass >= 600;
}

bool FontFace::isItalic() const { return (impl_->face->style_flags & FT_STYLE_FLAG_ITALIC) != 0; }

// This only stores the flags; render applies them to each glyph.
void FontFace::setSynthetic(bool embolden, bool oblique) {
    impl_->embolden = embolden;
    impl_->oblique = oblique;
}

bool FontFace::setHeight(int height) {
    const FT_Face face = impl_->face;
    if (height == 0 || face->units_per_EM == 0) return false;
    // The cell is the face's Windows ascent and descent when it has them
    // (what the original platform measures), else its own.
    long above = 0, below = 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The two Windows metrics are summed after promotion to int, so large values cannot wrap to
    // zero.
    if (os2 && os2->version != 0xFFFFu && os2->usWinAscent + os2->usWinDescent > 0) {
        above = os2->usWinAscent;
        below = os2->usWinDescent;
    } else {
        // FreeType's descender is negative below the baseline, hence the negation; the bounding
        // box is the last fallback.
        above = face->ascender;
        below = -face->descender;
        if (above + below <= 0) {
            above = face->bbox.yMax;
            below = -face->bbox.yMin;
        }
    }
    if (above + below <= 0) return false;
    const double unitsPerEm = face->units_per_EM;
    double em = 0;  // pixels
    if (height > 0) {
        // With height 20, above 1900, below 500 and 2048 units per em, em is 20 * 2048 / 2400,
        // about 17.07 px; ascent rounds 15.83 to 16 and descent is 4.
        em = static_cast<double>(height) * unitsPerEm / static_cast<double>(above + below);
        ascent_ = std::clamp(static_cast<int>(std::lround(static_cast<double>(height) * above / (above + below))), 0,
                             height);
        descent_ = height - ascent_;
    } else {
        // For height -16 with the same face, ascent is round(14.84) = 15 and descent is
        // round(3.91) = 4, a 19-pixel cell.
        em = -static_cast<double>(height);
        ascent_ = std::max(0, static_cast<int>(std::lround(em * above / unitsPerEm)));
        descent_ = std::max(0, static_cast<int>(std::lround(em * below / unitsPerEm)));
        if (ascent_ + descent_ < 1) return false;
    }
    // The em goes to 26.6 fixed point, at least 64 (one pixel), and 72 dpi makes points equal
    // pixels; 17.07 px becomes 1092.
    const auto em26 = std::max<FT_F26Dot6>(64, static_cast<FT_F26Dot6>(std::lround(em * 64)));
    if (FT_Set_Char_Size(face, 0, em26, 72, 72) != 0) return false;

    const int cell = ascent_ + descent_;
    const FT_Fixed yScale = face->size->metrics.y_scale;
    // y_scale turns font units into 26.6 pixels, and dividing by 64 yields pixels.
    auto pixels = [&](long units) { return static_cast<double>(FT_MulFix(units, yScale)) / 64.0; };
    if (face->underline_thickness > 0) {
        const double thickness = pixels(face->underline_thickness);
        underlineRows_ = std::max(1, static_cast<int>(std::lround(thickness)));
        // FreeType gives the stroke's centre; its top edge lies half a stroke above.
        underlineRow_ = ascent_ - static_cast<int>(std::lround(pixels(face->underline_position) + thickness / 2));
    } else {
        underlineRows_ = 1;
        // Without a thickness, one row at ascent + 1 is used.
        underlineRow_ = ascent_ + 1;
    }
    // Both clamps keep the underline inside the cell; a 1-pixel cell gets one row at row 0.
    underlineRows_ = std::min(underlineRows_, cell);
    underlineRow_ = std::clamp(underlineRow_, 0, cell - underlineRows_);
    return true;
}

bool FontFace::renderCharacter(unsigned char byte, GlyphImage& out) {
    const FT_Face face = impl_->face;
    FT_UInt glyph = 0;
    switch (impl_->map) {
        case CharacterMap::Unicode:
            // Bytes unassigned in Windows-1252 leave glyph 0, the face's missing glyph.
            if (windows1252Assigned(byte)) glyph = FT_Get_Char_Index(face, windows1252ToUnicode(byte));
            break;
        case CharacterMap::Symbol:
            // Symbol fonts map their codes at 0xF000 plus the byte, so that is tried first, then
            // the plain byte.
            glyph = FT_Get_Char_Index(face, 0xF000u + byte);
            if (!glyph) glyph = FT_Get_Char_Index(face, byte);
            break;
        case CharacterMap::Raw: glyph = FT_Get_Char_Index(face, byte); break;
        case CharacterMap::None: break;
    }
    // Glyph 0 here renders the same missing glyph that renderMissing gives.
    return render(glyph, out);
}

bool FontFace::renderMissing(GlyphImage& out) { return render(0, out); }

bool FontFace::render(unsigned glyphIndex, GlyphImage& out) {
    const FT_Face face = impl_->face;
    // FT_LOAD_NO_BITMAP skips embedded bitmap strikes, so a successful load should be an outline;
    // any other format is refused next.
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    if (impl_->oblique) {
        // In 16.16 fixed point, the xy term moves each point right by a fraction of its height,
        // which slants the glyph above the baseline.
        const FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
        FT_Outline_Transform(&slot->outline, &shear);
    }
    // Widens by 64 (one pixel in 26.6) horizontally only; the advance gets one extra pixel to
    // match.
    if (impl_->embolden) FT_Outline_EmboldenXY(&slot->outline, 64, 0);

    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Measured in 26.6 units: a 20-pixel cell allows 16 * 21 * 64 = 21504, i.e. 336 pixels from
    // the pen.
    const long reach = kMaxGlyphReach * (ascent_ + descent_ + 1) * 64;
    if (box.xMin < -reach || box.yMin < -reach || box.xMax > reach || box.yMax > reach) return false;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return false;

    // Reset so that nothing from a previous glyph stays in out.
    out = GlyphImage{};
    // Adding 32 before the shift rounds 26.6 to the nearest pixel: 600 gives 632 >> 6 = 9.
    out.advance = static_cast<int>((slot->advance.x + 32) >> 6) + (impl_->embolden ? 1 : 0);
    const FT_Bitmap& bitmap = slot->bitmap;
    // Glyphs with no bitmap, such as a space, keep only their advance and succeed.
    if (bitmap.rows == 0 || bitmap.width == 0) return true;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || !bitmap.buffer) return false;

    // The ink box: rendering leaves blank edges where the outline's control
    // points reach further than its ink.
    unsigned top = bitmap.rows, bottom = 0, left = bitmap.width, right = 0;
    for (unsigned r = 0; r < bitmap.rows; ++r)
        for (unsigned c = 0; c < bitmap.width; ++c)
            if (inkAt(bitmap, r, c)) {
                top = std::min(top, r);
                bottom = std::max(bottom, r + 1);
                left = std::min(left, c);
                right = std::max(right, c + 1);
            }
    // If no bit was set, the glyph keeps its 0 x 0 box and still succeeds.
    if (top >= bottom) return true;
    // The crop offsets are added to FreeType's placement so the ink stays where it was: bitmap_top
    // 14 with 2 blank top rows gives top 12.
    out.left = slot->bitmap_left + static_cast<int>(left);
    out.top = slot->bitmap_top - static_cast<int>(top);
    out.width = static_cast<int>(right - left);
    out.rows = static_cast<int>(bottom - top);
    // Ink is stored row-major, top row first, one byte per pixel.
    out.ink.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.rows));
    for (int r = 0; r < out.rows; ++r)
        for (int c = 0; c < out.width; ++c)
            out.ink[static_cast<std::size_t>(r) * out.width + c] =
                inkAt(bitmap, top + static_cast<unsigned>(r), left + static_cast<unsigned>(c)) ? 1 : 0;
    return true;
}

}  // namespace trelm
