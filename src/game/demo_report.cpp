/*
 * Writes the demo's result as one JSON line on stdout and flushes it. The line holds the seed,
 * variant, scene, frame count and turn log, then the final table read after sortplacar. It ends
 * with the number of marbles still in play and, in a network game, the message counters.
 */
#include "demo_report.hpp"

#include <cstdio>
#include <sstream>
#include <string>

#include "display/ingamegui.hpp"
#include "game.hpp"
#include "network/net_inbox.hpp"
#include "network/net_play.hpp"
#include "utf8.hpp"

namespace kamiro {

namespace {

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : toutf8(text)) {
        if (c == '"' || c == '\\') out += '\\';
        if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

void reportDemo(int seed) {
    const Game& s = game();
    std::ostringstream json;
    json << "{\"seed\": " << seed << ", \"variant\": " << s.gamemode << ", \"scene\": " << s.curstage
         << ", \"frames\": " << s.frames << ", \"turns\": [";
    for (std::size_t i = 0; i < s.turnlog.size(); ++i)
        json << (i ? ", " : "") << "{\"player\": " << jsonText(s.turnlog[i].player) << ", \"hits\": " << s.turnlog[i].hits
             << ", \"score\": " << s.turnlog[i].score << "}";
    json << "], \"final\": [";
    // As the result table sorts them.
    sortplacar(true);
    // placar is read from slot 1 to maxplayers and each slot is dereferenced, so every one must be
    // filled.
    for (int i = 1; i <= s.maxplayers; ++i) {
        const tplayerball& p = *s.placar[static_cast<std::size_t>(i)];
        json << (i > 1 ? ", " : "") << "{\"name\": " << jsonText(p.name) << ", \"score\": " << p.score << "}";
    }
    int left = 0;
    for (const auto& c : s.circles) left += c->inplay;
    json << "], \"marbles_left\": " << left;
    if (networkgame()) {
        const NetStats& n = netstats();
        json << ", \"net\": {\"messages\": " << n.messages << ", \"bytes\": " << n.bytes << ", \"syncs\": " << n.syncs
             << ", \"sync_bytes\": " << n.syncbytes << ", \"resent\": " << n.resent << "}";
    }
    json << "}\n";
    const std::string text = json.str();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace kamiro
