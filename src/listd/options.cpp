/*
 * Turns command-line arguments into Options. parseOptions walks argv once, splitting an inline
 * "--name=value" and otherwise taking the next argument as the value. Each value goes through a
 * range-checked converter: integer for counts and byte sizes, number for rates, and millis for
 * durations given in seconds. Any problem raises OptionError naming the option and the rejected
 * text, and a repeated option overwrites its earlier value. parseListen splits the listen address,
 * and usage holds the help text with the defaults it states.
 */
#include "listd/options.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace listd {

namespace {

// from_chars must consume the whole text, so "12x", " 12" and "" are rejected. So are values
// outside min to max, and values that overflow long long, where from_chars reports an error.
long long integer(const std::string& option, const std::string& text, long long min, long long max) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value < min || value > max)
        throw OptionError(option + ": expected a whole number from " + std::to_string(min) + " to " +
                          std::to_string(max) + ", got \"" + text + "\"");
    return value;
}

// stod accepts forms such as "1e3" and skips leading blanks, but used must cover the whole text,
// so trailing characters fail. isfinite turns away "inf" and "nan" whatever min and max allow.
double number(const std::string& option, const std::string& text, double min, double max) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || !std::isfinite(value) || value < min || value > max)
        throw OptionError(option + ": expected a number from " + std::to_string(min) + " to " +
                          std::to_string(max) + ", got \"" + text + "\"");
    return value;
}

// Seconds become whole milliseconds, rounded: "1.5" gives 1500, the smallest value 0.001 gives 1,
// and the largest, 86400, gives 86,400,000, which fits in an int.
int millis(const std::string& option, const std::string& text) {
    return static_cast<int>(std::lround(number(option, text, 0.001, 86'400) * 1000));
}

}  // namespace

void parseListen(const std::string& text, std::string& host, int& port) {
    std::size_t colon;
    // A bracketed host keeps its colons: "[::1]:8080" gives host "::1" and port 8080. The closing
    // bracket must be followed by ':' and more text.
    if (!text.empty() && text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            throw OptionError("--listen: expected [ADDRESS]:PORT, got \"" + text + "\"");
        host = text.substr(1, close - 1);
        colon = close + 1;
    } else {
        // Unbracketed, the last colon splits, so ":80" gives an empty host and "::1:80" gives host
        // "::1".
        colon = text.rfind(':');
        if (colon == std::string::npos) throw OptionError("--listen: expected HOST:PORT, got \"" + text + "\"");
        host = text.substr(0, colon);
    }
    // The port text must be only digits, from 0 to 65535; an empty port fails here.
    port = static_cast<int>(integer("--listen", text.substr(colon + 1), 0, 65535));
}

std::string usage() {
    return R"(Usage: kamiro-listd [OPTION]...
The list of open network games of Kamiro Vesta, served over HTTP.

  --listen HOST:PORT          address to serve on (default 0.0.0.0:80; [::]:80 for IPv6)
  --db PATH                   SQLite file of the list (default kamiro-listd.db)
  --sync full|normal          SQLite durability: full survives power loss, normal
                              survives a killed service only (default full)
  --redis URL                 share the list through Redis instead of SQLite:
                              redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]
  --redis-prefix TEXT         prefix of every Redis key (default kamiro-listd:)
  --redis-timeout SECONDS     longest wait for Redis in one request; a Redis that
                              does not answer is then retried once a second, and
                              requests meanwhile get 503 at once (default 1)
  --ttl SECONDS               a game not renewed for this long leaves the list (default 300)
  --max-entries-per-address N games one address may list at once (default 8)
  --max-entries N             games on the whole list (default 10000)
  --rate N                    requests per second per address, 0 for no limit (default 10)
  --burst N                   requests an address may save up (default 20)
  --max-request-line BYTES    longest request line (default 2048)
  --max-header-bytes BYTES    largest header section (default 8192)
  --max-connections N         open connections at once (default 1024)
  --max-connections-per-address N
                              open connections from one address (default 32);
                              trusted proxies are not limited
  --idle-timeout SECONDS      close an idle keep-alive connection (default 15)
  --request-timeout SECONDS   time a client has to send a whole request, blank
                              lines before it included (default 10)
  --threads N                 worker threads, 0 for one per processor (default 0)
  --trust-proxy LIST          reverse proxies whose X-Forwarded-For names the client:
                              addresses and CIDR ranges, comma-separated, e.g.
                              127.0.0.1,10.0.0.0/8,::1 (default none)
  --quiet                     no request log
  --help                      show this help and exit
  --version                   show the version and exit
)";
}

