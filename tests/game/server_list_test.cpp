// The server-list client: the reader of the list reply, the exact bytes of the
// requests, where they go, the periodic refresh, and a round trip through the
// real kamiro-listd.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_test_support.hpp"
#include "listd/support.hpp"
#include "network/server_list.hpp"
#include "network/server_list_reader.hpp"
#include "server_list_test_support.hpp"

namespace kamiro {

// Compares the name, address and password flag, which are the three fields the cases set.
// EXPECT_EQ on vectors of entries uses this, and gtest finds it and PrintTo by lookup in the
// kamiro namespace.
bool operator==(const tserver& a, const tserver& b) {
    return a.name == b.name && a.address == b.address && a.haspass == b.haspass;
}
// Shows a failing entry as a quoted name, then the flag, then the address, joined by semicolons.
void PrintTo(const tserver& s, std::ostream* os) { *os << '"' << s.name << "\";" << s.haspass << ";" << s.address; }

namespace {

using namespace std::chrono_literals;

// Feeds each line in order to a fresh reader and returns it, so a case checks the state left after
// the whole reply.
ServerListReader readAll(const std::vector<std::string>& lines) {
    ServerListReader reader;
    for (const std::string& line : lines) reader.feed(line);
    return reader;
}

// A status line and the header the service sends before a body.
std::vector<std::string> withHeader(std::vector<std::string> body, const std::string& length = "120") {
    // The empty string is the blank line that ends the header. The Content-Length defaults to
    // "120" and need not match the body, because these cases only look at entries.
    std::vector<std::string> lines = {"HTTP/1.1 200 OK", "Content-Type: text/html", "Content-Length: " + length, ""};
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

// Each case gives the lines of one reply, the count the reader should report, and the entries it
// should keep. Traced through the cases: entries come only from lines that start with ">> " and
// follow a "Total de servidores:" count. A line is kept only if it holds two semicolons, and the
// address is everything after the second one. The list stops growing at the announced count, and a
// new count starts it again.
TEST(ServerListReader, KeepsTheAnnouncedGamesOfWellAndBadlyFormedLists) {
    // A 100000-character name is far over kMaxField, so the stored name must be its first
    // kMaxField characters.
    const std::string longName(100000, 'n');
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int count;
        std::vector<tserver> entries;
    };
    // The count cases end at kMaxEntries. A count that is not a number, is negative or is huge
    // still lets the next entry in.
    const std::vector<Case> cases = {
        {"the service's own reply",
         withHeader({"<html><body><pre>", "Total de servidores: 2", ">> Sala de Jos\xE9;true;203.0.113.7",
                     ">> Open game;false;2001:db8::5", "</pre></body></html>"}),
         2,
         {{"Sala de Jos\xE9", "203.0.113.7", 1}, {"Open game", "2001:db8::5", 0}}},
        {"more games than announced keep the announced number",
         withHeader({"Total de servidores: 1", ">> a;false;10.0.0.1", ">> b;false;10.0.0.2"}),
         1,
         {{"a", "10.0.0.1", 0}}},
        {"games before the count are not stored",
         withHeader({">> a;true;10.0.0.1", "Total de servidores: 1"}),
         1,
         {}},
        {"a line without both separators is left out; the address is the rest",
         withHeader({"Total de servidores: 4", ">> lonely", ">> half;true", ">> ;;", ">> x;false;1.2.3.4;more"}),
         4,
         {{"", "", 0}, {"x", "1.2.3.4;more", 0}}},
        {"only exactly \"true\" asks for a password",
         withHeader({"Total de servidores: 3", ">> a;TRUE;h", ">> b;true ;h", ">> c;true;h"}),
         3,
         {{"a", "h", 0}, {"b", "h", 0}, {"c", "h", 1}}},
        {"a count of no number, a negative one and a huge one",
         withHeader({"Total de servidores: lots", ">> a;true;h", "Total de servidores: -3", ">> b;true;h",
                     "Total de servidores: 99999999999999999999999", ">> c;true;h"}),
         ServerListReader::kMaxEntries,
         {{"c", "h", 1}}},
        {"a new count starts the list again",
         withHeader({"Total de servidores: 2", ">> a;true;h", "Total de servidores: 1", ">> b;false;h"}),
         1,
         {{"b", "h", 0}}},
        {"a huge name is cut",
         withHeader({"Total de servidores: 1", ">> " + longName + ";true;10.0.0.9"}),
         1,
         {{longName.substr(0, ServerListReader::kMaxField), "10.0.0.9", 1}}},
        {"an entry must start the line with \">> \"",
         withHeader({"Total de servidores: 2", " >> a;true;h", ">>b;true;h"}),
         2,
         {}},
        {"nothing after the status line", {"HTTP/1.1 200 OK"}, 0, {}},
        {"no lines at all", {}, 0, {}},
    };
    for (const Case& c : cases) {
        // All cases run in one test, so each failure is tagged with its description.
        SCOPED_TRACE(c.what);
        const ServerListReader reader = readAll(c.lines);
        EXPECT_EQ(reader.count(), c.count);
        EXPECT_EQ(reader.entries(), c.entries);
    }
}

// The status line holds "</html>" but does not end the list. Only the later page-ending line does.
// The entry read before it is kept even though five were announced.
TEST(ServerListReader, TheListEndsAtTheLineHoldingTheEndOfThePage) {
    ServerListReader reader;
    reader.feed("HTTP/1.1 200 OK </html>");  // the status line is never a list line
    EXPECT_FALSE(reader.ended());
    reader.feed("Total de servidores: 5");
    reader.feed(">> a;false;h");
    EXPECT_FALSE(reader.ended());
    reader.feed("</pre></body></html>");
    // ended() turns true only here, after the closing line.
    EXPECT_TRUE(reader.ended());
    EXPECT_EQ(reader.entries().size(), 1u);
}

// Only the first line decides garbled(). An upper-case "HTTP/" status is fine whatever its code,
// and garbage after it changes nothing. A lower-case status, a blank line or raw bytes are
// garbled, and so is a valid status line that comes second. With no line fed, nothing is garbled
// yet.
TEST(ServerListReader, AReplyThatDoesNotBeginWithAnHttpStatusIsGarbled) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"HTTP/1.1 200 OK", "garbage"}, false},
        {{"HTTP/1.0 503 Service Unavailable"}, false},
        {{"220 service ready", "HTTP/1.1 200 OK"}, true},
        {{"http/1.1 200 ok"}, true},
        {{std::string("\x16\x03\x01\x00", 4)}, true},
        {{""}, true},
        {{}, false},  // nothing yet
    };
    for (const auto& [lines, garbled] : cases) {
        SCOPED_TRACE(lines.empty() ? "(no line)" : lines.front());
        EXPECT_EQ(readAll(lines).garbled(), garbled);
    }
}

