/*
 * Loads and draws bitmap fonts: a font is an image plus a descriptor file giving each character
 * code's source rectangle. loadbmpfont scales and masks the image, parses the descriptor with
 * readbmpfontdescriptor and stores the font in a map under a new handle. bmptext and
 * bmpstringwidth look fonts up by that handle, split text with bmplines and copy each glyph's
 * rectangle. Handles count up from 1 and are not reused after freebmpfont.
 */
#include "bitmap_font.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "game.hpp"
#include "settings.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

constexpr int kBlank = 32;
constexpr int kLastBase = 122;  // the last code every descriptor has
constexpr int kLastExt1 = 126;

// Loaded fonts by handle, created on first use.
std::map<int, bmpfont>& fonts() {
    static std::map<int, bmpfont> registry;
    return registry;
}

int& nextHandle() {
    static int next = 1;
    return next;
}

// Little-endian reads that report running out instead of reading past the end.
class ByteReader {
public:
    explicit ByteReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::size_t left() const { return bytes_.size() - pos_; }
    bool skip(std::size_t n) {
        if (left() < n) return false;
        pos_ += n;
        return true;
    }
    bool byte(int& v) {
        if (left() < 1) return false;
        v = bytes_[pos_++];
        return true;
    }
    bool int32(std::int32_t& v) {
        if (left() < 4) return false;
        std::uint32_t u = 0;
        // Least significant byte first: bytes 01 00 00 00 read as 1.
        for (int i = 3; i >= 0; --i) u = (u << 8) | bytes_[pos_ + static_cast<std::size_t>(i)];
        pos_ += 4;
        v = static_cast<std::int32_t>(u);
        return true;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t pos_ = 0;
};

int scaled(std::int32_t v, float scale) {
    // Rounded half away from zero and clamped to the int range before the cast: 7 at scale 1.5
    // gives 10.5, which becomes 11.
    const double r = std::round(static_cast<double>(v) * scale);
    return static_cast<int>(std::clamp(r, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

void setCell(bmpfont& f, int code, const std::array<std::int32_t, 4>& v, float scale) {
    f.x[static_cast<std::size_t>(code)] = scaled(v[0], scale);
    f.y[static_cast<std::size_t>(code)] = scaled(v[1], scale);
    // A negative size would make widths run backwards; such a cell draws nothing.
    f.width[static_cast<std::size_t>(code)] = std::max(0, scaled(v[2], scale));
    f.height[static_cast<std::size_t>(code)] = std::max(0, scaled(v[3], scale));
}

bool readCell(ByteReader& in, std::array<std::int32_t, 4>& v) {
    for (auto& n : v)
        if (!in.int32(n)) return false;
    return true;
}

// Codes first..last as far as the file holds whole cells.
void readGroup(ByteReader& in, bmpfont& f, int first, int last, float scale) {
    for (int code = first; code <= last; ++code) {
        std::array<std::int32_t, 4> v{};
        // A partial last cell ends the group, and the codes after it are left as they were.
        if (!readCell(in, v)) return;
        setCell(f, code, v, scale);
    }
}

std::vector<std::uint8_t> fileBytes(const std::string& name) {
    std::vector<std::uint8_t> bytes;
    const std::int32_t file = trelm::ReadFile(name);
    if (!file) return bytes;
    while (trelm::Eof(file) == 0) bytes.push_back(static_cast<std::uint8_t>(trelm::ReadByte(file)));
    trelm::CloseFile(file);
    return bytes;
}

}  // namespace

bool readbmpfontdescriptor(const std::vector<std::uint8_t>& bytes, float scale, bmpfontdescriptor& out) {
    ByteReader in(bytes);
    bmpfontdescriptor d;
    // Three mask colour bytes come first, one per channel.
    if (!in.byte(d.maskred) || !in.byte(d.maskgreen) || !in.byte(d.maskblue)) return false;
    std::int32_t blankx = 0;
    if (!in.int32(blankx)) return false;
    // A blank x of -1 is followed by a length, that many bytes and 16 more, all skipped before the
    // real blank x is read; a negative length fails.
    if (blankx == -1) {
        std::int32_t length = 0;
        if (!in.int32(length) || length < 0 || !in.skip(static_cast<std::size_t>(length)) || !in.skip(16) ||
            !in.int32(blankx))
            return false;
    }
    std::array<std::int32_t, 4> blank{blankx, 0, 0, 0};
    if (!in.int32(blank[1]) || !in.int32(blank[2]) || !in.int32(blank[3])) return false;
    setCell(d.font, kBlank, blank, scale);
    // Codes 33..122 must all be whole or the descriptor fails. Codes 123..126 and 127..255 are
    // optional, read as far as whole cells remain, and set ext1 and ext2 whenever any byte is
    // left.
    for (int code = kBlank + 1; code <= kLastBase; ++code) {
        std::array<std::int32_t, 4> v{};
        if (!readCell(in, v)) return false;
        setCell(d.font, code, v, scale);
    }
    if (in.left() > 0) {
        d.font.ext1 = 1;
        readGroup(in, d.font, kLastBase + 1, kLastExt1, scale);
    }
    if (in.left() > 0) {
        d.font.ext2 = 1;
        readGroup(in, d.font, kLastExt1 + 1, 255, scale);
    }
    // out is written only on success.
    out = d;
    return true;
}

bool bmpdraws(const bmpfont& font, unsigned char code) {
    // Codes below 32 never draw and 32..122 always draw; higher codes draw only when the matching
    // extension was read.
    if (code < kBlank) return false;
    if (code <= kLastBase) return true;
    if (code <= kLastExt1) return font.ext1 != 0;
    return font.ext2 != 0;
}

int bmpstringwidth(const bmpfont& font, const std::string& text) {
    int width = 0;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (bmpdraws(font, code)) width += font.width[code];
    }
    return width;
}

// Line height is the height of the 'X' cell.
int bmplineheight(const bmpfont& font) { return font.height[static_cast<unsigned char>('X')]; }

std::vector<std::string> bmplines(const bmpfont& font, const std::string& text, int wrapwidth) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (true) {
        // Each '\r' starts a new paragraph; empty text still gives one empty line.
        const std::size_t end = text.find('\r', begin);
        const std::string paragraph = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (wrapwidth <= 0) {
            lines.push_back(paragraph);
        } else {
            // Greedy: a word joins the line while the line stays within the width.
            std::string line;
            bool first = true;
            std::size_t w = 0;
            while (true) {
                // Words split at single spaces, so two spaces in a row make an empty word. A word
                // wider than wrapwidth still gets a line of its own rather than being broken.
                const std::size_t blank = paragraph.find(' ', w);
                const std::string word =
                    paragraph.substr(w, blank == std::string::npos ? std::string::npos : blank - w);
                if (first) {
                    line = word;
                    first = false;
                } else if (bmpstringwidth(font, line + " " + word) <= wrapwidth) {
                    line += " " + word;
                } else {
                    lines.push_back(line);
                    line = word;
                }
                if (blank == std::string::npos) break;
                w = blank + 1;
            }
            lines.push_back(line);
        }
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return lines;
}

int addbmpfont(const bmpfont& font) {
    // Handles only ever increase.
    const int handle = nextHandle()++;
    fonts()[handle] = font;
    return handle;
}

const bmpfont* findbmpfont(int handle) {
    const auto it = fonts().find(handle);
    return it == fonts().end() ? nullptr : &it->second;
}

int loadbmpfont(const std::string& name, int usepng, float scale) {
    // Rejects zero, negative and NaN scales.
    if (!(scale > 0)) return 0;
    const std::int32_t image = trelm::LoadImage(inGameFolder(name + (usepng ? ".png" : ".bmp")));
    if (!image) return 0;
    if (scale != 1) {
        // Unfiltered, so the mask colour stays exact at the glyphs' edges.
        trelm::TFormFilter(0);
        trelm::ScaleImage(image, scale, scale);
        trelm::TFormFilter(1);
    }
    bmpfontdescriptor d;
    // On failure the image is freed and 0 is returned.
    if (!readbmpfontdescriptor(fileBytes(inGameFolder(name + ".ftd")), scale, d)) {
        trelm::FreeImage(image);
        return 0;
    }
    // The mask goes on the already scaled image.
    trelm::MaskImage(image, d.maskred, d.maskgreen, d.maskblue);
    d.font.image = image;
    return addbmpfont(d.font);
}

void freebmpfont(int font) {
    const auto it = fonts().find(font);
    if (it == fonts().end()) return;
    if (it->second.image) trelm::FreeImage(it->second.image);
    fonts().erase(it);
}

int bmptext(int font, int x, int y, const std::string& text, int centrex, int centrey, int wrapwidth) {
    const bmpfont* f = findbmpfont(font);
    if (!f) return 0;
    const std::vector<std::string> lines = bmplines(*f, text, wrapwidth);
    const int lineheight = bmplineheight(*f);
    const int height = lineheight * static_cast<int>(lines.size());
    // centrey lifts the whole block by half its height; centrex centres each line on x by that
    // line's own width.
    if (centrey) y -= height / 2;
    for (const std::string& line : lines) {
        int pen = centrex ? x - bmpstringwidth(*f, line) / 2 : x;
        for (const char c : line) {
            const auto code = static_cast<unsigned char>(c);
            if (!bmpdraws(*f, code)) continue;
            const int w = f->width[code], h = f->height[code];
            if (f->image && w > 0 && h > 0) trelm::DrawImageRect(f->image, pen, y, f->x[code], f->y[code], w, h);
            // The pen advances by the cell width even without an image, so layout matches
            // bmpstringwidth.
            pen += w;
        }
        y += lineheight;
    }
    // Returns the block height: lineheight times the number of lines.
    return height;
}

int bmpstringwidth(int font, const std::string& text) {
    const bmpfont* f = findbmpfont(font);
    return f ? bmpstringwidth(*f, text) : 0;
}

void centertext(int y, const std::string& text) {
    // Centred horizontally on the screen, with no wrapping.
    bmptext(game().gamefont, (trelm::GraphicsWidth() - 3) / 2, y, text, 1, 0, 0);
}

}  // namespace kamiro
