#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace listd {

// The address as a client sees it: IPv4-mapped IPv6 becomes dotted IPv4.
// Empty when `text` is not exactly one IP address (a NUL byte included).
std::string normalizeAddress(std::string_view text);

// Single addresses and CIDR ranges, IPv4 and IPv6: the reverse proxies whose
// X-Forwarded-For is believed. IPv4 is kept in its IPv4-mapped IPv6 form, so
// an IPv4 client on a dual-stack socket matches an IPv4 range.
class AddressSet {
public:
    // "127.0.0.1,10.0.0.0/8,::1,fd00::/8"; throws std::invalid_argument
    // naming the first item that is neither an address nor a range.
    static AddressSet parse(std::string_view list);

    bool empty() const { return ranges_.empty(); }
    bool contains(const sockaddr_storage& address) const;
    // `text` must be an address as normalizeAddress writes it.
    bool contains(std::string_view text) const;

private:
    using Bytes = std::array<std::uint8_t, 16>;
    struct Range {
        Bytes network;
        int prefix;  // in bits, of the 128-bit form
    };
    bool contains(const Bytes& address) const;

    std::vector<Range> ranges_;
};

// The client behind the trusted proxies: X-Forwarded-For elements are read
// from the right, skipping those that are themselves trusted proxies; the
// first other one is the client (the leftmost when all are trusted). Empty
// when an element on that path is not an address.
std::optional<std::string> forwardedClient(std::string_view header, const AddressSet& proxies);

}  // namespace listd
