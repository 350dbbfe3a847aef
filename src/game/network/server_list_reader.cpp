#include "server_list_reader.hpp"

#include <algorithm>
#include <string>

namespace kamiro {

namespace {

constexpr std::string_view kStatus = "HTTP/";
constexpr std::string_view kLength = "Content-Length:";
constexpr std::string_view kType = "Content-Type: text/html";
constexpr std::string_view kTotal = "Total de servidores:";
constexpr std::string_view kEntry = ">> ";
constexpr std::string_view kEnd = "</html>";

// The leading number after blanks, as the language reads one; no number is 0.
// Saturates instead of wrapping, so a huge count cannot turn small.
std::int64_t leadingnumber(std::string_view text) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 40;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min(kLimit, value * 10 + (text[i] - '0'));
    return negative ? -value : value;
}

std::string cut(std::string_view text) { return std::string(text.substr(0, ServerListReader::kMaxField)); }

}  // namespace

void ServerListReader::feed(std::string_view line) {
    if (!first_) {
        // The status line never counts; the rest count once the body's length is known.
        if (sawtype_ && expected_ > 0)
            received_ = std::min(expected_, received_ + static_cast<std::int64_t>(line.size()));
        if (count_ > 0 && line.starts_with(kEntry)) takeentry(line.substr(kEntry.size()));
        if (line.find(kEnd) != std::string_view::npos) ended_ = true;
    } else {
        garbled_ = !line.starts_with(kStatus);
    }
    first_ = false;
    if (line.starts_with(kLength)) expected_ = std::max<std::int64_t>(0, leadingnumber(line.substr(kLength.size())));
    if (line == kType) sawtype_ = true;
    if (line.starts_with(kTotal)) {
        // A new count starts the list again.
        count_ = static_cast<int>(std::clamp<std::int64_t>(leadingnumber(line.substr(kTotal.size())), 0, kMaxEntries));
        entries_.clear();
    }
}

void ServerListReader::takeentry(std::string_view rest) {
    if (static_cast<int>(entries_.size()) >= count_) return;
    const std::size_t nameend = rest.find(';');
    if (nameend == std::string_view::npos) return;
    const std::size_t flagend = rest.find(';', nameend + 1);
    if (flagend == std::string_view::npos) return;
    tserver& s = entries_.emplace_back();
    s.name = cut(rest.substr(0, nameend));
    s.haspass = rest.substr(nameend + 1, flagend - nameend - 1) == "true" ? 1 : 0;
    s.address = cut(rest.substr(flagend + 1));
}

int ServerListReader::percent() const {
    if (!sawtype_ || expected_ <= 0) return -1;
    // A later, smaller length may leave more received than it announces.
    return static_cast<int>(std::min<std::int64_t>(100, received_ * 100 / expected_));
}

}  // namespace kamiro
