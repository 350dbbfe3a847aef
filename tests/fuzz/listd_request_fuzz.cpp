// kamiro-listd's request reading on any bytes, as one connection's stream.
// Checked: the requests (or the error) that come out are the same however the
// bytes are split into reads (whole, in random chunks, byte by byte); a
// complete request parses alike with nothing after it; errors are statuses
// the service answers with; method and path hold no blank or control byte;
// query values survive percent-encoding; a client address taken from
// X-Forwarded-For is an address in its normal form. Limits and split points
// come from a hash of the input, so every input is also a plain request.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "listd/address_set.hpp"
#include "listd/http.hpp"

namespace {

using listd::HttpLimits;
using listd::ParseResult;
using listd::Request;

void check(bool condition) {
    if (!condition) std::abort();
}

std::uint64_t hash(std::string_view data) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : data) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

bool plainToken(std::string_view text) {
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return !text.empty();
}

std::string describe(const Request& r) {
    std::string out = r.method + ' ' + r.path + (r.keepAlive ? " keep" : " close") + " [" + r.forwardedFor + "]";
    for (const auto& [key, value] : r.query) out += '\x1f' + key + '=' + value;
    return out;
}

void checkRequest(const Request& r, const listd::AddressSet& proxies) {
    check(plainToken(r.method));
    check(plainToken(r.path) && r.path.front() == '/');
    static const char* hex = "0123456789ABCDEF";
    for (const auto& [key, value] : r.query) {
        std::string encoded;
        for (char ch : value) {
            auto c = static_cast<unsigned char>(ch);
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
        check(listd::percentDecode(encoded) == value);
    }
    if (r.forwardedFor.empty()) return;
    if (auto client = listd::forwardedClient(r.forwardedFor, proxies)) {
        check(!client->empty() && listd::normalizeAddress(*client) == *client);
        for (char c : *client) check((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '.' || c == ':');
    }
}

// What a connection makes of `data` read in chunks whose sizes `nextChunk` gives.
template <typename NextChunk>
std::vector<std::string> read(std::string_view data, const HttpLimits& limits, NextChunk nextChunk) {
    listd::RequestStream stream;
    std::vector<std::string> events;
    for (std::size_t at = 0; at < data.size();) {
        std::size_t n = std::min(nextChunk(), data.size() - at);
        stream.append(data.substr(at, n));
        at += n;
        for (;;) {
            ParseResult r = stream.next(limits);
            if (r.status == ParseResult::Incomplete) break;
            if (r.status == ParseResult::Error) {
                events.push_back("error " + std::to_string(r.errorStatus));
                check(stream.empty());
                return events;
            }
            events.push_back(describe(r.request));
        }
    }
    if (!stream.empty()) events.push_back("pending");
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    std::uint64_t seed = hash(data);
    HttpLimits limits;
    if (seed & 1) {
        limits.maxRequestLine = 64 + (seed >> 8) % 64;
        limits.maxHeaderBytes = 64 + (seed >> 16) % 128;
        limits.maxBody = (seed >> 24) % 16;
    }
    static const listd::AddressSet proxies = listd::AddressSet::parse("127.0.0.1,10.0.0.0/8,::1");

    // One request at the front, on its own.
    ParseResult first = listd::parseRequest(data, limits);
    if (first.status == ParseResult::Complete) {
        check(first.consumed > 0 && first.consumed <= size);
        checkRequest(first.request, proxies);
        ParseResult alone = listd::parseRequest(data.substr(0, first.consumed), limits);
        check(alone.status == ParseResult::Complete && alone.consumed == first.consumed);
        check(describe(alone.request) == describe(first.request));
    } else if (first.status == ParseResult::Error) {
        switch (first.errorStatus) {
            case 400: case 413: case 414: case 431: case 501: case 505: break;
            default: check(false);
        }
    } else {
        check(first.consumed == 0);
    }

    // The stream: the same events however it arrives.
    const std::vector<std::string> whole = read(data, limits, [&] { return size; });
    std::uint64_t state = seed | 1;
    auto random = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::size_t>(1 + state % 24);
    };
    check(read(data, limits, random) == whole);
    if (size <= 512) check(read(data, limits, [] { return std::size_t{1}; }) == whole);
    return 0;
}
