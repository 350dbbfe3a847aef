// The service on loopback, spoken to with the game's own bytes, on each store.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "listd/redis_store.hpp"
#include "listd/server.hpp"
#include "listd/sqlite_store.hpp"
#include "support.hpp"

namespace listd {
namespace {

using namespace std::chrono_literals;
using test::addAccepted;
using test::bodyOf;
using test::exchange;
using test::GameEntry;
using test::readAsGame;
using test::statusOf;

// Pairs a store name with a factory. SQLite keeps its file in the test's TempDir; Redis ignores
// the directory and uses the shared server with a unique key prefix, so tests do not see each
// other's entries.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<Store>(const test::TempDir&)> make;
};
// Google Test calls this to print a Backend parameter in its messages, which gives the store name
// in place of raw bytes.
void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

const Backend kBackends[] = {
    {"Sqlite",
     [](const test::TempDir& dir) { return std::make_unique<SqliteStore>(dir.file("list.db"), SyncMode::Full); }},
    {"Redis",
     [](const test::TempDir&) {
         return std::make_unique<RedisStore>(parseRedisUrl(test::RedisServer::shared().url()), test::uniquePrefix());
     }},
};

// A running service with a hand-driven clock.
struct Running {
    // Members are built in the order they are declared: dir, clock, store, service, then server.
    // The store can therefore use `dir`, and the service can use the store and the clock.
    // Destruction runs in reverse, so the server goes first and the store is gone before its
    // directory.
    Running(const Backend& backend, ServiceConfig serviceConfig = {}, ServerConfig serverConfig = {})
        : store(backend.make(dir)), service(*store, clock, serviceConfig) {
        // These settings override whatever the caller passed. Port 0 lets the system pick a free
        // port, which `port()` then reports.
        serverConfig.host = "127.0.0.1";
        serverConfig.port = 0;
        serverConfig.threads = 2;
        server = std::make_unique<Server>(service, serverConfig);
        server->start();
    }
    int port() const { return server->port(); }
    std::string send(std::string_view bytes) { return exchange(port(), bytes); }

