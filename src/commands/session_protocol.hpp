// The session packets machines exchange, as bytes and back. Pure: no sockets,
// no state. Every packet starts with its kind byte; integers are
// little-endian; texts are a 16-bit length and their bytes. The decoder takes
// untrusted bytes: anything truncated, oversized, unknown or followed by
// stray bytes is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace trelm {

enum class PacketKind : std::uint8_t {
    Enumerate = 1,    // newcomer -> host: which session is this?
    SessionInfo = 2,  // host -> newcomer: name
    Join = 3,         // newcomer -> host: name, port
    Welcome = 4,      // host -> newcomer: machine, host, machines, players
    Refuse = 5,       // host -> newcomer: no such session
    Hello = 6,        // newcomer -> member: machine, port
    Roster = 7,       // member -> newcomer: players
    PlayerCreated = 8,  // players (one)
    PlayerDeleted = 9,  // player
    Game = 10,          // game
    Departed = 11,      // new host -> members: the machines it took over from
};

// The game message as a program sends it: a 9-byte header, then the text.
struct GameMessage {
    std::int32_t from = 0;
    std::int32_t to = 0;  // 0: all players
    std::uint8_t type = 0;
    std::string data;
    bool operator==(const GameMessage&) const = default;
};
inline constexpr std::size_t kGameHeaderSize = 9;

struct PlayerEntry {
    std::int32_t id = 0;
    std::string name;
    bool operator==(const PlayerEntry&) const = default;
};

struct MachineEntry {
    std::uint32_t machine = 0;
    std::uint32_t ip = 0;  // host byte order
    std::uint16_t port = 0;
    bool operator==(const MachineEntry&) const = default;
};

struct SessionPacket {
    PacketKind kind = PacketKind::Enumerate;
    std::string name;             // SessionInfo, Join
    std::uint32_t machine = 0;    // Welcome (the newcomer's), Hello (the sender's)
    std::uint32_t host = 0;       // Welcome
    std::uint16_t port = 0;       // Join, Hello: where the sender listens
    std::vector<MachineEntry> machines;  // Welcome: the other members
    std::vector<PlayerEntry> players;    // Welcome, Roster, PlayerCreated
    std::int32_t player = 0;             // PlayerDeleted
    GameMessage game;                    // Game
    std::vector<std::uint32_t> departed;  // Departed
    bool operator==(const SessionPacket&) const = default;
};

// Limits the decoder enforces and the encoder keeps to (longer texts are cut).
inline constexpr std::size_t kMaxText = 255;
inline constexpr std::size_t kMaxMachines = 256;
inline constexpr std::size_t kMaxPlayers = 1024;
inline constexpr std::size_t kMaxGameData = 60000;

std::vector<std::uint8_t> encodePacket(const SessionPacket& packet);
std::optional<SessionPacket> decodePacket(std::span<const std::uint8_t> bytes);

// The 9-byte header and the text, exactly as a program's message travels.
std::vector<std::uint8_t> encodeGameMessage(const GameMessage& message);

// Finding sessions on the local network: a query datagram sent to the
// session port (broadcast), and the host's answer, outside the transport's
// own packets. The answer names the session and where its host listens.
struct DiscoveryReply {
    std::string name;
    std::uint16_t port = 0;
    bool operator==(const DiscoveryReply&) const = default;
};
std::vector<std::uint8_t> encodeDiscoveryQuery();
bool isDiscoveryQuery(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encodeDiscoveryReply(const DiscoveryReply& reply);
std::optional<DiscoveryReply> decodeDiscoveryReply(std::span<const std::uint8_t> bytes);

}  // namespace trelm