Options parseOptions(int argc, const char* const* argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        // Only arguments starting with "--" split at '='. So "-h=x" stays whole and is unknown,
        // and "--db=" yields an empty value that --db then rejects.
        if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // flag rejects a value given inline to an option that takes none, as in "--quiet=1".
        auto flag = [&] {
            if (inlineValue) throw OptionError(arg + " takes no value");
        };
        // next consumes the following argument and moves i past it, so a value that begins with
        // "--" is never read as an option of its own.
        auto next = [&]() -> const std::string& {
            if (!inlineValue) {
                if (i + 1 >= argc) throw OptionError(arg + " needs a value");
                value = argv[++i];
            }
            return value;
        };
        if (arg == "--help" || arg == "-h") {
            flag();
            o.help = true;
        } else if (arg == "--version") {
            flag();
            o.version = true;
        } else if (arg == "--listen") {
            parseListen(next(), o.server.host, o.server.port);
        } else if (arg == "--db") {
            o.db = next();
            if (o.db.empty()) throw OptionError("--db needs a path");
        } else if (arg == "--sync") {
            const std::string& v = next();
            if (v == "full")
                o.sync = SyncMode::Full;
            else if (v == "normal")
                o.sync = SyncMode::Normal;
            else
                throw OptionError("--sync: expected full or normal, got \"" + v + "\"");
        } else if (arg == "--redis") {
            o.redis = next();
        } else if (arg == "--redis-prefix") {
            o.redisPrefix = next();
        } else if (arg == "--redis-timeout") {
            o.redisTimeoutMs = millis(arg, next());
        } else if (arg == "--ttl") {
            o.service.limits.ttlMs = millis(arg, next());
        } else if (arg == "--max-entries-per-address") {
            o.service.limits.maxPerAddress = static_cast<int>(integer(arg, next(), 1, 1'000'000));
        } else if (arg == "--max-entries") {
            o.service.limits.maxEntries = static_cast<int>(integer(arg, next(), 1, 100'000'000));
        } else if (arg == "--rate") {
            o.service.rate = number(arg, next(), 0, 1e9);
        } else if (arg == "--burst") {
            o.service.burst = number(arg, next(), 1, 1e9);
        } else if (arg == "--max-request-line") {
            // Both header limits range from 64 bytes to 1 << 20, which is 1,048,576 bytes.
            o.server.http.maxRequestLine = static_cast<std::size_t>(integer(arg, next(), 64, 1 << 20));
        } else if (arg == "--max-header-bytes") {
            o.server.http.maxHeaderBytes = static_cast<std::size_t>(integer(arg, next(), 64, 1 << 20));
        } else if (arg == "--max-connections") {
            o.server.maxConnections = static_cast<int>(integer(arg, next(), 1, 1'000'000));
        } else if (arg == "--max-connections-per-address") {
            o.server.maxConnectionsPerAddress = static_cast<int>(integer(arg, next(), 1, 1'000'000));
        } else if (arg == "--idle-timeout") {
            o.server.idleTimeoutMs = millis(arg, next());
        } else if (arg == "--request-timeout") {
            o.server.requestTimeoutMs = millis(arg, next());
        } else if (arg == "--threads") {
            // 0 passes the range check and is stored as given.
            o.server.threads = static_cast<int>(integer(arg, next(), 0, 256));
        } else if (arg == "--trust-proxy") {
            // AddressSet::parse reports bad input with invalid_argument; it is rewrapped so every
            // option error reaches the caller as OptionError.
            try {
                o.service.trustedProxies = AddressSet::parse(next());
            } catch (const std::invalid_argument& e) {
                throw OptionError("--trust-proxy: " + std::string(e.what()));
            }
        } else if (arg == "--quiet") {
            flag();
            o.server.requestLog = false;
        } else {
            throw OptionError("unknown option " + arg);
        }
    }
    // help and version are only recorded, and arguments after them are still parsed and checked.
    return o;
}

}  // namespace listd
