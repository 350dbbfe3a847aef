// The game's reader of the list service's reply on any bytes, line by line as
// the game reads them (line feeds end lines, carriage returns are dropped).
// Checked: it keeps no more games than announced nor than its cap, no name or
// address beyond its cap; the progress stays within -1..100 and, once shown,
// only grows while the announced length stays; a list that ended stays ended.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "network/server_list_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using kamiro::ServerListReader;
    ServerListReader reader;
    std::string line;
    int percent = -1;
    std::int64_t expected = 0;
    bool ended = false;
    auto feed = [&] {
        reader.feed(line);
        line.clear();
        if (reader.count() < 0 || reader.count() > ServerListReader::kMaxEntries) std::abort();
        if (static_cast<int>(reader.entries().size()) > reader.count()) std::abort();
        for (const kamiro::tserver& s : reader.entries())
            if (s.name.size() > ServerListReader::kMaxField || s.address.size() > ServerListReader::kMaxField ||
                (s.haspass != 0 && s.haspass != 1))
                std::abort();
        const int now = reader.percent();
        if (now < -1 || now > 100) std::abort();
        if (reader.expectedLength() == expected && percent >= 0 && now < percent) std::abort();
        if (ended && !reader.ended()) std::abort();
        percent = now;
        expected = reader.expectedLength();
        ended = reader.ended();
    };
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '\n') feed();
        else if (c != '\r') line += c;
    }
    feed();
    return 0;
}
