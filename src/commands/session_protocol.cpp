/*
 * Converts session packets and discovery datagrams to bytes and back through two local helpers:
 * Writer appends little-endian fields, and Reader reads them back with a failure flag that stays
 * set. encodePacket writes the kind byte and then that kind's fields; decodePacket reads the same
 * fields in the same order. It refuses the packet when the reader failed, when bytes are left
 * over, or when the kind is unknown. The encoder clamps texts and lists to the header's limits, so
 * what it writes stays decodable. Discovery datagrams begin with fixed prefixes instead of a kind
 * byte.
 */
#include "commands/session_protocol.hpp"

#include <algorithm>

namespace trelm {

namespace {

class Writer {
public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    // Low byte first: 0x1234 is written as 0x34 then 0x12.
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) u8(static_cast<std::uint8_t>(v >> shift));
    }
    // The length prefix counts only the bytes actually written: a 300-byte string goes out as 255
    // and its first 255 bytes.
    void text(const std::string& s) {
        const std::size_t n = std::min(s.size(), kMaxText);
        u16(static_cast<std::uint16_t>(n));
        out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // No length prefix, so a field written this way must be the last one in its message; the
    // reader takes it with rest().
    void bytes(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

// Every read fails once the bytes run out; `ok` then stays false.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == bytes_.size(); }
    std::uint8_t u8() { return have(1) ? bytes_[at_++] : 0; }
    std::uint16_t u16() {
        if (!have(2)) return 0;
        // Undoes Writer::u16: bytes 0x34, 0x12 give 0x1234.
        const auto v = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    std::uint32_t u32() {
        if (!have(4)) return 0;
        std::uint32_t v = 0;
        // Walks from the last byte down, so the fourth byte ends up highest, matching Writer::u32.
        for (int i = 3; i >= 0; --i) v = v << 8 | bytes_[at_ + static_cast<std::size_t>(i)];
        at_ += 4;
        return v;
    }
    std::string text() {
        const std::size_t n = u16();
        // An oversized length sets the failure flag, so the take() below returns an empty string
        // instead of reading those bytes.
        if (n > kMaxText) ok_ = false;
        return take(n);
    }
    std::string rest() { return take(bytes_.size() - at_); }
    // A count of entries each at least `entrySize` bytes long, refused when
    // above `limit` or when the bytes left cannot hold them.
    std::size_t count(std::size_t limit, std::size_t entrySize) {
        const std::size_t n = u16();
        // Checked before any vector is sized, so a forged count cannot make the caller allocate
        // room for entries that are not there. Example: a Welcome claiming 3 machines needs at
        // least 30 bytes left. The largest product, 1024 × 10, cannot overflow.
        if (n > limit || n * entrySize > bytes_.size() - at_) ok_ = false;
        return ok_ ? n : 0;
    }

private:
    bool have(std::size_t n) {
        // at_ only advances past bytes already checked, so `size - at_` never wraps; once failed,
        // every later read fails too.
        if (!ok_ || bytes_.size() - at_ < n) ok_ = false;
        return ok_;
    }
    std::string take(std::size_t n) {
        if (!have(n)) return {};
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return s;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

void writePlayers(Writer& w, const std::vector<PlayerEntry>& players) {
    const std::size_t n = std::min(players.size(), kMaxPlayers);
    w.u16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // Ids travel as their unsigned bit pattern, so negative ids come back unchanged.
        w.u32(static_cast<std::uint32_t>(players[i].id));
        w.text(players[i].name);
    }
}

std::vector<PlayerEntry> readPlayers(Reader& r) {
    // Six bytes is the smallest entry: a 4-byte id and a 2-byte name length for an empty name.
    std::vector<PlayerEntry> players(r.count(kMaxPlayers, 6));
    for (PlayerEntry& p : players) {
        p.id = static_cast<std::int32_t>(r.u32());
        p.name = r.text();
    }
    return players;
}

void writeGame(Writer& w, const GameMessage& m) {
    w.u32(static_cast<std::uint32_t>(m.from));
    w.u32(static_cast<std::uint32_t>(m.to));
    w.u8(m.type);
    // Data longer than kMaxGameData is cut. It has no length of its own, so it must close the
    // packet.
    w.bytes(m.data.size() > kMaxGameData ? m.data.substr(0, kMaxGameData) : m.data);
}

}  // namespace

// Produces the 4 + 4 + 1 = kGameHeaderSize header and then the data, without the kind byte
// encodePacket would add.
std::vector<std::uint8_t> encodeGameMessage(const GameMessage& message) {
    Writer w;
    writeGame(w, message);
    return w.take();
}

std::vector<std::uint8_t> encodePacket(const SessionPacket& p) {
    Writer w;
    w.u8(static_cast<std::uint8_t>(p.kind));
    switch (p.kind) {
    case PacketKind::Enumerate:
    case PacketKind::Refuse:
        break;
    case PacketKind::SessionInfo:
        w.text(p.name);
        break;
    case PacketKind::Join:
        w.text(p.name);
        w.u16(p.port);
        break;
    case PacketKind::Welcome: {
        w.u32(p.machine);
        w.u32(p.host);
        // At most kMaxMachines entries go out, matching the limit decodePacket enforces.
        const std::size_t n = std::min(p.machines.size(), kMaxMachines);
        w.u16(static_cast<std::uint16_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            w.u32(p.machines[i].machine);
            w.u32(p.machines[i].ip);
            w.u16(p.machines[i].port);
        }
        writePlayers(w, p.players);
        break;
    }
    case PacketKind::Hello:
        w.u32(p.machine);
        w.u16(p.port);
        break;
    case PacketKind::Roster:
    case PacketKind::PlayerCreated:
        writePlayers(w, p.players);
        break;
    case PacketKind::PlayerDeleted:
        w.u32(static_cast<std::uint32_t>(p.player));
        break;
    case PacketKind::Game:
        writeGame(w, p.game);
        break;
    case PacketKind::Departed: {
        const std::size_t n = std::min(p.departed.size(), kMaxMachines);
        w.u16(static_cast<std::uint16_t>(n));
        for (std::size_t i = 0; i < n; ++i) w.u32(p.departed[i]);
        break;
    }
    }
    return w.take();
}

std::optional<SessionPacket> decodePacket(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    SessionPacket p;
    // Any byte becomes a kind here; values outside the enum reach the default case and are
    // refused.
    p.kind = static_cast<PacketKind>(r.u8());
    switch (p.kind) {
    case PacketKind::Enumerate:
    case PacketKind::Refuse:
        break;
    case PacketKind::SessionInfo:
        p.name = r.text();
        break;
    case PacketKind::Join:
        p.name = r.text();
        p.port = r.u16();
        break;
    case PacketKind::Welcome:
        p.machine = r.u32();
        p.host = r.u32();
        // Each machine entry takes 10 bytes: machine and ip at 4 each, and a 2-byte port.
        p.machines.resize(r.count(kMaxMachines, 10));
        for (MachineEntry& m : p.machines) {
            m.machine = r.u32();
            m.ip = r.u32();
            m.port = r.u16();
        }
        p.players = readPlayers(r);
        break;
    case PacketKind::Hello:
        p.machine = r.u32();
        p.port = r.u16();
        break;
    case PacketKind::Roster:
    case PacketKind::PlayerCreated:
        p.players = readPlayers(r);
        // A PlayerCreated packet announces exactly one player; any other count is refused.
        if (p.kind == PacketKind::PlayerCreated && p.players.size() != 1) return std::nullopt;
        break;
    case PacketKind::PlayerDeleted:
        p.player = static_cast<std::int32_t>(r.u32());
        break;
    case PacketKind::Game:
        p.game.from = static_cast<std::int32_t>(r.u32());
        p.game.to = static_cast<std::int32_t>(r.u32());
        p.game.type = r.u8();
        // ok() first guarantees that the kind byte and the 9 header bytes were present, so the
        // subtraction cannot wrap. Example: 1 + 9 + 60000 bytes is accepted, one byte more is
        // refused.
        if (!r.ok() || bytes.size() - 1 - kGameHeaderSize > kMaxGameData) return std::nullopt;
        // Takes every remaining byte, so the atEnd() check below always passes for Game.
        p.game.data = r.rest();
        break;
    case PacketKind::Departed:
        p.departed.resize(r.count(kMaxMachines, 4));
        for (std::uint32_t& m : p.departed) m = r.u32();
        break;
    default:
        return std::nullopt;
    }
    // Bytes left after a complete packet make it invalid, so a packet has exactly one valid
    // decoding.
    if (!r.ok() || !r.atEnd()) return std::nullopt;
    return p;
}

}  // namespace trelm

namespace trelm {

namespace {
// Never the start of a transport packet worth keeping: the answer side
// consumes exactly these bytes and nothing else.
constexpr std::string_view kQueryMagic = "trelm-session?\x01";
constexpr std::string_view kReplyMagic = "trelm-session!\x01";

// Compares each character as an unsigned byte, so prefix characters above 0x7F match the bytes
// received.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
                                                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}
}  // namespace

std::vector<std::uint8_t> encodeDiscoveryQuery() { return {kQueryMagic.begin(), kQueryMagic.end()}; }

bool isDiscoveryQuery(std::span<const std::uint8_t> bytes) {
    // The length must match exactly, so a datagram that only begins with the query prefix is not
    // answered.
    return bytes.size() == kQueryMagic.size() && startsWith(bytes, kQueryMagic);
}

std::vector<std::uint8_t> encodeDiscoveryReply(const DiscoveryReply& reply) {
    Writer w;
    // The prefix goes out without a length; the decoder skips exactly its size before reading the
    // port and name.
    w.bytes(std::string(kReplyMagic));
    w.u16(reply.port);
    w.text(reply.name);
    return w.take();
}

std::optional<DiscoveryReply> decodeDiscoveryReply(std::span<const std::uint8_t> bytes) {
    if (!startsWith(bytes, kReplyMagic)) return std::nullopt;
    Reader r(bytes.subspan(kReplyMagic.size()));
    DiscoveryReply reply;
    reply.port = r.u16();
    reply.name = r.text();
    // A port of 0 is refused, since the reply must say where the host listens.
    if (!r.ok() || !r.atEnd() || reply.port == 0) return std::nullopt;
    return reply;
}

}  // namespace trelm
