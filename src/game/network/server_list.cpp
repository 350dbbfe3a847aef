#include "server_list.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "game.hpp"
#include "list_exchange.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "menus/message_box.hpp"
#include "server_list_reader.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

constexpr int kHttpPort = 80;
constexpr int kRefreshPeriod = 150000;  // ms
constexpr int kKeyEscape = 1;
// The header lines read of an add, refresh or remove reply: a service that
// sends header lines without end cannot hold the game.
constexpr int kMaxHeaderLines = 100;
constexpr std::string_view kGameQuery = "KAMIRO%20VESTA";

int lastrefresh = 0;

// Digits only, 1..65535; else 0.
int portnumber(const std::string& text) {
    if (text.empty() || text.size() > 5) return 0;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        port = port * 10 + (c - '0');
    }
    return port <= 65535 ? port : 0;
}

// Upper-cased, holds "200 OK".
bool holdsok(std::string line) {
    std::transform(line.begin(), line.end(), line.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return line.find("200 OK") != std::string::npos;
}

// Sends a request whose reply matters only as "200 OK" or not, and waits for
// the reply's header, within the budget: true when one of its lines,
// upper-cased, holds "200 OK".
bool exchange(const std::string& requestline, int budgetms) {
    ListExchange request(requestline, budgetms);
    bool ok = false;
    int read = 0;
    while (!request.over()) {
        const std::vector<std::string> lines = request.lines();
        for (const std::string& line : lines) {
            if (line.empty() || read++ == kMaxHeaderLines) return ok;
            ok = ok || holdsok(line);
        }
        if (lines.empty()) request.pause();
    }
    // A line the end of the reply cut off still counts.
    return ok || (read < kMaxHeaderLines && holdsok(request.unfinished()));
}

void setlist(std::vector<tserver> entries) {
    Game& g = game();
    g.serverlist.assign(1, tserver{});
    g.serverlist.insert(g.serverlist.end(), std::make_move_iterator(entries.begin()),
                        std::make_move_iterator(entries.end()));
    g.servercount = static_cast<int>(entries.size());
}

}  // namespace

ListService listservice() {
    ListService service{game().onlineserver, kHttpPort, {}};
    const std::string chosen = trelm::GetEnv("KAMIRO_LIST_SERVER");
    const std::size_t colon = chosen.find(':');
    if (colon == std::string::npos && !chosen.empty()) {
        service.host = chosen;
    } else if (colon != std::string::npos && colon > 0) {
        // A port that is not a port leaves the built-in service in place.
        if (const int port = portnumber(chosen.substr(colon + 1))) {
            service.host = chosen.substr(0, colon);
            service.port = port;
        }
    }
    service.header = service.port == kHttpPort ? service.host : service.host + ":" + std::to_string(service.port);
    return service;
}

std::string esc(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&' || c == '%' || c == '\'' || c == '"') continue;
        if (c == ' ') out += "%20";
        else out += c;
    }
    return out;
}

int addgame(const std::string&, const std::string& server) {
    std::string line = "POST /add.php?server=" + esc(server) + "&game=" + std::string(kGameQuery);
    if (!game().gamepass.empty()) line += "&pass=true";
    return exchange(line + " HTTP/1.1", kAddBudgetMs) ? 1 : 0;
}

void refreshgame(const std::string&, const std::string& server) {
    exchange("POST /refresh.php?server=" + esc(server) + "&game=" + std::string(kGameQuery) + " HTTP/1.1",
             kUpdateBudgetMs);
}

void removegame(const std::string& game, const std::string& server) {
    exchange("POST /remove.php?game=" + esc(game) + "&server=" + esc(server) + " HTTP/1.1", kUpdateBudgetMs);
}

ListDownload listservers(const std::string&) {
    setlist({});
    ListExchange request("POST /list.php?out=plain&game=" + std::string(kGameQuery) + " HTTP/1.1", kListBudgetMs);
    // An Escape pressed while the connect waited is seen here.
    if (!request.connected()) return trelm::KeyHit(kKeyEscape) ? ListDownload::Stopped : ListDownload::Unreachable;
    const int logo = novulogo();
    if (logo) trelm::HideEntity(logo);
    showmsg(pmsgtext(107));
    ServerListReader reader;
    ListDownload result = ListDownload::Unreachable;
    for (;;) {
        // Whole lines only: a game whose line was cut off could carry half an address.
        for (const std::string& line : request.lines()) reader.feed(line);
        const Gui& s = gui();
        if (const int percent = reader.percent(); percent >= 0 && s.msginfo) {
            const std::string progress = pmsgtext(108) + std::to_string(percent) + "%";
            if (text3d(s.msginfo).text != progress) change3dtext(s.msginfo, progress);
        }
        menuframe();
        if (trelm::KeyHit(kKeyEscape)) {
            result = ListDownload::Stopped;
            break;
        }
        if (reader.ended()) {
            result = ListDownload::Complete;
            break;
        }
        if (reader.garbled() || request.over()) break;
    }
    hidemsg();
    if (logo) trelm::ShowEntity(logo);
    if (result != ListDownload::Stopped) setlist(reader.entries());
    return result;
}

int& lastlistingrefresh() { return lastrefresh; }

void refreshlisting() {
    const Game& g = game();
    const int now = trelm::MilliSecs();
    // The clock wraps around: the difference counts, in unsigned arithmetic.
    if (static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(lastrefresh) <= kRefreshPeriod) return;
    if (g.listed && g.gametype == HostedGame) refreshgame(g.gamename, g.servername);
    lastrefresh = now;
}

}  // namespace kamiro