// percent() is -1 unless the Content-Type is exactly "text/html" and a positive Content-Length was
// read, in either order. Only body characters count: a length of 200 and two 50-character lines
// give 50, and one line gives 25. The count stops at 100, and a later Content-Length, even after
// body lines, replaces the first. A length too big for any integer is held at 2^40, so 50
// characters round down to 0 percent.
TEST(ServerListReader, ProgressNeedsTheTypeAndAPositiveLengthAndStopsAtAHundred) {
    const std::string line50(50, 'x');
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::int64_t expected;
        int percent;
    };
    const std::vector<Case> cases = {
        {"half of the body", {"HTTP/1.1 200 OK", "Content-Type: text/html", "Content-Length: 200", line50, line50}, 200, 50},
        {"the length before the type", {"HTTP/1.1 200 OK", "Content-Length: 200", "Content-Type: text/html", line50}, 200, 25},
        {"more than announced", {"HTTP/1.1 200 OK", "Content-Type: text/html", "Content-Length: 60", line50, line50}, 60, 100},
        {"a second, smaller length",
         {"HTTP/1.1 200 OK", "Content-Type: text/html", "Content-Length: 200", line50, "Content-Length: 10"}, 10, 100},
        {"another content type", {"HTTP/1.1 200 OK", "Content-Type: text/html; charset=utf-8", "Content-Length: 200", line50}, 200, -1},
        {"no type", {"HTTP/1.1 200 OK", "Content-Length: 200", line50}, 200, -1},
        {"no length", {"HTTP/1.1 200 OK", "Content-Type: text/html", line50}, 0, -1},
        {"a length of zero", {"HTTP/1.1 200 OK", "Content-Type: text/html", "Content-Length: 0", line50}, 0, -1},
        {"a length that is not a number", {"HTTP/1.1 200 OK", "Content-Type: text/html", "Content-Length: many", line50}, 0, -1},
        {"a negative length", {"HTTP/1.1 200 OK", "Content-Type: text/html", "Content-Length: -80", line50}, 0, -1},
        {"a length beyond any integer",
         {"HTTP/1.1 200 OK", "Content-Type: text/html", "Content-Length: 999999999999999999999999999", line50},
         std::int64_t{1} << 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // expectedLength() is checked too, so the case with no type still shows that its length of
        // 200 was read.
        const ServerListReader reader = readAll(c.lines);
        EXPECT_EQ(reader.expectedLength(), c.expected);
        EXPECT_EQ(reader.percent(), c.percent);
    }
}

