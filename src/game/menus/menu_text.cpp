// Menu texts: one quad per character, cut from the 16 x 16 atlas.
#include <array>
#include <cctype>
#include <string_view>

#include "gui.hpp"
#include "gui_errors.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// One atlas cell's width in texture coordinates, 16 pixels of 256, so column 3 spans u 0.1875 to
// 0.25.
constexpr float kCell = 16.0f / 256.0f;
// The byte textcursor appends; it has a cell but is not cut short like a letter.
constexpr unsigned char kCursor = 255;

// The atlas rows, Windows-1252 bytes by column; a 0 byte is an empty cell.
constexpr std::array<std::string_view, 11> kRows = {
    "0123456789",
    "ABCDEFGHIJKLMNOP",
    "QRSTUVWXYZ",
    "abcdefghijklmnop",
    "qrstuvwxyz",
    "\xC7\xE7\xC3\xE3\xD5\xF5\xC1\xE1\xC9\xE9\xCD\xED\xDA\xFA\xDC\xFC",  // ÇçÃãÕõÁáÉéÍíÚúÜü
    "!@?#$%^*()={},:.",
    "\xC2\xE2\xD4\xF4\xC0\xE0+-/\\<>\xD3\xF3\xFF",                          // ÂâÔôÀà+-/\<>Óó, cursor
    std::string_view("\0\xCA\xEA\xD1\xF1\x80", 6),                          // (empty) ÊêÑñ€
    "\xE8\xEC\xF2\xF9",                                                      // èìòù
    "\xC8\xCC\xD2\xD9",                                                      // ÈÌÒÙ
};

// Letters are cut a hair short on the right so the next cell never bleeds in.
bool isletter(unsigned char code) { return std::isalpha(code) || (code >= 0xC0 && code != kCursor); }

// The pen's step after a character: half a letter for a blank, else 0.8.
float penstep(unsigned char code, float charwidth) { return (code == ' ' ? 0.5f : 0.8f) * charwidth; }

// Always makes a new mesh with two triangles for each character that has an atlas cell; blanks and
// bytes without a cell only move the pen. textwidth grows by a whole charwidth per byte while the
// pen grows by penstep: three letters at charwidth 0.1 end the pen at 0.24, but textwidth is 0.3.
void buildtextmesh(ttext& t) {
    t.mesh = trelm::CreateMesh();
    const int surface = trelm::CreateSurface(t.mesh);
    const float w = t.charwidth, h = t.charheight;
    float pen = 0;
    t.textwidth = 0;
    for (const char c : t.text) {
        const auto code = static_cast<unsigned char>(c);
        int row = 0, column = 0;
        if (code > 32 && menufontcell(code, row, column)) {
            const float u0 = static_cast<float>(column) * kCell;
            const float u1 = static_cast<float>(column + 1) * kCell - (isletter(code) ? 0.0001f : 0.0f);
            // Rows are sixteenths of the texture's height; the small insets keep the rows above
            // and below from showing at the quad's edges.
            const float v0 = static_cast<float>(row) / 16 + 0.0001f;
            const float v1 = static_cast<float>(row + 1) / 16 - 0.00001f;
            // Centred on the pen: the hover box starts half a character left of the text's x.
            const int first = trelm::AddVertex(surface, pen - w / 2, 0, 0, u0, v0);
            trelm::AddVertex(surface, pen + w / 2, 0, 0, u1, v0);
            trelm::AddVertex(surface, pen - w / 2, -h, 0, u0, v1);
            trelm::AddVertex(surface, pen + w / 2, -h, 0, u1, v1);
            // The two triangles share the edge from first+1 to first+2 and together cover the
            // character's quad.
            trelm::AddTriangle(surface, first, first + 1, first + 2);
            trelm::AddTriangle(surface, first + 2, first + 3, first + 1);
        }
        pen += penstep(code, w);
        t.textwidth += w;
    }
    trelm::EntityFX(t.mesh, kMenuItemFx);
    if (t.fonttexture) trelm::EntityTexture(t.mesh, t.fonttexture, 0, 0);
    // A disabled text is built hidden, so a rebuild by change3dtext keeps a hidden item hidden.
    if (!t.enabled) trelm::HideEntity(t.mesh);
}

}  // namespace

