/*
 * Tells on standard output what is on show, only while reporting is on. ScreenName holds the
 * current screen's name and gives the previous one back when it dies; reportsaid gathers a frame's
 * messages, and reportscreen lists the screen's items, adds those messages and writes the block
 * only when it differs from the last one written. reportgraphics forgets that block, so a new mode
 * is followed by a full screen.
 */
#include "state_report.hpp"

#include <cstdio>
#include <string>

#include "display/console.hpp"
#include "game.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "utf8.hpp"

namespace kamiro {

namespace {

const char* shown = "";
bool reporting = false;
std::string lastScreen;
std::string said;  // the frame's messages, as report lines

// Rounds by adding 0.5 and truncating: 411.6 gives 412, but -0.7 gives 0, since truncation goes
// toward zero.
std::string point(float x, float y) {
    return std::to_string(static_cast<int>(x + 0.5f)) + " " + std::to_string(static_cast<int>(y + 0.5f));
}

void emit(const std::string& lines) {
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

// Nested names unwind in reverse: a ScreenName made inside another gives the outer name back when
// it ends.
ScreenName::ScreenName(const char* name) : before_(shown) { shown = name; }
ScreenName::~ScreenName() { shown = before_; }
const char* currentscreen() { return shown; }

void setstatereport(bool on) { reporting = on; }

void reportscreen() {
    if (!reporting) return;
    const Gui& s = gui();
    // Pixels from menu units: the inverse of the pointer's mapping in updategui.
    const float pixels = s.resx > 0 ? static_cast<float>(s.resx) / s.screenwidth : 0;
    // KIND X Y LEFT TOP RIGHT BOTTOM NAME: where a click takes it, then where it is drawn.
    auto item = [&](const char* kind, const MenuBox& click, const MenuBox& drawn, const std::string& name) {
        return std::string(kind) + " " + point((click.left + click.right) / 2 * pixels, (click.top + click.bottom) / 2 * pixels) + " " +
               point(drawn.left * pixels, drawn.top * pixels) + " " + point(drawn.right * pixels, drawn.bottom * pixels) + " " + name +
               "\n";
    };
    std::string lines = std::string("screen ") + shown + "\n";
    for (const ttext& t : s.texts)
        if (t.enabled) lines += item("text", textclickbox(t), textdrawnbox(t), toutf8(t.text));
    for (const timage& im : s.images)
        if (im.visible && !im.file.empty()) lines += item("image", imagebox(im), imagebox(im), im.file);
    for (const tmodel& m : s.models) {
        const MenuBox box = modelbox(m);
        if (!box.empty()) lines += item("model", box, box, m.name);
    }
    const Game& g = game();
    if (g.menuconsole && g.convisible && pixels > 0) {
        // The console's pixel edges are turned into menu units so that item turns them back: with
        // resx 800, kConsoleAt 1 and a console 82 high, the box is 1 1 799 83 and its centre 400
        // 42.
        const float at = static_cast<float>(kConsoleAt) / pixels;
        const MenuBox box{at, at, static_cast<float>(s.resx - kConsoleAt) / pixels, static_cast<float>(kConsoleAt + consoleheight()) / pixels};
        lines += item("console", box, box, "chat");
    }
    // The messages join the list before the comparison and are cleared either way, so a message
    // repeated frame after frame is written once, and one that stops showing changes the block.
    lines += said;
    said.clear();
    lines += "shown\n";
    if (lines == lastScreen) return;
    lastScreen = lines;
    emit(lines);
}

void reportsaid(int x, int y, const std::string& text) {
    if (reporting) said += "said " + std::to_string(x) + " " + std::to_string(y) + " " + toutf8(text) + "\n";
}

void reportgraphics(int width, int height) {
    if (!reporting) return;
    // The next reportscreen then always writes, even when the screen looks the same.
    lastScreen.clear();
    emit("graphics " + std::to_string(width) + " " + std::to_string(height) + "\n");
}

void reportmatch() {
    if (!reporting) return;
    const Game& g = game();
    std::string line = "match variant " + std::to_string(g.gamemode) + " scene " + std::to_string(g.curstage) + " players ";
    for (int i = 1; i <= g.maxplayers; ++i) {
        // Slots 1..maxplayers are dereferenced, so each must hold a player.
        const tplayerball& p = *g.players[static_cast<std::size_t>(i)];
        if (i > 1) line += ",";
        line += toutf8(p.name) + ":" + (p.ai ? "computer" : "human") + ":" + std::to_string(p.texture);
    }
    emit(line + "\n");
}

void reportturn(int n) {
    // The order contest's shots are not turns of the match.
    if (!game().getfirst) reportnet("turn " + std::to_string(n));
}

void reportnet(const std::string& line) {
    if (!game().autopilot && !reporting) return;
    std::printf("%s\n", toutf8(line).c_str());
    std::fflush(stdout);
}

}  // namespace kamiro