// esc() drops the ampersand, percent sign, single quote and double quote, and turns each blank
// into "%20". Every other byte passes through unchanged, so a dropped character between two blanks
// leaves both blanks as two "%20". An empty text stays empty.
TEST(ServerListEscape, DropsQuotingCharactersAndEncodesBlanks) {
    const std::pair<std::string, std::string> cases[] = {
        {"Kamiro Vesta", "Kamiro%20Vesta"},
        {"Sala & Co", "Sala%20%20Co"},  // the blanks around a dropped ampersand
        {"100% 'real' \"fun\"", "100%20real%20fun"},
        {"a&b%c'd\"e", "abcde"},
        {"  ", "%20%20"},
        {"Jos\xE9;x+y", "Jos\xE9;x+y"},  // everything else goes as it is
        {"", ""},
    };
    // The source text is streamed on failure, since the cases share no other label.
    for (const auto& [text, escaped] : cases) EXPECT_EQ(esc(text), escaped) << text;
}

// Runs `body` in a run of the runtime with the game's start values.
void inRuntime(const std::function<void()>& body) {
    // Each call makes its own GameFolder and runs body through test::inGame with it.
    test::GameFolder folder;
    test::inGame(folder, [&] {
        // The default list host is set here so the environment test can check that onlineserver is
        // still kServerListHost afterwards.
        game().onlineserver = kServerListHost;
        body();
    });
}

