// The entries of a zip archive (a game's .pk3 file): names from the central
// directory, contents stored or deflated. Enough for archives that tests read,
// not a general reader: no ZIP64, no encryption, no spanning.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace trelm::test {

class ZipArchive {
public:
    struct Entry {
        std::string name;
        std::uint16_t method = 0;
        std::uint32_t packedSize = 0, size = 0, localHeader = 0;
    };

    // False when the file cannot be read or has no end-of-directory record.
    bool open(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The end record sits in the last 22 bytes plus a comment of up to 64 KiB.
        if (bytes_.size() < 22) return false;
        std::size_t end = bytes_.size() - 22;
        const std::size_t lowest = end > 0xFFFF ? end - 0xFFFF : 0;
        while (u32(end) != 0x06054B50u) {
            if (end == lowest) return false;
            --end;
        }
        std::size_t at = u32(end + 16);
        for (std::uint16_t i = 0, n = u16(end + 10); i < n; ++i) {
            if (at + 46 > bytes_.size() || u32(at) != 0x02014B50u) return false;
            Entry e;
            e.method = u16(at + 10);
            e.packedSize = u32(at + 20);
            e.size = u32(at + 24);
            const std::uint16_t nameLength = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
            e.localHeader = u32(at + 42);
            e.name = bytes_.substr(at + 46, nameLength);
            entries_.push_back(std::move(e));
            at += 46u + nameLength + extra + comment;
        }
        return true;
    }

    const std::vector<Entry>& entries() const { return entries_; }

    // The entry's contents; nothing when they cannot be read.
    std::optional<std::string> read(const Entry& e) const {
        const std::size_t local = e.localHeader;
        if (local + 30 > bytes_.size() || u32(local) != 0x04034B50u) return std::nullopt;
        const std::size_t data = local + 30 + u16(local + 26) + u16(local + 28);
        if (data + e.packedSize > bytes_.size()) return std::nullopt;
        if (e.method == 0) return bytes_.substr(data, e.size);
        if (e.method != 8) return std::nullopt;
        std::string out(e.size, '\0');
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes_.data() + data));
        z.avail_in = e.packedSize;
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = e.size;
        const int result = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (result != Z_STREAM_END || z.avail_out != 0) return std::nullopt;
        return out;
    }

private:
    std::uint16_t u16(std::size_t at) const {
        std::uint16_t v;
        std::memcpy(&v, bytes_.data() + at, 2);
        return v;
    }
    std::uint32_t u32(std::size_t at) const {
        std::uint32_t v;
        std::memcpy(&v, bytes_.data() + at, 4);
        return v;
    }

    std::string bytes_;
    std::vector<Entry> entries_;
};

}  // namespace trelm::test
