/*
 * Tests the list service's request handling. parseRequest and RequestStream turn raw bytes into
 * requests or HTTP error statuses under HttpLimits, and percentDecode and validName check query
 * values. normalizeAddress, AddressSet and forwardedClient choose the client address behind
 * trusted proxies, RateLimiter caps requests per address, and parseOptions reads the command line.
 * Parsing is checked against the exact bytes a game client sends and against every split of a
 * stream into chunks, so buffering cannot change the outcome.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "listd/address_set.hpp"
#include "listd/http.hpp"
#include "listd/options.hpp"
#include "listd/rate_limiter.hpp"
#include "listd/service.hpp"
#include "support.hpp"

namespace listd {
namespace {

using namespace std::string_literals;

TEST(ParseRequestTest, TakesTheGamesExactBytes) {
    // The expected bytes show the client's own encoding: a non-ASCII byte is sent unescaped while
    // spaces become %20, and the parser must accept both.
    std::string bytes = test::gameAdd("Jos\xe9's  & game", true);
    ASSERT_EQ(bytes,
              "POST /add.php?server=Jos\xe9s%20%20%20game&game=KAMIRO%20VESTA&pass=true HTTP/1.1\r\n"
              "HOST: list.kamiro.example\r\n\r\n");
    ParseResult r = parseRequest(bytes, {});
    ASSERT_EQ(r.status, ParseResult::Complete);
    // Default limits apply, and a complete request consumes exactly its own bytes.
    EXPECT_EQ(r.consumed, bytes.size());
    EXPECT_EQ(r.request.method, "POST");
    EXPECT_EQ(r.request.path, "/add.php");
    EXPECT_TRUE(r.request.keepAlive);
    ASSERT_NE(r.request.param("server"), nullptr);
    EXPECT_EQ(*r.request.param("server"), "Jos\xe9s   game");
    EXPECT_EQ(*r.request.param("game"), "KAMIRO VESTA");
    EXPECT_EQ(*r.request.param("pass"), "true");
}

TEST(ParseRequestTest, WaitsForTheWholeHeadAndBody) {
    std::string bytes = test::gameList();
    // Every proper prefix of a complete request must be Incomplete, never an Error.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(parseRequest(std::string_view(bytes).substr(0, cut), {}).status, ParseResult::Incomplete) << cut;

    std::string post = "POST /list.php?game=G HTTP/1.1\r\nContent-Length: 5\r\n\r\nab";
    EXPECT_EQ(parseRequest(post, {}).status, ParseResult::Incomplete);
    // The five body bytes "abcde" are counted as consumed and skipped, leaving the next request in
    // the buffer.
    post += "cdeGET / HTTP/1.1\r\n";
    ParseResult r = parseRequest(post, {});
    ASSERT_EQ(r.status, ParseResult::Complete);
    EXPECT_EQ(post.substr(r.consumed), "GET / HTTP/1.1\r\n") << "the body is skipped, the next request kept";
}

TEST(ParseRequestTest, HeadersAndVersions) {
    struct Case {
        const char* bytes;
        bool keepAlive;
        const char* forwardedFor;
    } const cases[] = {
        {"GET /health HTTP/1.1\n\n", true, ""},
        {"GET /health HTTP/1.0\r\n\r\n", false, ""},
        {"GET /health HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true, ""},
        {"GET /health HTTP/1.1\r\nconnection: upgrade, close\r\n\r\n", false, ""},
        {"\r\nGET /health HTTP/1.1\r\nX-Forwarded-For: 1.2.3.4\r\nx-forwarded-for: 5.6.7.8\r\n\r\n", true,
         "1.2.3.4,5.6.7.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ParseResult r = parseRequest(c.bytes, {});
        ASSERT_EQ(r.status, ParseResult::Complete);
        EXPECT_EQ(r.request.keepAlive, c.keepAlive);
        EXPECT_EQ(r.request.forwardedFor, c.forwardedFor);
    }
}

TEST(ParseRequestTest, RejectsWhatItCannotServe) {
    HttpLimits limits;
    limits.maxRequestLine = 64;
    limits.maxHeaderBytes = 64;
    limits.maxBody = 8;
    const std::string longTarget = "GET /" + std::string(80, 'a') + " HTTP/1.1";
    const std::string longHeader = "GET / HTTP/1.1\r\nX: " + std::string(80, 'a');
    struct Case {
        std::string bytes;
        int status;
    } const cases[] = {
        {longTarget + "\r\n\r\n", 414},
        {longTarget.substr(0, 70), 414},  // before its end arrives
        {longHeader + "\r\n\r\n", 431},
        {longHeader, 431},
        {"POST /add.php HTTP/1.1\r\nContent-Length: 9\r\n\r\n", 413},
        {"POST /add.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"GET / HTTP/2.0\r\n\r\n", 505},
        {"GET / FTP/1.0\r\n\r\n", 400},
        {"GET /a b HTTP/1.1\r\n\r\n", 400},
        {"GET  / HTTP/1.1\r\n\r\n", 400},
        {"GET\r\n\r\n", 400},
        {"GET add.php HTTP/1.1\r\n\r\n", 400},
        {"GET /list.php?game=%zz HTTP/1.1\r\n\r\n", 400},
        {"GET /list.php?game=%4 HTTP/1.1\r\n\r\n", 400},
        {std::string("GET /list.php?game=a\x01 HTTP/1.1\r\n\r\n"), 400},
        {"GET / HTTP/1.1\r\nno colon\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"GET / HTTP/1.1\r\nX-Forwarded-For: 1.2.3.4\0evil\r\n\r\n"s, 400},
        {"GET / HTTP/1.1\r\nHost: a\rb\r\n\r\n", 400},
        // Blank lines before a request count toward the header size.
        {std::string(65, '\n'), 431},
        {std::string(60, '\n') + "GET / HTTP/1.1\r\nX: y\r\n\r\n", 431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ParseResult r = parseRequest(c.bytes, limits);
        ASSERT_EQ(r.status, ParseResult::Error);
        EXPECT_EQ(r.errorStatus, c.status);
    }
}

// The server's reading loop: requests (or the error) out of `bytes` fed in
// chunks of `chunk` bytes.
std::vector<std::string> readInChunks(std::string_view bytes, std::size_t chunk, const HttpLimits& limits) {
    // Each chunk is fed in, then every complete request is pulled out before more is read. The
    // loop stops at the first error, and bytes left over at the end are reported as "pending". A
    // request is rendered as its method, path and query pairs in the order the query holds them.
    RequestStream stream;
    std::vector<std::string> out;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        stream.append(bytes.substr(at, chunk));
        for (;;) {
            ParseResult r = stream.next(limits);
            if (r.status == ParseResult::Incomplete) break;
            if (r.status == ParseResult::Error) {
                out.push_back("error " + std::to_string(r.errorStatus));
                return out;
            }
            std::string seen = r.request.method + " " + r.request.path;
            for (const auto& [key, value] : r.request.query) seen += " " + key + "=" + value;
            out.push_back(seen);
        }
    }
    if (!stream.empty()) out.push_back("pending");
    return out;
}

TEST(RequestStreamTest, SameRequestsHoweverTheBytesAreSplit) {
    HttpLimits limits;
    limits.maxRequestLine = 80;
    limits.maxHeaderBytes = 128;
    // "GET /list.php?game=" and " HTTP/1.1" add 28 fixed bytes, so 52 g's make the line exactly
    // 80, the limit.
    const std::string atLimit = "GET /list.php?game=" + std::string(80 - 28, 'g') + " HTTP/1.1";
    ASSERT_EQ(atLimit.size(), 80u);
    struct Case {
        std::string bytes;
        std::vector<std::string> requests;
    } const cases[] = {
        {test::gameAdd("A b", true) + "\r\n" + test::gameList() +
             "POST /refresh.php?server=x&game=G HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc" +
             "HEAD /health HTTP/1.1\n\n",
         {"POST /add.php server=A b game=KAMIRO VESTA pass=true", "POST /list.php out=plain game=KAMIRO VESTA",
          "POST /refresh.php server=x game=G", "HEAD /health"}},
        // A request line exactly at the limit, its CR arriving alone.
        {atLimit + "\r\n\r\n", {"GET /list.php game=" + std::string(80 - 28, 'g')}},
        {atLimit + "x\r\n\r\n", {"error 414"}},
        {"GET /health HTTP/1.1\r\n\r\n" + std::string(130, '\n'), {"GET /health", "error 431"}},
        {"GET /health HTTP/1.1\r\n\r\n\r\n\r\nGET /hea", {"GET /health", "pending"}},
    };
    // The 130 newlines after a request count as header bytes of the next one, which exceeds 128
    // and gives 431. Every chunk size from 1 to the whole input must yield the same sequence.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        for (std::size_t chunk = 1; chunk <= c.bytes.size(); ++chunk)
            ASSERT_EQ(readInChunks(c.bytes, chunk, limits), c.requests) << "in chunks of " << chunk;
    }
}

TEST(ParseRequestTest, PercentDecoding) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    } const cases[] = {
        {"a%20b", "a b"},        {"%41%62%e9", "Ab\xe9"}, {"a+b", "a+b"}, {"100%", std::nullopt},
        {"%2", std::nullopt},    {"%g0", std::nullopt},   {"", ""},       {"%00", std::string(1, '\0')},
    };
    for (const Case& c : cases) EXPECT_EQ(percentDecode(c.in), c.out) << c.in;
}

TEST(ParseRequestTest, FirstOfARepeatedParameterWins) {
    // The empty segment from "&&" does not disturb later pairs, and a key without '=' gets an
    // empty value.
    ParseResult r = parseRequest("GET /list.php?game=A&&game=B&flag HTTP/1.1\r\n\r\n", {});
    ASSERT_EQ(r.status, ParseResult::Complete);
    EXPECT_EQ(*r.request.param("game"), "A");
    ASSERT_NE(r.request.param("flag"), nullptr);
    EXPECT_EQ(*r.request.param("flag"), "");
}

TEST(ValidationTest, Names) {
    const std::string max(64, 'x');
    // A valid name is 1 to 64 bytes. Bytes 0x80 and above pass, as do '>', '#', '&', '%' and
    // quotes. ';', a name containing "</html>", control bytes including tab, DEL and NUL are
    // refused.
    for (const std::string& ok : {std::string("KAMIRO VESTA"), max, std::string("Jos\xe9 \x80\x9f\xff"),
                                  std::string(">> a"), std::string("Game #1 & 100% 'fun'")})
        EXPECT_TRUE(validName(ok)) << ok;
    for (const std::string& bad :
         {std::string(), max + "x", std::string("a;b"), std::string("a</html>"), std::string("a\nb"),
          std::string("a\rb"), std::string("tab\t"), std::string("del\x7f"), std::string(1, '\0')})
        EXPECT_FALSE(validName(bad)) << bad;
}

TEST(ValidationTest, Addresses) {
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"1.2.3.4", "1.2.3.4"},           {" 10.0.0.1 ", "10.0.0.1"}, {"::ffff:192.0.2.1", "192.0.2.1"},
        {"2001:DB8:0::1", "2001:db8::1"}, {"localhost", ""},          {"1.2.3.4;5", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(normalizeAddress(c.in), c.out) << c.in;
    EXPECT_EQ(normalizeAddress(std::string("1.2.3.4\0.5", 10)), "") << "a NUL must not cut the text short";
}

TEST(ValidationTest, TrustedProxyRanges) {
    AddressSet set = AddressSet::parse("127.0.0.1, 10.0.0.0/8,192.168.7.9/24,2001:db8::/32,::1");
    struct Case {
        const char* address;
        bool trusted;
    } const cases[] = {
        {"127.0.0.1", true},    {"127.0.0.2", false},   {"10.255.1.2", true},  {"11.0.0.1", false},
        {"192.168.7.1", true},  {"192.168.8.1", false}, {"2001:db8:ffff::1", true},
        {"2001:db9::1", false}, {"::1", true},          {"::2", false},        {"::ffff:10.1.1.1", true},
    };
    for (const Case& c : cases) EXPECT_EQ(set.contains(std::string_view(c.address)), c.trusted) << c.address;

    sockaddr_storage v4{};
    reinterpret_cast<sockaddr_in&>(v4).sin_family = AF_INET;
    inet_pton(AF_INET, "10.9.8.7", &reinterpret_cast<sockaddr_in&>(v4).sin_addr);
    EXPECT_TRUE(set.contains(v4));
    sockaddr_storage mapped{};
    reinterpret_cast<sockaddr_in6&>(mapped).sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &reinterpret_cast<sockaddr_in6&>(mapped).sin6_addr);
    EXPECT_TRUE(set.contains(mapped)) << "an IPv4 client on a dual-stack socket";
    EXPECT_FALSE(AddressSet().contains(mapped));
    EXPECT_TRUE(AddressSet::parse("0.0.0.0/0").contains(std::string_view("203.0.113.5")));
    EXPECT_FALSE(AddressSet::parse("0.0.0.0/0").contains(std::string_view("2001:db8::1")));

    // Empty input, a prefix out of range or not a plain number, host names, ports, brackets and a
    // trailing comma all throw.
    for (const char* bad : {"", "10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0.0/8x", "localhost", "1.2.3.4,",
                            "1.2.3.4:80", "[::1]", "10.0.0.0/-1"})
        EXPECT_THROW(AddressSet::parse(bad), std::invalid_argument) << bad;
}

TEST(ValidationTest, ForwardedClient) {
    AddressSet proxies = AddressSet::parse("127.0.0.1,10.0.0.0/8");
    struct Case {
        std::string header;
        std::optional<std::string> client;
    } const cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"spoofed, 203.0.113.7", "203.0.113.7"},  // only the part our proxies wrote counts
        {"198.51.100.1, 203.0.113.7, 10.1.2.3", "203.0.113.7"},
        {"10.0.0.5, 127.0.0.1", "10.0.0.5"},  // all proxies: the leftmost
        {" ::ffff:203.0.113.9 ", "203.0.113.9"},
        {"2001:DB8::1", "2001:db8::1"},
        {"not-an-address", std::nullopt},
        {"203.0.113.7, bad, 10.0.0.1", std::nullopt},
        {"203.0.113.7:4711", std::nullopt},
        {"[2001:db8::1]", std::nullopt},
        {"", std::nullopt},
        {"203.0.113.7,", std::nullopt},
        {std::string("203.0.113.7\0", 12), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(forwardedClient(c.header, proxies), c.client) << c.header;
}

TEST(RateLimiterTest, BurstThenSteadyRatePerAddress) {
    // The rate is 10 per second with a burst of 20, and times are in milliseconds. After the burst
    // one token returns every 100 ms: denied at +99, one allowed at +100. A rate of 0 turns
    // limiting off.
    RateLimiter limiter(10, 20);
    std::int64_t t = 1'000'000;
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(limiter.allow("a", t)) << i;
    EXPECT_FALSE(limiter.allow("a", t));
    EXPECT_TRUE(limiter.allow("b", t)) << "addresses have their own buckets";
    t += 99;
    EXPECT_FALSE(limiter.allow("a", t));
    t += 1;
    EXPECT_TRUE(limiter.allow("a", t));
    EXPECT_FALSE(limiter.allow("a", t));
    t += 60'000;  // a long pause saves up no more than the burst
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(limiter.allow("a", t)) << i;
    EXPECT_FALSE(limiter.allow("a", t));

    RateLimiter off(0, 1);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(off.allow("a", t));
}

TEST(OptionsTest, DefaultsAndEveryOption) {
    const char* none[] = {"kamiro-listd"};
    Options d = parseOptions(1, none);
    EXPECT_EQ(d.server.host, "0.0.0.0");
    EXPECT_EQ(d.server.port, 80);
    EXPECT_EQ(d.service.limits.ttlMs, 300'000);
    EXPECT_EQ(d.service.limits.maxPerAddress, 8);
    EXPECT_EQ(d.service.limits.maxEntries, 10'000);
    EXPECT_EQ(d.service.rate, 10);
    EXPECT_EQ(d.service.burst, 20);
    EXPECT_TRUE(d.service.trustedProxies.empty());
    EXPECT_EQ(d.server.maxConnectionsPerAddress, 32);
    EXPECT_EQ(d.redisTimeoutMs, 1000);
    EXPECT_TRUE(d.server.requestLog);
    EXPECT_TRUE(d.redis.empty());

    // Values may follow as the next argument or after '='. --listen strips IPv6 brackets, and
    // durations are seconds turned into milliseconds: 2.5 becomes 2500, 0.25 becomes 250 and 0.2
    // becomes 200. --quiet turns request logging off.
    const char* all[] = {"kamiro-listd", "--listen", "[::1]:8080", "--db=/tmp/x.db", "--sync", "normal",
                         "--redis", "redis://r:1", "--ttl", "2.5", "--max-entries-per-address", "3",
                         "--max-entries", "7", "--rate", "0", "--burst", "5", "--max-request-line", "100",
                         "--max-header-bytes", "200", "--max-connections", "9", "--idle-timeout", "0.25",
                         "--request-timeout", "4", "--threads", "3", "--trust-proxy", "127.0.0.1,fd00::/8",
                         "--quiet", "--max-connections-per-address", "5", "--redis-timeout", "0.2"};
    Options o = parseOptions(static_cast<int>(std::size(all)), all);
    EXPECT_EQ(o.server.host, "::1");
    EXPECT_EQ(o.server.port, 8080);
    EXPECT_EQ(o.db, "/tmp/x.db");
    EXPECT_EQ(o.sync, SyncMode::Normal);
    EXPECT_EQ(o.redis, "redis://r:1");
    EXPECT_EQ(o.service.limits.ttlMs, 2500);
    EXPECT_EQ(o.service.limits.maxPerAddress, 3);
    EXPECT_EQ(o.service.limits.maxEntries, 7);
    EXPECT_EQ(o.service.rate, 0);
    EXPECT_EQ(o.service.burst, 5);
    EXPECT_EQ(o.server.http.maxRequestLine, 100u);
    EXPECT_EQ(o.server.http.maxHeaderBytes, 200u);
    EXPECT_EQ(o.server.maxConnections, 9);
    EXPECT_EQ(o.server.idleTimeoutMs, 250);
    EXPECT_EQ(o.server.requestTimeoutMs, 4000);
    EXPECT_EQ(o.server.threads, 3);
    EXPECT_TRUE(o.service.trustedProxies.contains(std::string_view("fd00::1")));
    EXPECT_FALSE(o.service.trustedProxies.contains(std::string_view("127.0.0.2")));
    EXPECT_FALSE(o.server.requestLog);
    EXPECT_EQ(o.server.maxConnectionsPerAddress, 5);
    EXPECT_EQ(o.redisTimeoutMs, 200);
}

TEST(OptionsTest, RejectsBadValues) {
    const std::vector<std::vector<const char*>> cases = {
        {"--bogus"},           {"--ttl"},          {"--ttl", "0"},          {"--ttl", "x"},
        {"--listen", "80"},    {"--listen", ":x"}, {"--listen", "[::1]80"}, {"--max-entries", "-1"},
        {"--sync", "maybe"},   {"--quiet=yes"},    {"--rate", "-1"},        {"--listen", "h:70000"},
        {"--trust-proxy"},     {"--trust-proxy", "proxy.example"},        {"--trust-proxy", "10.0.0.0/40"},
        {"--max-connections-per-address", "0"},   {"--redis-timeout", "0"},
    };
    for (auto args : cases) {
        args.insert(args.begin(), "kamiro-listd");
        EXPECT_THROW(parseOptions(static_cast<int>(args.size()), args.data()), OptionError) << args[1];
    }
    std::string host;
    int port = -1;
    // An empty host before the colon is kept as empty, and only the port is set.
    parseListen(":8080", host, port);
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 8080);
}

}  // namespace
}  // namespace listd