// Each case sets the server name and password, makes one call, and expects exactly one new
// request. That request is the request line, a HOST header with the canned service's loopback
// port, and an empty line. Only add sends "&pass=true", and only when a password is set. Remove
// puts game before server, list asks for out=plain, and the game name is escaped like the server
// name.
TEST(ServerListRequests, EachOperationWritesItsLinesExactly) {
    struct Case {
        const char* what;
        std::string servername, gamepass;
        void (*call)();
        std::string requestLine;
    };
    const std::vector<Case> cases = {
        {"add without a password", "Kamiro Vesta", "", [] { addgame(game().gamename, game().servername); },
         "POST /add.php?server=Kamiro%20Vesta&game=KAMIRO%20VESTA HTTP/1.1"},
        {"add with a password", "Sala & Co", "segredo", [] { addgame(game().gamename, game().servername); },
         "POST /add.php?server=Sala%20%20Co&game=KAMIRO%20VESTA&pass=true HTTP/1.1"},
        {"a refresh never carries the password", "Sala & Co", "segredo",
         [] { refreshgame(game().gamename, game().servername); },
         "POST /refresh.php?server=Sala%20%20Co&game=KAMIRO%20VESTA HTTP/1.1"},
        {"remove escapes the game's name too", "100% 'x'", "segredo",
         [] { removegame(game().gamename, game().servername); },
         "POST /remove.php?game=KAMIRO%20VESTA&server=100%20x HTTP/1.1"},
        {"list", "Kamiro Vesta", "", [] { listservers(game().gamename); },
         "POST /list.php?out=plain&game=KAMIRO%20VESTA HTTP/1.1"},
    };
    // inListMenus returns false when no display can be opened, and the test is then skipped rather
    // than failed.
    const bool ran = test::inListMenus(320, 240, [&] {
        // One service answers every case. Its requests() only grows, so the size before each call
        // marks where the new request is.
        test::CannedListService service(test::listReply({"Total de servidores: 0"}));
        test::ListServiceAt at(service.port());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            game().servername = c.servername;
            game().gamepass = c.gamepass;
            const std::size_t before = service.requests().size();
            c.call();
            const std::vector<std::string> requests = service.requests();
            // ASSERT_EQ leaves the lambda and stops the remaining cases, so requests.back() is
            // never read when no request arrived.
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_EQ(requests.back(),
                      c.requestLine + "\r\nHOST: 127.0.0.1:" + std::to_string(service.port()) + "\r\n\r\n");
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// addgame returns 1 when any header line, after upper-casing, holds "200 OK", even under a 403
// status. The body is never read. A reply closed before its first line ends still counts. A
// 100000-character line, or a "200 OK" placed after 150 filler headers, lies past what is read and
// gives 0.
TEST(ServerListRequests, AnAddSucceedsOnlyWhenAHeaderLineHoldsTwoHundredOk) {
    std::string endless = "HTTP/1.1 403 Forbidden\r\n";
    // 150 filler headers after the 403 status push the final "200 OK" header beyond the lines
    // addgame reads.
    for (int i = 0; i < 150; ++i) endless += "X-Filler: y\r\n";
    const std::pair<std::string, int> cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 1},
        {"http/1.1 200 ok\r\n\r\n", 1},  // upper-cased before the look
        {"HTTP/1.1 403 Forbidden\r\nX-Note: 200 OK\r\n\r\n", 1},
        {"HTTP/1.1 403 Forbidden\r\nContent-Length: 6\r\n\r\n200 OK", 0},  // the body is not read
        {"HTTP/1.1 503 Service Unavailable\r\n\r\n", 0},
        {"HTTP/1.1 200 OK", 1},  // closed before the line ended
        {"", 0},                 // closed without a word
        {std::string(100000, 'x') + "\r\n\r\n", 0},  // a huge line
        {endless + "X-Note: 200 OK\r\n\r\n", 0},         // a header past the lines read
    };
    inRuntime([&] {
        for (const auto& [reply, result] : cases) {
            // Each reply gets its own canned service, and ListServiceAt is given that service's
            // port.
            test::CannedListService service(reply);
            test::ListServiceAt at(service.port());
            EXPECT_EQ(addgame(game().gamename, game().servername), result) << reply.substr(0, 60);
        }
    });
}

// Nothing listens on the free port. Add gives 0, refresh and remove just return, and listservers
// resets both the count and the list.
TEST(ServerListRequests, AServiceThatCannotBeReachedGivesNothing) {
    inRuntime([] {
        test::ListServiceAt at(listd::test::freePort());
        Game& g = game();
        EXPECT_EQ(addgame(g.gamename, g.servername), 0);
        refreshgame(g.gamename, g.servername);
        removegame(g.gamename, g.servername);
        // Three stale entries and a count of two show that a failed list clears both, not only the
        // count.
        g.serverlist.assign(3, tserver{"old", "10.0.0.1", 0});
        g.servercount = 2;
        listservers(g.gamename);
        EXPECT_EQ(g.servercount, 0);
        // Slot 0 stays after the clear, so the list size is one more than servercount.
        EXPECT_EQ(g.serverlist.size(), 1u) << "only the unused slot 0";
    });
}

// Covers three stalls: a held connection, a reply sent one byte per pace, and a connection never
// accepted. Every operation must return 0 within its budget plus leeway. For a trickle it must
// also end before the whole reply could arrive, which shows it gave up instead of waiting.
TEST(ServerListRequests, AServiceThatHangsHoldsAnAddARefreshOrARemoveOnlyBriefly) {
    const std::string ok = "HTTP/1.1 200 OK\r\n\r\n";
    struct Case {
        const char* what;
        test::Script script;
    };
    const std::vector<Case> cases = {
        {"accepts but never answers", {.hold = true}},
        {"answers a byte a second", {.trickle = ok}},
        {"never accepts the connection", {.accepts = false}},
    };
    struct Operation {
        const char* what;
        int (*call)();
        int budgetMs;
    };
    const Operation operations[] = {
        {"add", [] { return addgame(game().gamename, game().servername); }, kAddBudgetMs},
        {"refresh", [] {
             refreshgame(game().gamename, game().servername);
             return 0;
         }, kUpdateBudgetMs},
        {"remove", [] {
             removegame(game().gamename, game().servername);
             return 0;
         }, kUpdateBudgetMs},
    };
    // What a call may take beyond its budget: a connect or a pause under way
    // when it runs out, on a busy machine.
    constexpr auto kLeeway = 1500ms;
    inRuntime([&] {
        for (const Case& c : cases) {
            test::CannedListService service(c.script);
            test::ListServiceAt at(service.port());
            for (const Operation& o : operations) {
                SCOPED_TRACE(std::string(c.what) + ", " + o.what);
                const auto start = std::chrono::steady_clock::now();
                EXPECT_EQ(o.call(), 0) << "no answer in time is no success";
                const auto took = std::chrono::steady_clock::now() - start;
                EXPECT_LT(took, std::chrono::milliseconds(o.budgetMs) + kLeeway);
                if (!c.script.trickle.empty()) {
                    // pace times the byte count is how long the full reply takes to arrive. Ending
                    // sooner proves the call stopped early.
                    EXPECT_LT(took, c.script.pace * static_cast<int>(c.script.trickle.size()));
                }
            }
        }
    });
}

TEST(ServerListRequests, TheBudgetIsRealTimeUnderAClockThatDoesNotWait) {
    // Tests and demos run the game on a fixed-step clock that never waits: its
    // milliseconds fly by, while the service takes its real time.
    ::setenv("TRELM_CLOCK", "fixed-fast", 1);
    // TRELM_CLOCK is set before the runtime starts and cleared after it. The trickled reply of 19
    // bytes at 20 ms each takes about 380 ms of real time. The add must still return 1 while the
    // fast clock races ahead, so its budget is measured in real time.
    inRuntime([] {
        test::CannedListService service({.trickle = "HTTP/1.1 200 OK\r\n\r\n", .pace = 20ms});
        test::ListServiceAt at(service.port());
        EXPECT_EQ(addgame(game().gamename, game().servername), 1);
    });
    ::unsetenv("TRELM_CLOCK");
}

// listservice() takes the host, and an optional port, from the text ListServiceAt is built with.
// It falls back to kServerListHost on port 80 when the text is empty, the port is 0, above 65535,
// not a number or empty, the host is empty, or the text is "::1". The HOST header carries the port
// only when it is not 80. onlineserver never changes.
TEST(ServerListRequests, TheEnvironmentChoosesAnotherServiceButNeverTheSetting) {
    struct Case {
        std::string value;  // "-": not set
        std::string host;
        int port;
        std::string header;
    };
    const std::vector<Case> cases = {
        {"-", kServerListHost, 80, kServerListHost},
        {"", kServerListHost, 80, kServerListHost},
        {"lists.example.org", "lists.example.org", 80, "lists.example.org"},
        {"127.0.0.1:8080", "127.0.0.1", 8080, "127.0.0.1:8080"},
        {"lists.example.org:80", "lists.example.org", 80, "lists.example.org"},
        {"lists.example.org:0", kServerListHost, 80, kServerListHost},
        {"lists.example.org:65536", kServerListHost, 80, kServerListHost},
        {"lists.example.org:http", kServerListHost, 80, kServerListHost},
        {"lists.example.org:", kServerListHost, 80, kServerListHost},
        {":8080", kServerListHost, 80, kServerListHost},
        {"::1", kServerListHost, 80, kServerListHost},
    };
    inRuntime([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value);
            std::unique_ptr<test::ListServiceAt> at;
            // Because at is a unique_ptr, "-" runs with no ListServiceAt at all, while "" runs
            // with one built from an empty text.
            if (c.value != "-") at = std::make_unique<test::ListServiceAt>(c.value);
            const ListService service = listservice();
            EXPECT_EQ(service.host, c.host);
            EXPECT_EQ(service.port, c.port);
            EXPECT_EQ(service.header, c.header);
            EXPECT_EQ(game().onlineserver, kServerListHost);
        }
    });
}