    test::TempDir dir;
    ManualClock clock;
    std::unique_ptr<Store> store;
    Service service;
    std::unique_ptr<Server> server;
};

class ServiceTest : public ::testing::TestWithParam<Backend> {};

TEST_P(ServiceTest, EveryRouteWithTheGamesBytes) {
    Running r(GetParam());
    // `\xe9` is a single non-ASCII byte, checked to come back in the list unchanged.
    std::string reply = r.send(test::gameAdd("Sala de Jos\xe9", true));
    EXPECT_TRUE(addAccepted(reply)) << reply;
    EXPECT_EQ(reply.substr(0, reply.find("\r\n")), "HTTP/1.1 200 OK");
    // Without advancing the clock, both adds would carry the same time, and the order of the list
    // could not be checked.
    r.clock.advanceMs(1);  // the list is in order of arrival
    EXPECT_TRUE(addAccepted(r.send(test::gameAdd("Open game", false))));

    std::string list = r.send(test::gameList());
    EXPECT_EQ(statusOf(list), 200);
    test::GameList seen = readAsGame(list);
    EXPECT_TRUE(seen.sawContentType);
    // The Content-Length the game reads must match the body actually sent.
    EXPECT_EQ(seen.expectedLength, static_cast<long>(bodyOf(list).size()));
    EXPECT_EQ(seen.count, 2);
    EXPECT_EQ(seen.entries, (std::vector<GameEntry>{{"Sala de Jos\xe9", true, "127.0.0.1"},
                                                     {"Open game", false, "127.0.0.1"}}));
    std::string body = bodyOf(list);
    EXPECT_NE(body.find("\nTotal de servidores: 2\n"), std::string::npos);
    // The last 8 bytes must be `</html>` followed by a newline.
    EXPECT_EQ(body.substr(body.size() - 8), "</html>\n") << "the last line must end, or the game's reader waits";

    EXPECT_EQ(statusOf(r.send(test::gameRefresh("Open game"))), 200);
    EXPECT_EQ(statusOf(r.send(test::gameRemove("Sala de Jos\xe9"))), 200);
    seen = readAsGame(r.send(test::gameList()));
    EXPECT_EQ(seen.entries, (std::vector<GameEntry>{{"Open game", false, "127.0.0.1"}}));
    // After the remove, the name is unknown, so a second remove gets 404, like a refresh of a name
    // never added.
    EXPECT_EQ(statusOf(r.send(test::gameRemove("Sala de Jos\xe9"))), 404);
    EXPECT_EQ(statusOf(r.send(test::gameRefresh("Never added"))), 404);

    std::string health = r.send("GET /health HTTP/1.1\r\n\r\n");
    EXPECT_EQ(statusOf(health), 200);
    EXPECT_EQ(statusOf(r.send("GET /nothing.php HTTP/1.1\r\n\r\n")), 404);
    // curl's forms of the same requests.
    EXPECT_EQ(statusOf(r.send("GET /list.php?out=plain&game=KAMIRO%20VESTA HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n")), 200);
    EXPECT_EQ(statusOf(r.send("POST /refresh.php?server=Open%20game&game=KAMIRO%20VESTA HTTP/1.1\r\nHost: x\r\n"
                              "Content-Length: 0\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n")),
              200);
}

TEST_P(ServiceTest, ListsEmptyAndExpiredGamesAsNone) {
    Running r(GetParam());
    test::GameList seen = readAsGame(r.send(test::gameList()));
    EXPECT_TRUE(seen.sawContentType);
    EXPECT_EQ(seen.count, 0);

    EXPECT_TRUE(addAccepted(r.send(test::gameAdd("Host A", false))));
    EXPECT_TRUE(addAccepted(r.send(test::gameAdd("Host B", false))));
    EXPECT_EQ(readAsGame(r.send(test::gameList())).count, 2);  // now cached
    // Timeline: both hosts are added at 0 and A is refreshed at 150 s. At 300 s only A is listed,
    // so an entry not renewed for 300 s is gone while one renewed 150 s ago stays. At 450 s, A has
    // gone 300 s without renewal and the list is empty.
    r.clock.advanceMs(150'000);
    EXPECT_EQ(statusOf(r.send(test::gameRefresh("Host A"))), 200);
    r.clock.advanceMs(150'000);
    // Host B crashed; the cached list must not outlive it.
    seen = readAsGame(r.send(test::gameList()));
    EXPECT_EQ(seen.entries, (std::vector<GameEntry>{{"Host A", false, "127.0.0.1"}}));
    r.clock.advanceMs(150'000);
    EXPECT_EQ(readAsGame(r.send(test::gameList())).count, 0);
}

// Adding an existing name replaces its password flag instead of adding a second entry.
TEST_P(ServiceTest, ReAddingUpdatesThePasswordFlagInTheServedList) {
    Running r(GetParam());
    EXPECT_TRUE(addAccepted(r.send(test::gameAdd("Game", false))));
    EXPECT_FALSE(readAsGame(r.send(test::gameList())).entries.at(0).pass);
    EXPECT_TRUE(addAccepted(r.send(test::gameAdd("Game", true))));
    test::GameList seen = readAsGame(r.send(test::gameList()));
    ASSERT_EQ(seen.entries.size(), 1u);
    EXPECT_TRUE(seen.entries[0].pass);
}

TEST_P(ServiceTest, RejectsNamesThatWouldBreakTheList) {
    Running r(GetParam());
    const std::string tooLong(65, 'n');
    // Rejected: a semicolon, an encoded closing tag, an encoded newline, 65 characters, an empty
    // name, and a malformed percent escape.
    for (const std::string& server :
         {std::string("a;true;6.6.6.6"), std::string("x%3C/html%3E"), std::string("two%0A>> fake;false;1.1.1.1"),
          tooLong, std::string(), std::string("bad%zz")}) {
        // The header name is written in capitals, and the request must still be parsed.
        std::string request = "POST /add.php?server=" + server + "&game=KAMIRO%20VESTA HTTP/1.1\r\nHOST: h\r\n\r\n";
        std::string reply = r.send(request);
        EXPECT_EQ(statusOf(reply), 400) << server;
        EXPECT_FALSE(addAccepted(reply));
    }
    // A missing server, a game name with a semicolon, a POST to the list route, and an unsupported
    // method are all refused.
    EXPECT_EQ(statusOf(r.send("POST /add.php?game=KAMIRO%20VESTA HTTP/1.1\r\n\r\n")), 400);
    EXPECT_EQ(statusOf(r.send("POST /add.php?server=a&game=K;V HTTP/1.1\r\n\r\n")), 400);
    EXPECT_EQ(statusOf(r.send("POST /list.php?out=plain HTTP/1.1\r\n\r\n")), 400);
    EXPECT_EQ(statusOf(r.send("DELETE /list.php?game=G HTTP/1.1\r\n\r\n")), 405);
    // 64 characters are accepted, so 64 is the longest allowed name.
    EXPECT_TRUE(addAccepted(r.send(test::gameAdd(std::string(64, 'n'), false))));
    EXPECT_EQ(readAsGame(r.send(test::gameList())).count, 1);
}

TEST_P(ServiceTest, AbuseLimits) {
    ServiceConfig cfg;
    cfg.limits.maxPerAddress = 2;
    cfg.limits.maxEntries = 3;
    // Trusting loopback as a proxy lets X-Forwarded-For pick the client address on every request.
    cfg.trustedProxies = AddressSet::parse("127.0.0.1");  // to speak from several addresses over loopback
    Running r(GetParam(), cfg);
    // Inserts the header just before the final blank line; every request ends in "\r\n\r\n", so
    // `size() - 2` falls after the last header's line end.
    auto from = [](std::string request, const std::string& address) {
        return request.insert(request.size() - 2, "X-Forwarded-For: " + address + "\r\n");
    };
    EXPECT_EQ(statusOf(r.send(from(test::gameAdd("a1", false), "10.0.0.1"))), 200);
    EXPECT_EQ(statusOf(r.send(from(test::gameAdd("a2", false), "10.0.0.1"))), 200);
    // 403 for a third entry from one address (the limit is 2). 503 for a fourth entry overall (the
    // limit is 3), even from a new address.
    EXPECT_EQ(statusOf(r.send(from(test::gameAdd("a3", false), "10.0.0.1"))), 403);
    // Only the rightmost forwarded address is used; the value before it is ignored.
    EXPECT_EQ(statusOf(r.send(from(test::gameAdd("b1", false), "spoofed, 10.0.0.2"))), 200);
    EXPECT_EQ(statusOf(r.send(from(test::gameAdd("c1", false), "10.0.0.3"))), 503);
    // Another address can neither renew nor remove a game it does not host.
    EXPECT_EQ(statusOf(r.send(from(test::gameRemove("a1"), "10.0.0.3"))), 404);
    EXPECT_EQ(statusOf(r.send(from(test::gameRefresh("a1"), "10.0.0.3"))), 404);
    test::GameList seen = readAsGame(r.send(test::gameList()));
    EXPECT_EQ(seen.entries, (std::vector<GameEntry>{{"a1", false, "10.0.0.1"},
                                                     {"a2", false, "10.0.0.1"},
                                                     {"b1", false, "10.0.0.2"}}));

    // Requests per address: the burst, then the steady rate; /health is exempt.
    test::Connection c(r.port());
    std::string list = from(test::gameList(), "10.9.9.9");
    int ok = 0;
    // The clock does not move, so only the burst is available: 20 of the 25 lists pass and the
    // rest get 429.
    for (int i = 0; i < 25; ++i) {
        c.send(list);
        int status = statusOf(c.readReply());
        if (status == 200) ++ok;
        else EXPECT_EQ(status, 429);
    }
    EXPECT_EQ(ok, 20);
    c.send("GET /health HTTP/1.1\r\nX-Forwarded-For: 10.9.9.9\r\n\r\n");
    EXPECT_EQ(statusOf(c.readReply()), 200);
    // 100 ms restores exactly one request's worth, which is one per 100 ms or ten per second, so
    // the next list passes and the one after is refused.
    r.clock.advanceMs(100);
    c.send(list);
    EXPECT_EQ(statusOf(c.readReply()), 200);
    c.send(list);
    std::string limited = c.readReply();
    EXPECT_EQ(statusOf(limited), 429);
    // The refusal tells the client to retry after one second.
    EXPECT_NE(limited.find("Retry-After: 1\r\n"), std::string::npos);
    // A different address has its own, still full, allowance.
    EXPECT_EQ(statusOf(r.send(from(test::gameList(), "10.9.9.8"))), 200);
}

// The test names end in the store name, taken from each Backend.
INSTANTIATE_TEST_SUITE_P(Stores, ServiceTest, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.name); });

// Connection handling does not depend on the store.
class ConnectionTest : public ::testing::Test {
protected:
    // The first backend in the table is the SQLite one.
    const Backend& sqlite = kBackends[0];
};

TEST_F(ConnectionTest, KeepAlivePipeliningAndClose) {
    Running r(sqlite);
    test::Connection c(r.port());
    // Three requests in one write, answered in order on the same connection.
    c.send(test::gameAdd("P", false) + test::gameList() + "HEAD /list.php?game=KAMIRO%20VESTA HTTP/1.1\r\n\r\n");
    EXPECT_EQ(statusOf(c.readReply()), 200);
    EXPECT_EQ(readAsGame(c.readReply()).count, 1);
    c.send("GET /health HTTP/1.1\r\nConnection: close\r\n\r\n");
    // Reads until the service closes, which the `Connection: close` on the health request asks
    // for.
    std::string rest = c.readAll();  // the HEAD reply, then health, then the close
    EXPECT_EQ(statusOf(rest), 200);
    EXPECT_EQ(rest.find("Total de servidores"), std::string::npos) << "HEAD has no body";
    // The search starts at 1 to skip the HEAD reply's status line at 0 and find the health reply
    // after it.
    std::size_t health = rest.find("HTTP/1.1 200 OK", 1);
    ASSERT_NE(health, std::string::npos);
    EXPECT_NE(rest.find("Content-Type: text/html\r\n"), std::string::npos);
    // The health reply byte for byte: Content-Length 10 is the length of "ok sqlite" plus its
    // newline.
    EXPECT_EQ(rest.substr(health), "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n"
                                   "Connection: close\r\n\r\nok sqlite\n");

    // An HTTP/1.0 request is answered with `Connection: close`.
    std::string old = r.send("GET /list.php?game=KAMIRO%20VESTA HTTP/1.0\r\n\r\n");
    EXPECT_NE(old.find("Connection: close\r\n"), std::string::npos);
    EXPECT_EQ(readAsGame(old).count, 1);
}

TEST_F(ConnectionTest, ForwardedForIsBelievedFromTrustedProxiesOnly) {
    struct Case {
        const char* trusted;  // --trust-proxy; the peer is 127.0.0.1
        std::string forwardedFor;
        int status;
        const char* listedAs;
    } const cases[] = {
        {"", "198.51.100.9", 200, "127.0.0.1"},
        {"10.0.0.0/8,::1", "198.51.100.9", 200, "127.0.0.1"},
        {"10.0.0.0/8", "not an address", 200, "127.0.0.1"},  // ignored, not judged
        {"127.0.0.0/8", "198.51.100.9", 200, "198.51.100.9"},
        {"127.0.0.1", "spoofed, 198.51.100.7", 200, "198.51.100.7"},
        {"127.0.0.1,10.0.0.0/8", "198.51.100.6, 10.0.0.2", 200, "198.51.100.6"},
        {"127.0.0.1", "garbage", 400, nullptr},
        {"127.0.0.1", "198.51.100.9:5555", 400, nullptr},
        {"127.0.0.1", std::string("198.51.100.9\0x", 14), 400, nullptr},
        {"10.0.0.0/8", std::string("198.51.100.9\0x", 14), 400, nullptr},  // a NUL in any header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trusted) + " / " + c.forwardedFor);
        ServiceConfig cfg;
        // An empty string leaves the default configuration, with no trusted proxies.
        if (*c.trusted) cfg.trustedProxies = AddressSet::parse(c.trusted);
        // A fresh service for each case, so each list check sees only that case's add.
        Running r(sqlite, cfg);
        std::string add = test::gameAdd("Game", false);
        add.insert(add.size() - 2, "X-Forwarded-For: " + c.forwardedFor + "\r\n");
        std::string reply = r.send(add);
        EXPECT_EQ(statusOf(reply), c.status) << reply;
        std::vector<GameEntry> listed;
        if (c.listedAs) listed.push_back({"Game", false, c.listedAs});
        EXPECT_EQ(readAsGame(r.send(test::gameList())).entries, listed);
    }
}

TEST_F(ConnectionTest, PipelinedRequestsGoOnAsTheOutputDrains) {
    // More replies than the output queue holds, all sent before any is read.
    const Backend quick = {"Sqlite", [](const test::TempDir& dir) {
                               // The normal sync mode makes the 500 direct adds below quicker than
                               // the full mode would.
                               return std::make_unique<SqliteStore>(dir.file("list.db"), SyncMode::Normal);
                           }};
    ServiceConfig service;
    service.limits.maxPerAddress = 1000;
    ServerConfig server;
    // If the connection stalled with unsent output, the 1-second request timeout would end it with
    // 408 and the counts would fall short.
    server.requestTimeoutMs = 1000;  // a stalled connection would get its 408 soon
    Running r(quick, service, server);
    // Adds go straight to the store, not through HTTP, so no per-address or rate limit applies.
    // The longest name, "Game number 499 " plus 48 x's, is 64 characters, the most a name may
    // have.
    for (int i = 0; i < 500; ++i) {
        std::string name = "Game number " + std::to_string(i) + " " + std::string(48, 'x');
        ASSERT_EQ(r.store->add({"KAMIRO VESTA", name, "10.0.0.1"}, false, r.clock.nowMs(), service.limits),
                  AddResult::Added);
    }
    // Each list body is over 33 KiB, which the assertion message requires so that two lists
    // overflow the output queue.
    ASSERT_GT(bodyOf(r.send(test::gameList())).size(), 33u * 1024) << "two lists must overflow the queue";

    test::Connection lists(r.port());
    // Three lists in one write, all sent before any reply is read, so the service must hold the
    // later requests until its output drains.
    lists.send(test::gameList() + test::gameList() + test::gameList());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(readAsGame(lists.readReply()).count, 500) << "list " << i;

    std::string health;
    for (int i = 0; i < 1000; ++i) health += "GET /health HTTP/1.1\r\n\r\n";
    test::Connection kept(r.port());
    kept.send(health);
    int answered = 0;
    for (int i = 0; i < 1000; ++i) answered += statusOf(kept.readReply()) == 200;
    EXPECT_EQ(answered, 1000);

    // The same with the client's side closed behind the last request: all
    // of them are still answered before the service closes.
    test::Connection halfClosed(r.port());
    halfClosed.send(health);
    // Shuts only the sending side; the service still gets end of file after the last request and
    // must answer all of them before closing.
    halfClosed.shutdownWrite();
    std::string all = halfClosed.readAll();
    std::size_t replies = 0;
    // Counts the replies by their status lines; a reply cut short would make the count fall short
    // of 1,000.
    for (std::size_t at = all.find("HTTP/1.1 200 OK"); at != std::string::npos; at = all.find("HTTP/1.1 200 OK", at + 1))
        ++replies;
    EXPECT_EQ(replies, 1000u);
}

TEST_F(ConnectionTest, BlankLinesDoNotKeepAConnectionOpen) {
    ServerConfig cfg;
    cfg.idleTimeoutMs = 200;
    cfg.requestTimeoutMs = 300;
    Running r(sqlite, {}, cfg);
    test::Connection c(r.port());
    bool closed = false;
    for (int i = 0; i < 30 && !closed; ++i) {
        // Each blank line arrives within the 200 ms idle timeout, so only the 300 ms request
        // timeout ends the connection.
        c.send("\r\n");
        closed = c.closedByPeer(100ms);
    }
    EXPECT_TRUE(closed) << "blank lines kept the connection open";
    // The close comes with a 408.
    EXPECT_EQ(statusOf(c.readReply()), 408);
}

TEST_F(ConnectionTest, ConnectionsPerAddressAreCapped) {
    ServerConfig cfg;
    cfg.maxConnectionsPerAddress = 3;
    {
        Running r(sqlite, {}, cfg);
        std::vector<std::unique_ptr<test::Connection>> open;
        for (int i = 0; i < 3; ++i) {
            open.push_back(std::make_unique<test::Connection>(r.port()));
            open.back()->send("GET /health HTTP/1.1\r\n\r\n");
            EXPECT_EQ(statusOf(open.back()->readReply()), 200);
        }
        // The fourth connection from the same address must be closed without a single byte of
        // reply.
        test::Connection fourth(r.port());
        EXPECT_TRUE(fourth.closedByPeer(2s)) << "a fourth connection from one address";
        EXPECT_EQ(fourth.readAll(), "");
        // A slot freed is a slot for the address again.
        open.pop_back();
        int status = 0;
        for (int attempt = 0; attempt < 40 && status != 200; ++attempt) {
            std::this_thread::sleep_for(50ms);
            try {
                status = statusOf(r.send("GET /health HTTP/1.1\r\n\r\n"));
            } catch (const std::exception&) {
            }
        }
        EXPECT_EQ(status, 200);
    }
    // A trusted proxy speaks for many clients: it is not capped.
    ServiceConfig behindProxy;
    behindProxy.trustedProxies = AddressSet::parse("127.0.0.1");
    Running r(sqlite, behindProxy, cfg);
    std::vector<std::unique_ptr<test::Connection>> open;
    for (int i = 0; i < 6; ++i) {
        open.push_back(std::make_unique<test::Connection>(r.port()));
        open.back()->send("GET /health HTTP/1.1\r\n\r\n");
        EXPECT_EQ(statusOf(open.back()->readReply()), 200) << i;
    }
}

// Puts the open-file limit back, whatever the test does in between.
struct FileLimitGuard {
    // The saved limit is restored in the destructor, also when an assertion leaves the scope
    // early.
    rlimit saved{};
    FileLimitGuard() { getrlimit(RLIMIT_NOFILE, &saved); }
    ~FileLimitGuard() { setrlimit(RLIMIT_NOFILE, &saved); }
};

// User plus system CPU time of this whole process. The server runs in this process, so its threads
// are counted too.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_F(ConnectionTest, AcceptBacksOffWhenOutOfFileDescriptors) {
    Running r(sqlite);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    double cpu = 0;
    {
        FileLimitGuard guard;
        // The lowest free descriptor becomes the limit: accept can open none.
        int lowest = ::dup(fd);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        rlimit tight = guard.saved;
        tight.rlim_cur = static_cast<rlim_t>(lowest);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(r.port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The socket was made before the limit dropped. The kernel completes the connection into
        // the listen queue, but the server cannot accept it.
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        double before = cpuSeconds();
        std::this_thread::sleep_for(1s);
        // The CPU time used during one second while `accept` keeps failing.
        cpu = cpuSeconds() - before;
    }
    // A loop retrying accept at once would have used the whole second.
    EXPECT_LT(cpu, 0.3) << "the accept loop spins while no descriptor is free";
    // Descriptors are back: the waiting client is served.
    const std::string request = "GET /health HTTP/1.1\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    // A three-second receive timeout keeps the test from hanging if the client is never served.
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[256];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ::close(fd);
    ASSERT_GT(n, 0);
    EXPECT_EQ(statusOf(std::string_view(buf, static_cast<std::size_t>(n))), 200);
}

TEST(RedisOutageTest, FailsFastWhileDownAndRecovers) {
    test::RedisServer redis;  // this test's own, to stop and restart
    const Backend own = {"Redis", [&](const test::TempDir&) {
                             // A private Redis server and key prefix, so stopping the server
                             // affects only this test.
                             return std::make_unique<RedisStore>(parseRedisUrl(redis.url()), test::uniquePrefix(), 250);
                         }};
    Running r(own);
    ASSERT_TRUE(addAccepted(r.send(test::gameAdd("Before", false))));

    // Stopped, Redis still takes connections and never answers.
    redis.process().signal(SIGSTOP);
    auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    std::atomic<int> unavailable{0};
    // Three clients each send a refresh and then two lists; all nine requests must get 503.
    for (int t = 0; t < 3; ++t) {
        clients.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                std::string reply = r.send(i == 0 ? test::gameRefresh("Before") : test::gameList());
                if (statusOf(reply) == 503) ++unavailable;
            }
        });
    }
    for (auto& c : clients) c.join();
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(unavailable.load(), 9);
    // Serialised waits of a second or more each would take many seconds.
    EXPECT_LT(took, 2s) << "requests waited on a Redis that does not answer";
    // While Redis does not answer, health reports 503.
    EXPECT_EQ(statusOf(r.send("GET /health HTTP/1.1\r\n\r\n")), 503);

    redis.restart();  // killed, and a fresh one on the same port
    int health = 0;
    // Up to 30 tries, 100 ms apart, for the store to reconnect.
    for (int i = 0; i < 30 && health != 200; ++i) {
        health = statusOf(r.send("GET /health HTTP/1.1\r\n\r\n"));
        if (health != 200) std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(health, 200) << "not back within three seconds";
    EXPECT_TRUE(addAccepted(r.send(test::gameAdd("After", false))));
    // The restarted Redis is empty, so only the entry added after it came back is listed.
    EXPECT_EQ(readAsGame(r.send(test::gameList())).entries,
              (std::vector<GameEntry>{{"After", false, "127.0.0.1"}}));
}

