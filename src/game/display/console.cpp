/*
 * Keeps the match console as a fixed array of conmaxlinhas message lines in Game, of which
 * connumlinhas are drawn, ending at the scroll mark constart. In network games it also runs a chat
 * entry line. consoleinit derives every metric from the screen width over 640 and must run before
 * messages are added or drawn, because wrapping uses conwidth and msgfont. consoleaddmsg shifts
 * the lines up so the newest is always the last one. consoleinput reads the keys each frame, draws
 * the entry line and hands a finished line to the installed send hook.
 */
#include "console.hpp"

#include <cmath>

#include "bitmap_font.hpp"
#include "bmp_input.hpp"
#include "game.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

constexpr int kKeyEscape = 1, kKeyEnter = 28, kKeyPadEnter = 156, kKeyGrave = 41, kKeyM = 50;
constexpr int kKeyUp = 200, kKeyDown = 208;
constexpr int kMaxTyped = 199;

// Returns a reference to the single stored hook, so setConsoleSendHook can assign it and
// consoleinput can call it; while it is null, typed lines are not sent.
void (*&sendHook())(const std::string&) {
    static void (*hook)(const std::string&) = nullptr;
    return hook;
}

int px(float v) { return static_cast<int>(std::lround(v)); }

void drawInputLine() {
    Game& g = game();
    // The entry band is one font line plus 2 scaled pixels above and below. At 1280 wide (scale 2)
    // that is 32 + 8 = 40 pixels, at the bottom of the screen.
    const int height = g.confontheight + px(4 * g.conscale);
    const int top = trelm::GraphicsHeight() - height;
    trelm::Color(0, 0, 96);
    trelm::Rect(0, top, trelm::GraphicsWidth(), height, 1);
    trelm::Color(255, 255, 255);
    g.context = bmpinput(g.msgfont, px(4 * g.conscale), top + px(2 * g.conscale), ">> ", g.context, kMaxTyped);
}

void endInput() {
    Game& g = game();
    g.coninput = 0;
    g.context.clear();
}

}  // namespace

void setConsoleSendHook(void (*send)(const std::string&)) { sendHook() = send; }

void consoleinit() {
    Game& g = game();
    const int width = trelm::GraphicsWidth();
    // At 640 wide the scale is 1 and a line is 16 pixels. At 1024 wide the scale is 1.6, a line is
    // 26 pixels (25.6 rounded) and conwidth is 1024 − 18 = 1006.
    g.conscale = static_cast<float>(width) / 640.0f;
    g.confontheight = px(16 * g.conscale);
    g.conwidth = width - px(11 * g.conscale);
    // Calling init again replaces the earlier font instead of keeping both.
    if (g.msgfont) freebmpfont(g.msgfont);
    g.msgfont = loadbmpfont("txtsmall", 0, g.conscale);
}

void consoleclear() {
    Game& g = game();
    for (std::string& line : g.conmessages) line.clear();
    // Putting the scroll mark at the end shows the newest lines.
    g.constart = Game::conmaxlinhas;
}

void consoleaddmsg(const std::string& text) {
    Game& g = game();
    const bmpfont* font = findbmpfont(g.msgfont);
    const int room = g.conwidth - 4;
    std::string rest = text;
    do {
        // Without a loaded font the whole rest becomes a single line.
        std::size_t n = rest.size();
        if (font) {
            int width = 0;
            for (n = 0; n < rest.size(); ++n) {
                const auto code = static_cast<unsigned char>(rest[n]);
                // Codes the font does not draw count as zero width but still stay in the line.
                const int w = bmpdraws(*font, code) ? font->width[code] : 0;
                if (width + w > room) break;
                width += w;
            }
            // A character wider than the console still takes a line of its own.
            if (n == 0) n = 1;
        }
        // Each chunk scrolls every line up by one, drops the oldest and takes the last slot.
        for (int i = 0; i + 1 < Game::conmaxlinhas; ++i)
            g.conmessages[static_cast<std::size_t>(i)] = std::move(g.conmessages[static_cast<std::size_t>(i + 1)]);
        g.conmessages[Game::conmaxlinhas - 1] = rest.substr(0, n);
        rest.erase(0, n);
    } while (!rest.empty());
}

void consolescrollup() {
    Game& g = game();
    // constart never drops below connumlinhas, so the first line drawn is never before index 0.
    if (g.constart > g.connumlinhas) --g.constart;
}

void consolescrolldown() {
    Game& g = game();
    // It also never passes conmaxlinhas, where the newest line is the last one shown.
    if (g.constart < Game::conmaxlinhas) ++g.constart;
}

int consoleheight() {
    const Game& g = game();
    // With connumlinhas 4 at scale 1 this is 4 × 16 + 2 = 66 pixels.
    return g.connumlinhas * g.confontheight + px(2 * g.conscale);
}

void consoledraw(int x, int y, int right) {
    Game& g = game();
    if (!g.convisible) return;
    const int height = consoleheight();
    trelm::Color(0, 0, 0);
    // Only every second row is darkened, leaving the rows between untouched, and a double frame is
    // drawn over it.
    for (int line = y; line < y + height; line += 2) trelm::Line(x, line, right, line);
    trelm::Color(255, 255, 255);
    trelm::Rect(x, y, right - x, height, 0);
    trelm::Rect(x + 2, y + 2, right - x - 4, height - 4, 0);
    const int first = g.constart - g.connumlinhas;
    for (int i = 0; i < g.connumlinhas; ++i) {
        const int line = first + i;
        // Indices outside the array are skipped, which leaves their rows blank.
        if (line < 0 || line >= Game::conmaxlinhas) continue;
        bmptext(g.msgfont, x + px(4 * g.conscale), y + px(g.conscale) + i * g.confontheight,
                g.conmessages[static_cast<std::size_t>(line)]);
    }
}

void consoleinput() {
    Game& g = game();
    if (trelm::KeyHit(kKeyUp)) consolescrollup();
    if (trelm::KeyHit(kKeyDown)) consolescrolldown();
    // Local games get scrolling only; the chat line and the visibility toggle need another game
    // type.
    if (g.gametype == LocalGame) return;
    if (!g.coninput) {
        if (trelm::KeyHit(kKeyM)) {
            g.coninput = 1;
            g.context.clear();
            // A fast blink for the chat line; the rate stays set for later bmpinput users.
            setbmpinputcursorrate(50, 50);
            // The M itself is not the first letter of the line.
            trelm::FlushKeys();
        }
        if (trelm::KeyHit(kKeyGrave)) g.convisible = g.convisible ? 0 : 1;
        return;
    }
    // Keys typed into the line must not act once typing ends.
    trelm::KeyHit(kKeyM);
    trelm::KeyHit(kKeyGrave);
    // drawInputLine also takes this frame's typed keys into context, so the Enter check below
    // sends the line with them included.
    drawInputLine();
    if (trelm::KeyHit(kKeyEscape)) {
        endInput();
    } else if (trelm::KeyHit(kKeyEnter) || trelm::KeyHit(kKeyPadEnter)) {
        // Copied before endInput clears context.
        const std::string line = g.context;
        endInput();
        if (!line.empty() && sendHook()) sendHook()(line);
    }
}

}  // namespace kamiro