// refreshlisting sends a refresh only when gametype is 1 and the game is listed, once the elapsed
// time is due: 150001 ms is, 149000 ms is not. A due time restarts the timer whatever the type or
// flag. A second call straight after sends nothing.
TEST(ServerListRequests, AHostedListedGameRefreshesOnceEveryHundredAndFiftySeconds) {
    struct Case {
        const char* what;
        int gametype, listed;
        int elapsed;  // ms since the last refresh
        bool refreshes, restarts;
    };
    const Case cases[] = {
        {"hosting, listed, time is up", 1, 1, 150001, true, true},
        {"hosting, listed, a wrapped clock", 1, 1, INT_MAX, true, true},
        {"hosting, listed, not yet", 1, 1, 149000, false, false},
        {"not listed: the time still restarts", 1, 0, 150001, false, true},
        {"joined, not hosting", 2, 1, 150001, false, true},
        {"a local game", 0, 1, 150001, false, true},
    };
    inRuntime([&] {
        test::CannedListService service("HTTP/1.1 200 OK\r\n\r\n");
        test::ListServiceAt at(service.port());
        Game& g = game();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            g.gametype = c.gametype;
            g.listed = c.listed;
            // The subtraction is done in unsigned so it wraps instead of overflowing. With elapsed
            // at INT_MAX, last lies INT_MAX ms behind the clock and must still count as due.
            const int last = static_cast<int>(static_cast<unsigned>(trelm::MilliSecs()) - static_cast<unsigned>(c.elapsed));
            lastlistingrefresh() = last;
            const std::size_t before = service.requests().size();
            refreshlisting();
            const std::vector<std::string> requests = service.requests();
            EXPECT_EQ(requests.size(), before + (c.refreshes ? 1 : 0));
            if (c.refreshes) {
                EXPECT_EQ(requests.back().rfind("POST /refresh.php?", 0), 0u);
            }
            // A restart shows as the stored time having moved away from last.
            EXPECT_EQ(lastlistingrefresh() != last, c.restarts);
            // Straight after, nothing is due.
            refreshlisting();
            EXPECT_EQ(service.requests().size(), before + (c.refreshes ? 1 : 0));
        }
    });
}