// Uses a character width of 2*size, as create3dtext does with charwidth = 2*w, so this is where
// the pen ends for that text: "ab c" at 0.05 gives 0.08 + 0.08 + 0.05 + 0.08 = 0.29.
float textadvance(const std::string& text, float size) {
    float pen = 0;
    for (const char c : text) pen += penstep(static_cast<unsigned char>(c), 2 * size);
    return pen;
}

float textadvance(const ttext& t) { return textadvance(t.text, t.charwidth / 2); }

// Starts from the hover box: half a character left of x, textwidth wide, one character high. Its
// right edge is cut at the start of any other enabled, non-empty text on the same row that begins
// inside it, so a label does not take the clicks of the field after it.
MenuBox textclickbox(const ttext& t) {
    const float left = t.x - t.charwidth / 2;
    MenuBox box{left, t.y, left + t.textwidth, t.y + t.charheight};
    // An empty field does not cut its label's box: the label takes the clicks where the field's letters will be.
    for (const ttext& other : gui().texts) {
        if (&other == &t || !other.enabled || other.text.empty()) continue;
        const float start = other.x - other.charwidth / 2;
        const bool sameRow = other.y < box.bottom && other.y + other.charheight > box.top;
        if (sameRow && start > box.left && start < box.right) box.right = start;
    }
    return box;
}

// Spans only from the first to the last character that has an atlas cell, each counted to its pen
// step; with none, it is zero width at the left edge.
MenuBox textdrawnbox(const ttext& t) {
    const float left = t.x - t.charwidth / 2;
    MenuBox box{0, t.y, 0, t.y + t.charheight};
    bool any = false;
    float pen = 0;
    for (const char c : t.text) {
        const auto code = static_cast<unsigned char>(c);
        int row = 0, column = 0;
        if (menufontcell(code, row, column)) {
            if (!any) box.left = left + pen;
            any = true;
            box.right = left + pen + penstep(code, t.charwidth);
        }
        pen += penstep(code, t.charwidth);
    }
    if (!any) box.left = box.right = left;
    return box;
}

// Rows are searched in order and the first match wins; bytes 32 and below, space included, have no
// cell, which also keeps byte 0 out of the table.
bool menufontcell(unsigned char code, int& row, int& column) {
    if (code <= 32) return false;
    for (std::size_t r = 0; r < kRows.size(); ++r) {
        const std::size_t at = kRows[r].find(static_cast<char>(code));
        if (at == std::string_view::npos) continue;
        row = static_cast<int>(r);
        column = static_cast<int>(at);
        return true;
    }
    return false;
}

int create3dtext(float x, float y, float w, float h, const std::string& text, int fonttexture, int enabled) {
    Gui& s = gui();
    ttext& t = s.texts.emplace_back();
    // Ids come from a counter that only grows, so an id is not handed out twice while the gui
    // state lives.
    t.id = ++s.textcount;
    t.text = text;
    t.x = x;
    t.y = y;
    // w and h are half sizes: the stored character is twice as wide and twice as high.
    t.charwidth = 2 * w;
    t.charheight = 2 * h;
    t.lineheight = t.charheight;
    t.fonttexture = fonttexture;
    t.enabled = enabled;
    buildtextmesh(t);
    return t.id;
}

ttext& text3d(int id) {
    for (ttext& t : gui().texts)
        if (t.id == id) return t;
    // An id that names no text ends in nomenuitem, which does not return.
    nomenuitem("text", id);
}

void change3dtext(int id, const std::string& text) {
    ttext& t = text3d(id);
    // The old mesh is freed first, because buildtextmesh never reuses it.
    trelm::FreeEntity(t.mesh);
    t.text = text;
    buildtextmesh(t);
}

void hide3dtext(int id) {
    ttext& t = text3d(id);
    t.enabled = 0;
    // Hover is cleared along with enabled, so no hover state outlives the hiding.
    t.hovered = 0;
    trelm::HideEntity(t.mesh);
}

void show3dtext(int id) {
    ttext& t = text3d(id);
    t.enabled = 1;
    trelm::ShowEntity(t.mesh);
}

void free3dtext(int id) {
    trelm::FreeEntity(text3d(id).mesh);
    // The mesh goes first, while text3d can still find the item; remove_if then drops every entry
    // with that id.
    gui().texts.remove_if([&](const ttext& t) { return t.id == id; });
}

}  // namespace kamiro
