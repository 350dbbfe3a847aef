/*
 * Turns parsed HTTP requests into replies for a per-game server list backed by a Store. handle
 * first settles the client address, taking it from X-Forwarded-For when the peer is a trusted
 * proxy. It then refuses unknown methods and rate-limited clients before route dispatches by path
 * to the store. The /list.php body is rendered once per game into a caller-owned ListCache and
 * reused while the store version and the earliest entry expiry allow. A StoreError becomes a 503
 * and is passed to onStoreError, and HEAD keeps the head but drops the body.
 */
#include "listd/service.hpp"

namespace listd {

namespace {

constexpr std::string_view kPlain = "text/plain";

// The message always gets a trailing line feed, so "OK" gives a 3-byte body and a Content-Length
// of 3.
Response text(int status, std::string_view message, bool close, std::string_view extraHeaders = {}) {
    Response r;
    r.status = status;
    auto body = std::make_shared<std::string>(message);
    *body += '\n';
    r.head = responseHead(status, kPlain, body->size(), close, extraHeaders);
    r.body = std::move(body);
    r.close = close;
    return r;
}

// Validates a required name parameter; on failure `error` holds the reply.
const std::string* nameParam(const Request& request, std::string_view key, bool close,
                             std::optional<Response>& error) {
    // A missing parameter and an invalid one get different messages, both 400, and `error` is set
    // only when nullptr is returned.
    const std::string* value = request.param(key);
    if (!value) {
        error = text(400, "missing parameter " + std::string(key), close);
        return nullptr;
    }
    if (!validName(*value)) {
        error = text(400, "bad " + std::string(key) + " name", close);
        return nullptr;
    }
    return value;
}

}  // namespace

bool validName(std::string_view name) {
    // The length limit counts bytes, not characters; a name of 1 to kMaxNameBytes bytes passes the
    // length test.
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    for (char ch : name) {
        // Cast to unsigned so bytes at 0x80 and above stay large and pass, instead of turning
        // negative and failing the control-character test.
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || c == ';' || c == '<') return false;
    }
    return true;
}

ListCache::Item* ListCache::find(const std::string& game) {
    auto it = items_.find(game);
    return it == items_.end() ? nullptr : &it->second;
}

ListCache::Item& ListCache::put(const std::string& game, Item item) {
    // When the cache is full and the game is new, every entry is dropped instead of evicting one,
    // and pointers from earlier find calls go stale. For example, with 64 games cached, a 65th
    // game leaves only itself; replacing an already cached game never clears.
    if (items_.size() >= kMaxGames && !items_.count(game)) items_.clear();
    return items_[game] = std::move(item);
}

Service::Service(Store& store, const Clock& clock, ServiceConfig config)
    : store_(store), clock_(clock), config_(config), limiter_(config.rate, config.burst) {}

std::string Service::renderList(const Listing& listing) {
    std::string body;
    // Rough estimate of 64 fixed bytes plus 48 per row, so 10 entries reserve 544 bytes.
    body.reserve(64 + listing.entries.size() * 48);
    body += "<html><body><pre>\n";
    body += "Total de servidores: ";
    body += std::to_string(listing.entries.size());
    body += '\n';
    for (const Entry& e : listing.entries) {
        body += ">> ";
        body += e.name;
        // Each row reads ">> name;true;address", and the ";" separators are why validName refuses
        // ";".
        body += e.pass ? ";true;" : ";false;";
        body += e.address;
        body += '\n';
    }
    body += "</pre></body></html>\n";
    return body;
}

Response Service::handle(const Request& request, const std::string& peerAddress, bool peerIsProxy,
                         ListCache& cache) {
    std::string address = peerAddress;
    Response r;
    bool close = !request.keepAlive;
    bool badForward = false;
    if (peerIsProxy && !request.forwardedFor.empty()) {
        // A proxy we trust sent something that is not an address: counting
        // the request under the proxy's own address would charge every
        // client behind it, so it is refused instead.
        if (auto client = forwardedClient(request.forwardedFor, config_.trustedProxies))
            address = std::move(*client);
        else
            badForward = true;
    }
    // Checks run in this order, so a rate-limited client never reaches the store; /health skips
    // the limiter so probes are not answered with 429.
    if (badForward) {
        r = text(400, "bad X-Forwarded-For", close);
    } else if (request.method != "GET" && request.method != "POST" && request.method != "HEAD") {
        r = text(405, "method not allowed", close, "Allow: GET, POST, HEAD\r\n");
    } else if (request.path != "/health" && !limiter_.allow(address, clock_.nowMs())) {
        r = text(429, "too many requests", close, "Retry-After: 1\r\n");
    } else {
        try {
            r = route(request, address, cache);
        } catch (const StoreError& e) {
            if (onStoreError) onStoreError(e.what());
            r = text(503, "store unavailable", close);
        }
    }
    if (request.method == "HEAD") {
        if (r.whole) {
            std::string_view whole = *r.whole;
            // find returns the start of the blank line, and +4 keeps it, so a 120-byte head ending
            // in CRLFCRLF yields substr(0, 120). This cached head was built for keep-alive.
            r.head = std::string(whole.substr(0, whole.find("\r\n\r\n") + 4));
            r.whole.reset();
        }
        r.body.reset();
    }
    r.address = std::move(address);
    return r;
}