// kamiro-listd on a free loopback port of its own, with its log in the folder.
struct RunningListd {
    // Makes up to three attempts, each on a new free port. Each attempt polls every 10 ms, up to
    // 500 times (about five seconds), while wait(0ms) gives -1 for a running process. The process
    // is kept once its port accepts a connection. If it exits or never accepts, the next attempt
    // tries another port, and after three attempts the constructor throws.
    explicit RunningListd(const listd::test::TempDir& dir) : log(dir.file("listd.log")) {
        for (int attempt = 0; attempt < 3 && !process; ++attempt) {
            port = listd::test::freePort();
            auto p = std::make_unique<listd::test::Process>(
                std::vector<std::string>{KAMIRO_LISTD_PATH, "--listen", "127.0.0.1:" + std::to_string(port), "--db",
                                         dir.file("list.db")},
                log);
            for (int i = 0; i < 500 && p->wait(0ms) == -1; ++i) {
                if (listd::test::canConnect(port)) {
                    process = std::move(p);
                    break;
                }
                std::this_thread::sleep_for(10ms);
            }
        }
        if (!process) throw std::runtime_error("kamiro-listd did not start");
    }
    // Rereads the whole file on every call, so polling sees lines written since the last read.
    std::string logText() const {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The log file's path in the temporary folder, which the process writes to.
    std::string log;
    int port = 0;
    std::unique_ptr<listd::test::Process> process;
};

TEST(ServerListService, AddedGamesAreListedRefreshedAndRemoved) {
    listd::test::TempDir dir;
    RunningListd listd(dir);
    const bool ran = test::inListMenus(320, 240, [&] {
        test::ListServiceAt at(listd.port);
        Game& g = game();
        auto host = [&](const std::string& name, const std::string& pass) {
            g.servername = name;
            g.gamepass = pass;
            return addgame(g.gamename, g.servername);
        };
        // servercount is reset before each list, and entries are copied from slot 1 onward because
        // slot 0 holds no game.
        auto list = [&] {
            g.servercount = 0;
            listservers(g.gamename);
            return std::vector<tserver>(g.serverlist.begin() + 1, g.serverlist.end());
        };
        ASSERT_EQ(host("Sala de Jos\xE9", "segredo"), 1);
        ASSERT_EQ(host("Open game", ""), 1);
        EXPECT_EQ(host("semi;colon", ""), 0) << "a name the service refuses is no success";
        EXPECT_EQ(list(), (std::vector<tserver>{{"Sala de Jos\xE9", "127.0.0.1", 1}, {"Open game", "127.0.0.1", 0}}));
        EXPECT_EQ(g.servercount, 2);

        g.servername = "Open game";
        refreshgame(g.gamename, g.servername);
        // The service writes its log from a thread of its own: the line comes a moment later.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Polls every 20 ms for up to five seconds. If the line never appears, the check below
        // prints the whole log.
        while (listd.logText().find("POST /refresh.php 200") == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(listd.logText().find("POST /refresh.php 200"), std::string::npos) << listd.logText();

        // servername still holds "Open game", so that game is removed first.
        removegame(g.gamename, g.servername);
        EXPECT_EQ(list(), (std::vector<tserver>{{"Sala de Jos\xE9", "127.0.0.1", 1}}));
        g.servername = "Sala de Jos\xE9";
        removegame(g.gamename, g.servername);
        EXPECT_EQ(list(), std::vector<tserver>{});
        EXPECT_EQ(g.servercount, 0);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

}  // namespace
}  // namespace kamiro
