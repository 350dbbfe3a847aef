#include "platform/graphics/text_font.hpp"

#include <algorithm>
#include <climits>

#include "platform/graphics/font_face.hpp"
#include "platform/graphics/font_lookup.hpp"
#include "platform/paths.hpp"
#include "platform/whole_file.hpp"

namespace trelm {

namespace {

// Beyond these a font is refused rather than half made: heights whose sheet
// could not be held, files no font is as large as.
constexpr int kMaxHeight = 1024;
constexpr std::uint64_t kMaxFontFileBytes = std::uint64_t{256} << 20;
constexpr std::int64_t kMaxSheetPixels = std::int64_t{1} << 26;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// Text in black would vanish: black is the transparent colour of the copy.
constexpr std::uint32_t kVisibleBlack = 0x000010u;

std::unique_ptr<FontFace> openFace(std::string_view name, bool bold, bool italic) {
    FontFile file;
    if (name.find('.') != std::string_view::npos) {
        file.path = resolvePath(name);
    } else if (auto found = findFontFile(name, bold, italic)) {
        file = std::move(*found);
    } else {
        return nullptr;
    }
    std::string bytes;
    if (readWholeFile(file.path, kMaxFontFileBytes, bytes) != WholeFile::Read) return nullptr;
    return FontFace::open(std::move(bytes), file.index);
}

// Black must read back as the empty native value that the cell copies treat
// as transparent, which a format with alpha would break.
PixelFormat withoutAlpha(const PixelFormat& f) {
    if (!f.mask(PixelFormat::A)) return f;
    return {f.depth(), 0, f.mask(PixelFormat::R), f.mask(PixelFormat::G), f.mask(PixelFormat::B)};
}

struct PlacedGlyph {
    GlyphImage image;
    int offset = 0;  // of the pen inside the cell: the ink left of the pen
};

}  // namespace

TextFont::~TextFont() = default;

std::unique_ptr<TextFont> TextFont::load(std::string_view name, int height, int style, int sheetWidthLimit,
                                         const PixelFormat& sheetFormat) {
    if (height == 0) height = kDefaultHeight;
    if (height > kMaxHeight || height < -kMaxHeight || !sheetFormat.valid()) return nullptr;
    const bool bold = (style & kFontBold) != 0, italic = (style & kFontItalic) != 0;
    const std::unique_ptr<FontFace> face = openFace(name, bold, italic);
    if (!face) return nullptr;
    face->setSynthetic(bold && !face->isBold(), italic && !face->isItalic());
    if (!face->setHeight(height)) return nullptr;

    std::unique_ptr<TextFont> font(new TextFont);
    font->height_ = face->ascent() + face->descent();
    const int cellHeight = font->height_;

    // Cell widths: the advance, widened by ink that reaches left of the pen
    // (which also moves the pen right inside the cell) or right of the advance.
    std::vector<PlacedGlyph> glyphs(kSlots);
    for (int i = 0; i < kSlots; ++i) {
        const int c = kFirstChar + i;
        PlacedGlyph& g = glyphs[static_cast<std::size_t>(i)];
        const bool ok = c == kDefaultChar ? face->renderMissing(g.image)
                                          : face->renderCharacter(static_cast<unsigned char>(c), g.image);
        if (!ok) return nullptr;
        const GlyphImage& img = g.image;
        const int leftSide = img.width ? img.left : 0;
        const int rightSide = img.width ? img.advance - img.left - img.width : 0;
        g.offset = std::max(0, -leftSide);
        font->cells_[static_cast<std::size_t>(i)].width = img.advance + g.offset + std::max(0, -rightSide);
        font->maxWidth_ = std::max(font->maxWidth_, img.advance);
    }

    // Rows of cells as wide as the limit allows; a cell wider than the limit
    // has a row of its own.
    std::int64_t x = 0, y = 0, sheetWidth = 1;
    for (Cell& cell : font->cells_) {
        if (x > 0 && x + cell.width > sheetWidthLimit) {
            x = 0;
            y += cellHeight;
        }
        cell.x = static_cast<int>(x);
        cell.y = static_cast<int>(y);
        x += cell.width;
        sheetWidth = std::max(sheetWidth, x);
    }
    const std::int64_t sheetHeight = y + cellHeight;
    if (sheetWidth * sheetHeight > kMaxSheetPixels) return nullptr;

    auto sheet = std::make_unique<Canvas>(static_cast<int>(sheetWidth), static_cast<int>(sheetHeight),
                                          withoutAlpha(sheetFormat));
    sheet->cls();
    sheet->setMaskColor(kWhite);
    const std::uint32_t white = sheet->maskNative();
    const PixelFormat& format = sheet->format();
    auto put = [&](int px, int py) {
        format.writeNative(sheet->row(py) + static_cast<std::ptrdiff_t>(px) * format.bytesPerPixel(), white);
    };
    for (int i = 0; i < kSlots; ++i) {
        const Cell& cell = font->cells_[static_cast<std::size_t>(i)];
        const PlacedGlyph& g = glyphs[static_cast<std::size_t>(i)];
        const IntRect box{cell.x, cell.y, cell.x + cell.width, cell.y + cellHeight};
        const int penX = cell.x + g.offset, baseline = cell.y + face->ascent();
        for (int r = 0; r < g.image.rows; ++r)
            for (int c = 0; c < g.image.width; ++c) {
                const int px = penX + g.image.left + c, py = baseline - g.image.top + r;
                if (g.image.ink[static_cast<std::size_t>(r) * g.image.width + c] && box.contains(px, py)) put(px, py);
            }
        if (style & kFontUnderline) {
            const IntRect line = IntRect{penX, cell.y + face->underlineRow(), penX + g.image.advance,
                                   cell.y + face->underlineRow() + face->underlineRows()}
                                  .intersect(box);
            for (int py = line.y0; py < line.y1; ++py)
                for (int px = line.x0; px < line.x1; ++px) put(px, py);
        }
    }
    font->sheet_ = std::move(sheet);
    font->collectSpans();
    return font;
}

void TextFont::collectSpans() {
    const PixelFormat& format = sheet_->format();
    const int bpp = format.bytesPerPixel();
    const std::uint32_t white = sheet_->maskNative();
    for (int i = 0; i < kSlots; ++i) {
        const Cell& cell = cells_[static_cast<std::size_t>(i)];
        SpanRange& range = spanRanges_[static_cast<std::size_t>(i)];
        range.begin = static_cast<std::uint32_t>(spans_.size());
        for (int r = 0; r < height_; ++r) {
            const std::uint8_t* row = sheet_->row(cell.y + r);
            auto isGlyph = [&](int c) {
                return format.readNative(row + static_cast<std::ptrdiff_t>(cell.x + c) * bpp) == white;
            };
            for (int c = 0; c < cell.width;) {
                if (!isGlyph(c)) {
                    ++c;
                    continue;
                }
                const int start = c;
                while (c < cell.width && isGlyph(c)) ++c;
                spans_.push_back({r, start, c});
            }
        }
        range.end = static_cast<std::uint32_t>(spans_.size());
    }
}

int TextFont::stringWidth(std::string_view text) const {
    std::int64_t width = 0;
    for (const char c : text) {
        width += cellWidth(static_cast<unsigned char>(c));
        if (width >= INT_MAX) return INT_MAX;
    }
    return static_cast<int>(width);
}

void TextFont::draw(Canvas& target, int x, int y, std::string_view text) const {
    const IntRect view = target.viewport();
    const std::int64_t top = std::int64_t{y} + target.origin().y;
    if (top >= view.y1 || top + height_ <= view.y0) return;
    std::int64_t left = std::int64_t{x} + target.origin().x;
    if (left >= view.x1) return;

    // Characters that end left of the viewport are skipped; the rest are taken
    // until one reaches past its right edge.
    std::size_t first = 0;
    for (; first < text.size(); ++first) {
        const int w = cellWidth(static_cast<unsigned char>(text[first]));
        if (left + w > view.x0) break;
        left += w;
    }
    if (first == text.size()) return;
    std::size_t end = first;
    std::int64_t right = left;
    while (end < text.size() && right < view.x1) right += cellWidth(static_cast<unsigned char>(text[end++]));

    // What the copy onto the target covers: the taken characters' cells,
    // clipped to the viewport.
    const IntRect area{static_cast<int>(std::max<std::int64_t>(left, view.x0)),
                    static_cast<int>(std::max<std::int64_t>(top, view.y0)),
                    static_cast<int>(std::min<std::int64_t>(right, view.x1)),
                    static_cast<int>(std::min<std::int64_t>(top + height_, view.y1))};
    if (area.empty()) return;
    target.prepareWrite();
    const bool recording = target.recordingWrites();

    // The glyph colour as the cell copies would carry it: the target's colour
    // as its format reads it back, held in the sheet's format, then brought
    // into the target's. Held as the empty value it would be transparent.
    std::uint32_t colour = target.color();
    if ((colour & 0xFFFFFFu) == 0) colour = (colour & 0xFF000000u) | kVisibleBlack;
    const PixelFormat& sheetFormat = sheet_->format();
    const PixelFormat& format = target.format();
    const std::uint32_t carried = sheetFormat.toNative(colour);
    if (carried != 0) {
        const std::uint32_t native = format == sheetFormat ? carried : format.toNative(sheetFormat.toArgb(carried));
        const int bpp = format.bytesPerPixel();
        std::int64_t penX = left;
        for (std::size_t i = first; i < end; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            const std::int64_t cellX = penX;
            penX += cellWidth(c);
            if (cellX >= area.x1 || penX <= area.x0) continue;
            const bool inside = cellX >= area.x0 && penX <= area.x1 && top >= area.y0 && top + height_ <= area.y1;
            const SpanRange range = spanRanges_[static_cast<std::size_t>(slot(c))];
            for (std::uint32_t s = range.begin; s < range.end; ++s) {
                const Span& span = spans_[s];
                const std::int64_t py = top + span.y;
                std::int64_t x0 = cellX + span.x0, x1 = cellX + span.x1;
                if (!inside) {
                    if (py < area.y0 || py >= area.y1) continue;
                    x0 = std::max<std::int64_t>(x0, area.x0);
                    x1 = std::min<std::int64_t>(x1, area.x1);
                    if (x0 >= x1) continue;
                }
                if (recording)
                    target.markWritten(IntRect{static_cast<int>(x0), static_cast<int>(py), static_cast<int>(x1), static_cast<int>(py) + 1});
                std::uint8_t* p = target.row(static_cast<int>(py)) + x0 * bpp;
                if (bpp == 4) {
                    std::fill_n(reinterpret_cast<std::uint32_t*>(p), x1 - x0, native);
                } else {
                    for (std::int64_t n = x0; n < x1; ++n, p += bpp) format.writeNative(p, native);
                }
            }
        }
    }
    target.damage(area);
}

}  // namespace trelm