TEST_F(ConnectionTest, OversizedRequestsAreAnsweredAndClosed) {
    ServerConfig cfg;
    // Both limits are 256 bytes, and each case below exceeds one of them by at least 44 bytes.
    cfg.http.maxRequestLine = 256;
    cfg.http.maxHeaderBytes = 256;
    Running r(sqlite, {}, cfg);
    struct Case {
        std::string bytes;
        int status;
    } const cases[] = {
        {"GET /list.php?game=" + std::string(300, 'g') + " HTTP/1.1\r\n\r\n", 414},
        {"GET /health HTTP/1.1\r\nX-Big: " + std::string(300, 'h') + "\r\n\r\n", 431},
        {"GET /health HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"GARBAGE\r\n\r\n", 400},
    };
    // Each bad request gets its own connection, an error reply with `Connection: close`, and then
    // a close from the service.
    for (const Case& k : cases) {
        test::Connection c(r.port());
        c.send(k.bytes);
        std::string reply = c.readReply();
        EXPECT_EQ(statusOf(reply), k.status);
        EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos);
        EXPECT_TRUE(c.closedByPeer(3s));
    }
}

TEST_F(ConnectionTest, IdleAndSlowConnectionsTimeOut) {
    ServerConfig cfg;
    cfg.idleTimeoutMs = 200;
    cfg.requestTimeoutMs = 300;
    Running r(sqlite, {}, cfg);
    test::Connection idle(r.port());
    test::Connection slow(r.port());
    // Half a request line that is never finished must end with 408 once the 300 ms request timeout
    // runs out.
    slow.send("POST /list.php?game=KAMIRO");  // and never the rest
    test::Connection used(r.port());
    used.send(test::gameList());
    EXPECT_EQ(statusOf(used.readReply()), 200);
    EXPECT_TRUE(idle.closedByPeer(3s));
    EXPECT_EQ(statusOf(slow.readReply()), 408);
    // Once its request is answered, a kept-alive connection falls under the 200 ms idle timeout.
    EXPECT_TRUE(used.closedByPeer(3s)) << "a kept-alive connection is idle once answered";
}

