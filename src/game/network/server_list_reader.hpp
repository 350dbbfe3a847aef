// The list service's reply to a list request, read one line at a time: the
// announced count, the games, and how much of the body has come. It takes any
// bytes: the reply comes from the network, so nothing in it may crash the
// game, make it keep more than a bounded amount, or divide by zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "records.hpp"

namespace kamiro {

class ServerListReader {
public:
    // Entries kept: far more than anyone pages through nine rows at a time.
    static constexpr int kMaxEntries = 1000;
    // A name or an address is cut to this many bytes (the service allows 64).
    static constexpr std::size_t kMaxField = 255;

    // The next line of the reply (the status line first), without its line end.
    void feed(std::string_view line);

    // A line held "</html>": the list is complete.
    bool ended() const { return ended_; }
    // The reply's first line is no HTTP status line: whatever answered is not
    // the list service, and waiting for more of it is no use.
    bool garbled() const { return garbled_; }
    // The count the last "Total de servidores:" line announced, within 0..kMaxEntries.
    int count() const { return count_; }
    // The games in the order they came: at most count() of them, each with a
    // name, a password flag and an address (lines lacking the two ";" are left out).
    const std::vector<tserver>& entries() const { return entries_; }
    // The body's length from "Content-Length:"; 0 when missing or not a positive number.
    std::int64_t expectedLength() const { return expected_; }
    // How much of the body has come, 0..100, once the reply's "Content-Type:
    // text/html" line and its length are known; -1 before.
    int percent() const;

private:
    void takeentry(std::string_view rest);

    bool first_ = true;
    bool ended_ = false;
    bool garbled_ = false;
    bool sawtype_ = false;
    int count_ = 0;
    std::int64_t expected_ = 0;
    std::int64_t received_ = 0;
    std::vector<tserver> entries_;
};

}  // namespace kamiro
