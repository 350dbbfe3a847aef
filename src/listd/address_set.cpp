/*
 * Parses, normalises and matches IP addresses by turning each into the 16-byte IPv6 form, with
 * IPv4 written as ::ffff:a.b.c.d. AddressSet::parse builds one network/prefix range per
 * comma-separated item. Every contains overload converts its input to that form before the
 * byte-and-mask test. forwardedClient walks an X-Forwarded-For list from its right end, checking
 * each normalised element against the set.
 */
#include "listd/address_set.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace listd {

namespace {

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The 128-bit form of an address in text; IPv4 becomes ::ffff:a.b.c.d.
// `v4` tells which family it was written in.
bool parseBytes(std::string_view text, std::array<std::uint8_t, 16>& out, bool& v4) {
    // inet_pton reads a C string: a NUL inside would cut the text short and
    // let "1.2.3.4\0anything" pass as 1.2.3.4.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN || text.find('\0') != std::string_view::npos) return false;
    char s[INET6_ADDRSTRLEN];
    std::memcpy(s, text.data(), text.size());
    s[text.size()] = '\0';
    in_addr a4;
    if (inet_pton(AF_INET, s, &a4) == 1) {
        out = {};
        out[10] = out[11] = 0xff;
        std::memcpy(&out[12], &a4, 4);
        v4 = true;
        return true;
    }
    in6_addr a6;
    if (inet_pton(AF_INET6, s, &a6) != 1) return false;
    std::memcpy(out.data(), &a6, 16);
    v4 = false;
    return true;
}

}  // namespace

std::string normalizeAddress(std::string_view text) {
    std::array<std::uint8_t, 16> bytes;
    bool v4 = false;
    if (!parseBytes(trimBlanks(text), bytes, v4)) return {};
    char out[INET6_ADDRSTRLEN];
    if (IN6_IS_ADDR_V4MAPPED(reinterpret_cast<const in6_addr*>(bytes.data())))
        return inet_ntop(AF_INET, &bytes[12], out, sizeof out);
    return inet_ntop(AF_INET6, bytes.data(), out, sizeof out);
}

AddressSet AddressSet::parse(std::string_view list) {
    AddressSet set;
    while (true) {
        std::size_t comma = list.find(',');
        // Only blanks around a whole item are trimmed; a blank next to the slash stays in the
        // address or prefix and makes the item fail. An empty list, or an empty item such as the
        // one in "a,,b", fails too.
        std::string_view item = trimBlanks(list.substr(0, comma));
        std::string_view address = item;
        std::string_view bits;
        if (std::size_t slash = item.find('/'); slash != std::string_view::npos) {
            address = item.substr(0, slash);
            bits = item.substr(slash + 1);
        }
        Range range{};
        bool v4 = false;
        if (!parseBytes(address, range.network, v4))
            throw std::invalid_argument("not an address or CIDR range: \"" + std::string(item) + "\"");
        int width = v4 ? 32 : 128;
        int prefix = width;
        if (!bits.empty() || item.find('/') != std::string_view::npos) {
            auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
            if (bits.empty() || ec != std::errc() || end != bits.data() + bits.size() || prefix < 0 || prefix > width)
                throw std::invalid_argument("bad prefix length in \"" + std::string(item) + "\"");
        }
        range.prefix = prefix + (v4 ? 96 : 0);
        // Host bits are cleared so that 10.1.2.3/8 means 10.0.0.0/8.
        for (int bit = range.prefix; bit < 128; ++bit)
            range.network[static_cast<std::size_t>(bit / 8)] &= static_cast<std::uint8_t>(~(0x80u >> (bit % 8)));
        set.ranges_.push_back(range);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return set;
}

bool AddressSet::contains(const Bytes& address) const {
    for (const Range& r : ranges_) {
        // Whole bytes are compared first, then the leftover bits under a mask: prefix 108 (an IPv4
        // /12) gives full 13 and rest 4, so byte 13 is tested under 0xf0.
        int full = r.prefix / 8;
        if (std::memcmp(address.data(), r.network.data(), static_cast<std::size_t>(full)) != 0) continue;
        int rest = r.prefix % 8;
        if (rest == 0) return true;
        auto mask = static_cast<std::uint8_t>(0xff00u >> rest);
        if ((address[static_cast<std::size_t>(full)] & mask) == r.network[static_cast<std::size_t>(full)]) return true;
    }
    return false;
}

bool AddressSet::contains(const sockaddr_storage& address) const {
    // An empty set matches nothing; other address families never match.
    if (ranges_.empty()) return false;
    Bytes bytes{};
    if (address.ss_family == AF_INET) {
        bytes[10] = bytes[11] = 0xff;
        std::memcpy(&bytes[12], &reinterpret_cast<const sockaddr_in&>(address).sin_addr, 4);
    } else if (address.ss_family == AF_INET6) {
        std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, 16);
    } else {
        return false;
    }
    return contains(bytes);
}

bool AddressSet::contains(std::string_view text) const {
    if (ranges_.empty()) return false;
    Bytes bytes;
    bool v4 = false;
    // The text is not trimmed here, so blanks around it make it fail to match.
    return parseBytes(text, bytes, v4) && contains(bytes);
}

std::optional<std::string> forwardedClient(std::string_view header, const AddressSet& proxies) {
    std::string client;
    while (true) {
        std::size_t comma = header.rfind(',');
        std::string_view item = comma == std::string_view::npos ? header : header.substr(comma + 1);
        client = normalizeAddress(item);
        if (client.empty()) return std::nullopt;
        if (comma == std::string_view::npos || !proxies.contains(client)) return client;
        header = header.substr(0, comma);
    }
}

}  // namespace listd