TEST_F(ConnectionTest, ConnectionsBeyondTheLimitWait) {
    ServerConfig cfg;
    cfg.maxConnections = 2;
    Running r(sqlite, {}, cfg);
    auto a = std::make_unique<test::Connection>(r.port());
    test::Connection b(r.port());
    a->send(test::gameList());
    b.send(test::gameList());
    EXPECT_EQ(statusOf(a->readReply()), 200);
    EXPECT_EQ(statusOf(b.readReply()), 200);
    // With both slots taken, this connection is left unaccepted in the kernel queue: it is neither
    // closed nor answered.
    test::Connection c(r.port());  // queued by the kernel, not served
    c.send("GET /health HTTP/1.1\r\n\r\n");
    EXPECT_FALSE(c.closedByPeer(300ms));
    // Closing `a` frees a slot, so the queued connection is accepted and its request answered.
    a.reset();
    EXPECT_EQ(statusOf(c.readReply()), 200);
}

TEST_F(ConnectionTest, ManyClientsAtOnce) {
    Running r(sqlite);
    ASSERT_TRUE(test::addAccepted(r.send(test::gameAdd("Busy", false))));
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            test::Connection c(r.port());
            // Two requests per thread, eight threads: 16 requests.
            for (int i = 0; i < 2; ++i) {  // within the default burst of one address
                c.send(test::gameList());
                if (readAsGame(c.readReply()).count == 1) ++good;
            }
        });
    }
    for (auto& t : threads) t.join();
    // All 16 share the loopback address: the burst of 20 admits them all.
    EXPECT_EQ(good.load(), 16);
}

}  // namespace
}  // namespace listd