Response Service::route(const Request& request, const std::string& address, ListCache& cache) {
    bool close = !request.keepAlive;
    const std::string& path = request.path;
    std::optional<Response> error;
    // Checks game before server and fills `error` through the captured reference, so when both are
    // bad the reply names game.
    auto key = [&]() -> std::optional<EntryKey> {
        const std::string* game = nameParam(request, "game", close, error);
        if (!game) return std::nullopt;
        const std::string* server = nameParam(request, "server", close, error);
        if (!server) return std::nullopt;
        return EntryKey{*game, *server, address};
    };
    // One clock reading serves every store call of this request.
    std::int64_t now = clock_.nowMs();
    if (path == "/list.php") {
        const std::string* game = nameParam(request, "game", close, error);
        if (!game) return std::move(*error);
        return listReply(*game, close, cache);
    }
    if (path == "/add.php") {
        auto k = key();
        if (!k) return std::move(*error);
        const std::string* pass = request.param("pass");
        // Only the exact value "true" sets the flag; an absent or other value means false.
        switch (store_.add(*k, pass && *pass == "true", now, config_.limits)) {
            case AddResult::Added:
            case AddResult::Renewed: return text(200, "OK", close);
            case AddResult::AddressFull: return text(403, "too many games from this address", close);
            // StoreFull falls out of the switch to the 503 below.
            case AddResult::StoreFull: break;
        }
        return text(503, "the list is full", close);
    }
    if (path == "/refresh.php") {
        auto k = key();
        if (!k) return std::move(*error);
        // 404 covers both a key that was never added and one that has already expired.
        return store_.refresh(*k, now, config_.limits) ? text(200, "OK", close)
                                                       : text(404, "no such game from this address", close);
    }
    if (path == "/remove.php") {
        auto k = key();
        if (!k) return std::move(*error);
        return store_.remove(*k, now, config_.limits) ? text(200, "OK", close)
                                                      : text(404, "no such game from this address", close);
    }
    if (path == "/health") {
        return store_.healthy() ? text(200, std::string("ok ") + store_.kind(), close)
                                : text(503, std::string("store unavailable: ") + store_.kind(), close);
    }
    return text(404, "not found", close);
}

Response Service::listReply(const std::string& game, bool close, ListCache& cache) {
    std::int64_t now = clock_.nowMs();
    std::uint64_t version = store_.version(game);
    ListCache::Item* item = cache.find(game);
    // The list is rebuilt when it is absent, when the version changed, or when the earliest entry
    // expiry has passed. Expiry changes no version, so with rows expiring at 1000 and 1500 the
    // cache holds until 1000, and a request at now=1000 rebuilds.
    if (!item || item->version != version || now >= item->validUntilMs) {
        Listing listing = store_.list(game, now);
        ListCache::Item fresh;
        fresh.version = listing.version;
        fresh.validUntilMs = listing.validUntilMs;
        auto body = std::make_shared<std::string>(renderList(listing));
        // Built with close=false, so this buffer serves only keep-alive replies.
        auto whole = std::make_shared<std::string>(responseHead(200, "text/html", body->size(), false));
        *whole += *body;
        fresh.body = std::move(body);
        fresh.whole = std::move(whole);
        // put returns the stored item, which stays valid even if it cleared the other games.
        item = &cache.put(game, std::move(fresh));
    }
    Response r;
    r.status = 200;
    // A closing reply needs its own head saying so; only the rendered body is shared with the
    // cache.
    if (close) {
        r.head = responseHead(200, "text/html", item->body->size(), true);
        r.body = item->body;
        r.close = true;
    } else {
        r.whole = item->whole;
    }
    return r;
}

}  // namespace listd
