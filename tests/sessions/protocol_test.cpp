// Session packets as bytes: the game message's exact header, a round trip of
// every kind, and what the decoder refuses.
#include <gtest/gtest.h>

#include <vector>

#include "commands/session_protocol.hpp"

namespace trelm {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SessionProtocol, AGameMessageIsTheSenderTheReceiverTheTypeByteAndTheText) {
    const GameMessage m{0x01020304, 0, 5, "abc"};
    // Sender and receiver take four bytes each, lowest byte first, so 0x01020304 is written 4, 3,
    // 2, 1. Then one type byte follows, then the text with no length or terminator.
    EXPECT_EQ(encodeGameMessage(m), (Bytes{4, 3, 2, 1, 0, 0, 0, 0, 5, 'a', 'b', 'c'}));
    Bytes packet = encodePacket(SessionPacket{PacketKind::Game, {}, 0, 0, 0, {}, {}, 0, m, {}});
    // A game packet is only the kind byte in front of the message encoding, with no other field of
    // the packet written.
    EXPECT_EQ(packet.front(), static_cast<std::uint8_t>(PacketKind::Game));
    EXPECT_EQ(Bytes(packet.begin() + 1, packet.end()), encodeGameMessage(m));
}

TEST(SessionProtocol, EveryKindDecodesToWhatWasEncoded) {
    auto with = [](PacketKind kind) {
        SessionPacket p;
        p.kind = kind;
        return p;
    };
    // The cases cover an empty name, port 65535, a negative player, a type above 127 and a text
    // holding a zero byte.
    std::vector<SessionPacket> cases;
    cases.push_back(with(PacketKind::Enumerate));
    cases.push_back(with(PacketKind::Refuse));
    cases.push_back(with(PacketKind::SessionInfo));
    cases.back().name = "Marbles";
    cases.push_back(with(PacketKind::Join));
    cases.back().name = "";
    cases.back().port = 65535;
    cases.push_back(with(PacketKind::Welcome));
    cases.back().machine = 3;
    cases.back().host = 1;
    cases.back().machines = {{2, 0x7F000001, 40000}, {7, 0xC0A80001, 1}};
    cases.back().players = {{0x10001, "ann"}, {0x10002, ""}};
    cases.push_back(with(PacketKind::Hello));
    cases.back().machine = 9;
    cases.back().port = 2;
    cases.push_back(with(PacketKind::Roster));
    cases.push_back(with(PacketKind::PlayerCreated));
    cases.back().players = {{0x20001, "bob"}};
    cases.push_back(with(PacketKind::PlayerDeleted));
    cases.back().player = -5;
    cases.push_back(with(PacketKind::Game));
    // The explicit length 3 keeps the zero byte inside the string, so the round trip must carry it
    // rather than stop there.
    cases.back().game = {0x10001, 0x20001, 200, std::string("a\0b", 3)};
    cases.push_back(with(PacketKind::Departed));
    cases.back().departed = {1, 0x7FFF};
    for (const SessionPacket& p : cases) {
        const auto decoded = decodePacket(encodePacket(p));
        // ASSERT ends the test at the first kind that fails to decode, and the streamed kind
        // number tells which.
        ASSERT_TRUE(decoded) << static_cast<int>(p.kind);
        EXPECT_EQ(*decoded, p) << static_cast<int>(p.kind);
    }
}

TEST(SessionProtocol, TruncatedPaddedUnknownAndOversizedPacketsAreRefused) {
    SessionPacket welcome;
    welcome.kind = PacketKind::Welcome;
    welcome.machines = {{2, 1, 2}};
    welcome.players = {{0x10001, "ann"}};
    const Bytes whole = encodePacket(welcome);
    // Every proper prefix of the encoding, the empty one included, must be refused, so each
    // field's absence is detected.
    for (std::size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(decodePacket(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
    // One extra trailing byte is refused too, so decoding must use up exactly all bytes.
    Bytes padded = whole;
    padded.push_back(0);
    EXPECT_FALSE(decodePacket(padded));

    const Bytes refused[] = {
        {},
        {0},
        {99},
        {static_cast<std::uint8_t>(PacketKind::Game), 1, 0, 0, 0, 0, 0, 0, 0},  // shorter than the header
        {static_cast<std::uint8_t>(PacketKind::SessionInfo), 0xFF, 0xFF, 'a'},  // length beyond the bytes
        {static_cast<std::uint8_t>(PacketKind::Roster), 0xFF, 0xFF},           // more players than bytes
        {static_cast<std::uint8_t>(PacketKind::PlayerCreated), 0, 0},          // no player
    };
    for (const Bytes& b : refused) EXPECT_FALSE(decodePacket(b)) << b.size();

    // Lengths are two bytes, lowest first, so 0 then 1 means 256.
    Bytes longName = {static_cast<std::uint8_t>(PacketKind::SessionInfo), 0, 1};  // 256 bytes
    // All 256 name bytes are present, so this refusal comes from the length itself and not from
    // truncation.
    longName.resize(3 + 256, 'x');
    EXPECT_FALSE(decodePacket(longName));
}

TEST(SessionProtocol, DiscoveryAnswersRoundTripAndOnlyTheExactQueryIsOne) {
    // A byte above 0x7F in the name must survive the round trip unchanged.
    const DiscoveryReply reply{"Marbles \xE9", 24560};
    const Bytes whole = encodeDiscoveryReply(reply);
    EXPECT_EQ(decodeDiscoveryReply(whole), reply);
    for (std::size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(decodeDiscoveryReply(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
    Bytes padded = whole;
    padded.push_back(0);
    EXPECT_FALSE(decodeDiscoveryReply(padded));
    // A reply whose port is 0 is refused even though it is well formed.
    EXPECT_FALSE(decodeDiscoveryReply(encodeDiscoveryReply({"x", 0})));  // nowhere to join
    EXPECT_FALSE(decodeDiscoveryReply(encodeDiscoveryQuery()));

    const Bytes query = encodeDiscoveryQuery();
    EXPECT_TRUE(isDiscoveryQuery(query));
    Bytes longer = query;
    longer.push_back(0);
    EXPECT_FALSE(isDiscoveryQuery(longer));
    // Dropping the query's last byte, or adding one, both stop it matching, and a reply's bytes
    // never count as a query.
    EXPECT_FALSE(isDiscoveryQuery(Bytes(query.begin(), query.end() - 1)));
    EXPECT_FALSE(isDiscoveryQuery(whole));
}

}  // namespace
}  // namespace trelm
