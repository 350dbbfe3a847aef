#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "listd/address_set.hpp"
#include "listd/clock.hpp"
#include "listd/http.hpp"
#include "listd/rate_limiter.hpp"
#include "listd/store.hpp"

namespace listd {

constexpr std::size_t kMaxNameBytes = 64;

// What the game's list parser can carry: at most 64 bytes, no control
// characters (a line feed would start a fake row), no ";" (the field
// separator) and no "<" (a name holding "</html>" would end the list).
bool validName(std::string_view name);

struct ServiceConfig {
    Limits limits;
    double rate = 10;
    double burst = 20;
    // Reverse proxies in front of the service: from these peers alone the
    // client address is taken from X-Forwarded-For.
    AddressSet trustedProxies;
};

struct Response {
    int status = 200;
    // Either one buffer holding head and body (the cached list reply) or a
    // head and an optional shared body.
    std::shared_ptr<const std::string> whole;
    std::string head;
    std::shared_ptr<const std::string> body;
    bool close = false;
    std::string address;  // the client as the service saw it, for the log
};

// The rendered list per game, private to one worker thread so the hot path
// takes no lock; bounded so that made-up game names cannot grow it.
class ListCache {
public:
    struct Item {
        std::uint64_t version = 0;
        std::int64_t validUntilMs = 0;
        std::shared_ptr<const std::string> body;
        std::shared_ptr<const std::string> whole;  // keep-alive reply
    };
    Item* find(const std::string& game);
    Item& put(const std::string& game, Item item);

private:
    static constexpr std::size_t kMaxGames = 64;
    std::unordered_map<std::string, Item> items_;
};

class Service {
public:
    Service(Store& store, const Clock& clock, ServiceConfig config);
    // `peerIsProxy`: the peer is one of the trusted proxies.
    Response handle(const Request& request, const std::string& peerAddress, bool peerIsProxy, ListCache& cache);
    const AddressSet& trustedProxies() const { return config_.trustedProxies; }

    // The body of /list.php for these entries.
    static std::string renderList(const Listing& listing);

    // Called with a description when the store fails, for the log.
    std::function<void(const std::string&)> onStoreError;

private:
    Response route(const Request& request, const std::string& address, ListCache& cache);
    Response listReply(const std::string& game, bool close, ListCache& cache);

    Store& store_;
    const Clock& clock_;
    ServiceConfig config_;
    RateLimiter limiter_;
};

}  // namespace listd
