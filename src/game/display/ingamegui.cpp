/*
 * Draws the match overlay each frame in a fixed order. First comes either a centred score table
 * (the final results when no balls remain, or the order of play when showfirst is set) or the
 * players' corner scores. Then come the console, its input, the turn's hit count and the
 * screenshot key. Layout uses L, twice the console font height, as its line unit. sortplacar fills
 * Game's placar with pointers into players, and the table reads it right after.
 */
#include "ingamegui.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "bitmap_font.hpp"
#include "console.hpp"
#include "game.hpp"
#include "screenshot.hpp"
#include "state_report.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

constexpr int kOffField = 500;

// Truncates toward zero: 13.25 lines at L = 32 give 424.
int scaledLine(float lines, int L) { return static_cast<int>(lines * static_cast<float>(L)); }

// A slot whose player takes part: in a local game the idle slots stay out.
bool playing(int i) {
    const Game& g = game();
    const tplayerball* p = g.players[static_cast<std::size_t>(i)];
    // A slot past maxplayers or an empty slot never counts as playing.
    return p && i <= g.maxplayers && (g.gametype != LocalGame || p->plays != 0);
}

void drawTable(bool finaltable, int L) {
    Game& g = game();
    sortplacar(finaltable);
    if (finaltable) {
        centertext(2 * L, pmsgtext(92));
        centertext(12 * L, pmsgtext(93));
        centertext(scaledLine(13.25f, L), pmsgtext(94));
    } else {
        centertext(2 * L, pmsgtext(95));
        if (g.gametype == LocalGame || g.showmousemessage) centertext(13 * L, pmsgtext(96));
    }
    int row = 0;
    for (int i = 1; i <= g.maxplayers && i <= kMaxPlayers; ++i) {
        const tplayerball* p = g.placar[static_cast<std::size_t>(i)];
        // Rows are counted only over shown players, so skipped idle slots leave no gaps in the
        // table.
        if (!p || (g.gametype == LocalGame && p->plays == 0)) continue;
        ++row;
        centertext((4 + row) * L, p->name + "    " + std::to_string(p->score));
    }
}

void drawCorners(int L, int C) {
    Game& g = game();
    for (int i = 1; i <= kMaxPlayers; ++i) {
        if (!playing(i)) continue;
        const tplayerball& p = *g.players[static_cast<std::size_t>(i)];
        // The current player's corner is drawn in gamefont2.
        const int font = i == g.curplayer ? g.gamefont2 : g.gamefont;
        const std::string score = std::to_string(p.score);
        // Slots 1 and 2 sit at the top and slots 3 and 4 at 12 L. Even slots are right-aligned to
        // C, and odd slots start 4 pixels from the left.
        const bool right = i == 2 || i == 4;
        const int top = i <= 2 ? 4 : 12 * L;
        const auto x = [&](const std::string& text) { return right ? C - bmpstringwidth(font, text) : 4; };
        bmptext(font, x(p.name), top, p.name);
        bmptext(font, x(score), top + L, score);
    }
}

std::string hitsText(int tecos) {
    if (tecos == 1) return pmsgtext(103);
    // Two to five hits use messages 97..100 and more hits use message 101. For 3 hits this gives
    // message 98, then " 3 ", then message 102.
    const int first = tecos <= 5 ? 95 + tecos : 101;
    return pmsgtext(first) + " " + std::to_string(tecos) + " " + pmsgtext(102);
}

void drawHits() {
    Game& g = game();
    if (g.tecos <= 0 || g.showtecos != 1) return;
    const tplayerball* current =
        g.curplayer >= 1 && g.curplayer <= kMaxPlayers ? g.players[static_cast<std::size_t>(g.curplayer)] : nullptr;
    // Hits are shown only in VariantKnock, in mode 0, or in VariantRings while the current player
    // has papao set.
    const bool counts = g.gamemode == VariantKnock || g.gamemode == 0 || (g.gamemode == VariantRings && current && current->papao);
    if (!counts) return;
    // The text is kept in tecomsg and passed to reportsaid with the same position it was drawn at.
    g.tecomsg = hitsText(g.tecos);
    bmptext(g.gamefont, 10, 10 * g.confontheight, g.tecomsg);
    reportsaid(10, 10 * g.confontheight, g.tecomsg);
}

}  // namespace

// n − 1 passes over the pairs in slots 1..n are enough to sort them; slots above n stay null.
void sortplacar(bool finaltable) {
    Game& g = game();
    // Slots above maxplayers are set to null, and null sorts after every player.
    const int n = std::clamp(g.maxplayers, 0, kMaxPlayers);
    for (int i = 1; i <= kMaxPlayers; ++i) {
        tplayerball* p = i <= n ? g.players[static_cast<std::size_t>(i)] : nullptr;
        g.placar[static_cast<std::size_t>(i)] = p;
        // After a contest, a player who never reached the field comes last; a
        // drawn order has nobody on the field and keeps the values drawn.
        if (!finaltable && !g.orderdrawn && p && p->state == TurnOff) p->score = kOffField;
    }
    // A null entry goes after any player. Between players, the higher score comes first in the
    // final table and the lower score comes first otherwise.
    const auto before = [&](const tplayerball* a, const tplayerball* b) {
        if (!a || !b) return a != nullptr;
        return finaltable ? a->score > b->score : a->score < b->score;
    };
    // Rows change places only when strictly out of order, so ties keep slot order.
    for (int pass = 1; pass < n; ++pass)
        for (int i = 1; i < n; ++i)
            if (before(g.placar[static_cast<std::size_t>(i + 1)], g.placar[static_cast<std::size_t>(i)]))
                std::swap(g.placar[static_cast<std::size_t>(i)], g.placar[static_cast<std::size_t>(i + 1)]);
}

void ingamegui() {
    Game& g = game();
    const int L = 2 * g.confontheight;
    const int C = trelm::GraphicsWidth() - 3;
    // Either table replaces the corners; the corners are also hidden while the console is shown or
    // being typed in.
    if (g.nomoreballs == 1 || g.showfirst == 1) {
        drawTable(g.nomoreballs == 1, L);
    } else if (!g.convisible && !g.coninput) {
        drawCorners(L, C);
    }
    consoledraw(1, 1, trelm::GraphicsWidth() - 1);
    consoleinput();
    drawHits();
    screenshotkey();
}

}  // namespace kamiro
