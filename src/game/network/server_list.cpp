#include "server_list.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "game.hpp"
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
// A reply line longer than this comes in pieces, so a reply that never ends a
// line costs no more memory than one piece.
constexpr std::size_t kMaxLine = 4096;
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

// The request line, the "HOST: " header and the empty line that ends the
// request; 0 when the service cannot be reached.
int sendrequest(const std::string& requestline) {
    const ListService service = listservice();
    const int stream = trelm::OpenTCPStream(service.host, service.port);
    if (!stream) return 0;
    trelm::WriteLine(stream, requestline);
    trelm::WriteLine(stream, "HOST: " + service.header);
    trelm::WriteLine(stream, "");
    return stream;
}

// One line of the reply without its CRs and line feed; "" at the end of the stream.
std::string readreplyline(int stream) {
    std::string line;
    while (line.size() < kMaxLine) {
        const int byte = trelm::ReadByte(stream);
        if (byte == 0 && trelm::Eof(stream) != 0) break;
        if (byte == '\n') break;
        if (byte != '\r') line += static_cast<char>(byte);
    }
    return line;
}

// Reads the reply's header; true when one of its lines, upper-cased, holds "200 OK".
bool readreplyheader(int stream) {
    bool ok = false;
    for (int n = 0; n < kMaxHeaderLines; ++n) {
        std::string line = readreplyline(stream);
        if (line.empty()) break;
        std::transform(line.begin(), line.end(), line.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        if (line.find("200 OK") != std::string::npos) ok = true;
    }
    return ok;
}

// Sends a request whose reply matters only as "200 OK" or not.
bool exchange(const std::string& requestline) {
    const int stream = sendrequest(requestline);
    if (!stream) return false;
    const bool ok = readreplyheader(stream);
    trelm::CloseTCPStream(stream);
    return ok;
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
    return exchange(line + " HTTP/1.1") ? 1 : 0;
}

void refreshgame(const std::string&, const std::string& server) {
    exchange("POST /refresh.php?server=" + esc(server) + "&game=" + std::string(kGameQuery) + " HTTP/1.1");
}

void removegame(const std::string& game, const std::string& server) {
    exchange("POST /remove.php?game=" + esc(game) + "&server=" + esc(server) + " HTTP/1.1");
}

void listservers(const std::string&) {
    setlist({});
    const int stream = sendrequest("POST /list.php?out=plain&game=" + std::string(kGameQuery) + " HTTP/1.1");
    if (!stream) return;
    const int logo = novulogo();
    if (logo) trelm::HideEntity(logo);
    showmsg(pmsgtext(107));
    ServerListReader reader;
    reader.feed(readreplyline(stream));
    bool escaped = false;
    for (;;) {
        reader.feed(readreplyline(stream));
        const Gui& s = gui();
        if (const int percent = reader.percent(); percent >= 0 && s.msginfo) {
            const std::string progress = pmsgtext(108) + std::to_string(percent) + "%";
            if (text3d(s.msginfo).text != progress) change3dtext(s.msginfo, progress);
        }
        menuframe();
        if (trelm::KeyHit(kKeyEscape)) {
            escaped = true;
            break;
        }
        if (reader.ended() || trelm::Eof(stream) != 0) break;
    }
    trelm::CloseTCPStream(stream);
    hidemsg();
    if (logo) trelm::ShowEntity(logo);
    if (!escaped) setlist(reader.entries());
}

int& lastlistingrefresh() { return lastrefresh; }

void refreshlisting() {
    const Game& g = game();
    const int now = trelm::MilliSecs();
    // The clock wraps around: the difference counts, in unsigned arithmetic.
    if (static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(lastrefresh) <= kRefreshPeriod) return;
    if (g.listed && g.gametype == 1) refreshgame(g.gamename, g.servername);
    lastrefresh = now;
}

}  // namespace kamiro
