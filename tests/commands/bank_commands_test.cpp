// Banks: sizes and growth, little-endian values, the order of the handle and
// range checks (negative offsets included), overlapping copies and the
// transfers to and from streams.
#include <functional>

#include "commands_test_support.hpp"

namespace trelm {
namespace {

using test::CommandsTest;
using test::errorOf;
using test::fileBytes;
using test::putFile;

using BankCommands = CommandsTest;

// These are the exact runtime error texts the bank commands raise, compared with what errorOf
// captures.
constexpr const char* kNoBank = "kxBank does not exist";
constexpr const char* kOutOfRange = "Offset out of range";

TEST_F(BankCommands, CreationZeroesTheSizeAndRoundsTheCapacity) {
    const std::int32_t b = cmd_CreateBank(10);
    EXPECT_EQ(cmd_BankSize(b), 10);
    // Capacity is rounded up to a multiple of 16, so a 10-byte bank reserves 16.
    EXPECT_EQ(findBank(b)->capacity(), 16u);
    for (std::int32_t i = 0; i < 10; ++i) EXPECT_EQ(cmd_PeekByte(b, i), 0);

    EXPECT_EQ(cmd_BankSize(cmd_CreateBank(0)), 0);
    EXPECT_EQ(cmd_BankSize(cmd_CreateBank(-5)), 0);  // a negative size counts as 0
}

TEST_F(BankCommands, ResizeGrowsByHalfTheCapacityAndZeroesNewBytes) {
    struct Case {
        std::int32_t from, to;
        std::size_t capacity;
    };
    // When the new size exceeds the capacity, the new capacity is the larger of 1.5 times the old
    // one and the new size, rounded up to a multiple of 16. Capacity never shrinks. Each case
    // starts from a fresh bank whose capacity is its size rounded the same way.
    const Case cases[] = {
        {10, 16, 16},    // stays in place
        {16, 17, 32},    // 16 * 3 / 2 = 24, rounded up to 32
        {100, 113, 176}, // 112 * 3 / 2 = 168 -> 176
        {16, 100, 112},  // half as much again is too little: the new size, rounded
        {0, 5, 16},
        {40, 3, 48},     // shrinking keeps the memory
        {7, -1, 16},     // a negative size counts as 0
    };
    for (const Case& c : cases) {
        const std::int32_t b = cmd_CreateBank(c.from);
        // Writes i + 1 so that kept bytes are nonzero and can be told apart from zeroed growth.
        // The largest from, 100, still fits in a byte.
        for (std::int32_t i = 0; i < c.from; ++i) cmd_PokeByte(b, i, i + 1);
        cmd_ResizeBank(b, c.to);
        const std::int32_t size = std::max(c.to, 0);
        EXPECT_EQ(cmd_BankSize(b), size) << c.from << " -> " << c.to;
        EXPECT_EQ(findBank(b)->capacity(), c.capacity) << c.from << " -> " << c.to;
        for (std::int32_t i = 0; i < size; ++i)
            EXPECT_EQ(cmd_PeekByte(b, i), i < c.from ? i + 1 : 0) << c.from << " -> " << c.to << " @" << i;
        cmd_FreeBank(b);
    }

    // Bytes given up by shrinking read 0 when the bank grows over them again.
    const std::int32_t b = cmd_CreateBank(16);
    // Fills bytes 8 to 11 with 0xFF. After shrinking to 4 and growing back to 16 inside the same
    // capacity, they must read 0 rather than their old value.
    cmd_PokeInt(b, 8, -1);
    cmd_ResizeBank(b, 4);
    cmd_ResizeBank(b, 16);
    EXPECT_EQ(cmd_PeekInt(b, 8), 0);
}

TEST_F(BankCommands, ValuesAreLittleEndian) {
    const std::int32_t b = cmd_CreateBank(16);
    // Storing -1 writes FF FF FF FF, so the low short reads 65535 and the top byte reads 255, both
    // unsigned.
    cmd_PokeInt(b, 0, -1);
    EXPECT_EQ(cmd_PeekShort(b, 0), 65535);
    EXPECT_EQ(cmd_PeekByte(b, 3), 255);
    cmd_PokeFloat(b, 4, 1.5f);
    // 1069547520 is 0x3FC00000, the IEEE 754 single-precision bit pattern of 1.5f, read back as an
    // int.
    EXPECT_EQ(cmd_PeekInt(b, 4), 1069547520);
    EXPECT_EQ(cmd_PeekFloat(b, 4), 1.5f);
    cmd_PokeInt(b, 8, 0x01020304);
    // In little-endian order, byte 8 holds the lowest byte 0x04, and bytes 9 and 10 hold 0x03 and
    // 0x02, which read together as the short 0x0203.
    EXPECT_EQ(cmd_PeekByte(b, 8), 4);
    EXPECT_EQ(cmd_PeekShort(b, 9), 0x0203);
    cmd_PokeShort(b, 12, 70000);  // low 16 bits
    EXPECT_EQ(cmd_PeekShort(b, 12), 70000 & 0xFFFF);
    cmd_PokeByte(b, 14, -1);
    EXPECT_EQ(cmd_PeekByte(b, 14), 255);
    // Bytes 12 to 15 are 0x70 and 0x11 (70000 is 0x11170, cut to 0x1170), then 0xFF, then the
    // untouched 0. Read little-endian, that is 0x00FF1170.
    EXPECT_EQ(cmd_PeekInt(b, 12), static_cast<std::int32_t>(0x00FF1170));
}

TEST_F(BankCommands, EveryAccessStaysInsideTheBank) {
    const std::int32_t b = cmd_CreateBank(10);
    struct Access {
        const char* name;
        std::int32_t width;
        std::function<void(std::int32_t)> call;
    };
    const Access accesses[] = {
        {"PeekByte", 1, [&](std::int32_t o) { cmd_PeekByte(b, o); }},
        {"PokeByte", 1, [&](std::int32_t o) { cmd_PokeByte(b, o, 1); }},
        {"PeekShort", 2, [&](std::int32_t o) { cmd_PeekShort(b, o); }},
        {"PokeShort", 2, [&](std::int32_t o) { cmd_PokeShort(b, o, 1); }},
        {"PeekInt", 4, [&](std::int32_t o) { cmd_PeekInt(b, o); }},
        {"PokeInt", 4, [&](std::int32_t o) { cmd_PokeInt(b, o, 1); }},
        {"PeekFloat", 4, [&](std::int32_t o) { cmd_PeekFloat(b, o); }},
        {"PokeFloat", 4, [&](std::int32_t o) { cmd_PokeFloat(b, o, 1); }},
    };
    for (const Access& a : accesses) {
        // In a 10-byte bank the last legal offset is 10 - width, for example 6 for a 4-byte value.
        EXPECT_EQ(errorOf([&] { a.call(10 - a.width); }), "") << a.name;
        EXPECT_EQ(errorOf([&] { a.call(0); }), "") << a.name;
        // The bad offsets are one past the last legal one, the size itself, negatives, and INT_MIN
        // and INT_MAX. At INT_MAX, offset plus width does not fit in 32 bits.
        for (std::int32_t bad : {10 - a.width + 1, 10, -1, -2147483647 - 1, 2147483647})
            EXPECT_EQ(errorOf([&] { a.call(bad); }), kOutOfRange) << a.name << " at " << bad;
    }
}

TEST_F(BankCommands, UnknownBanksAreRuntimeErrorsButFreeBankIgnoresThem) {
    const std::int32_t freed = cmd_CreateBank(4);
    cmd_PokeByte(freed, 0, 1);  // the last bank used right before it goes
    cmd_FreeBank(freed);
    // Freeing twice, freeing 0 and freeing a handle never issued raise nothing.
    cmd_FreeBank(freed);
    cmd_FreeBank(0);
    cmd_FreeBank(99999);
    const std::int32_t live = cmd_CreateBank(4);
    putFile(dir / "data", "data");
    const std::int32_t file = open(cmd_ReadFile, "data");  // a live handle of another kind
    // Every bank command, on either side of a copy or a stream transfer, must reject a freed
    // handle, 0, a negative handle and a live file handle with the same error.
    for (std::int32_t bad : {freed, 0, -3, file}) {
        const std::function<void()> calls[] = {
            [&] { cmd_BankSize(bad); },
            [&] { cmd_ResizeBank(bad, 8); },
            [&] { cmd_PeekByte(bad, 0); },
            [&] { cmd_PeekShort(bad, 0); },
            [&] { cmd_PeekInt(bad, 0); },
            [&] { cmd_PeekFloat(bad, 0); },
            [&] { cmd_PokeByte(bad, 0, 0); },
            [&] { cmd_PokeShort(bad, 0, 0); },
            [&] { cmd_PokeInt(bad, 0, 0); },
            [&] { cmd_PokeFloat(bad, 0, 0); },
            [&] { cmd_CopyBank(bad, 0, live, 0, 1); },
            [&] { cmd_CopyBank(live, 0, bad, 0, 1); },
            [&] { cmd_ReadBytes(bad, file, 0, 1); },
            [&] { cmd_WriteBytes(bad, file, 0, 1); },
        };
        for (std::size_t i = 0; i < std::size(calls); ++i)
            EXPECT_EQ(errorOf(calls[i]), kNoBank) << "handle " << bad << ", call " << i;
    }
    // findBank returns null for 0 without an error, but raises kNoBank for a handle that once was
    // a bank.
    EXPECT_EQ(findBank(0), nullptr);
    EXPECT_EQ(errorOf([&] { findBank(freed); }), kNoBank);
    kxBank* bank = findBank(live);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->size(), 4);
    EXPECT_NE(bank->data(), nullptr);
}

TEST_F(BankCommands, CopyBankChecksInOrderAndHandlesOverlap) {
    const std::int32_t a = cmd_CreateBank(20);
    const std::int32_t other = cmd_CreateBank(20);
    // Source bank, source range, destination bank, destination range.
    EXPECT_EQ(errorOf([&] { cmd_CopyBank(0, 99, 0, 0, 1); }), kNoBank);
    // 15 + 10 passes the size of 20, and this range error wins over the missing destination bank.
    EXPECT_EQ(errorOf([&] { cmd_CopyBank(a, 15, 0, 0, 10); }), kOutOfRange);
    EXPECT_EQ(errorOf([&] { cmd_CopyBank(a, 0, 0, 15, 10); }), kNoBank);
    EXPECT_EQ(errorOf([&] { cmd_CopyBank(a, 0, other, 15, 10); }), kOutOfRange);
    EXPECT_EQ(errorOf([&] { cmd_CopyBank(a, -1, other, 0, 1); }), kOutOfRange);
    EXPECT_EQ(errorOf([&] { cmd_CopyBank(a, 0, other, -1, 1); }), kOutOfRange);
    EXPECT_EQ(errorOf([&] { cmd_CopyBank(a, 0, other, 0, -1); }), kOutOfRange);
    // A zero count at offset 20, the bank's size, is in range for both banks.
    EXPECT_EQ(errorOf([&] { cmd_CopyBank(a, 20, other, 20, 0); }), "");  // nothing, at the very end

    struct Case {
        std::int32_t from, to, count;
    };
    // The cases are a forward overlap, a backward overlap, and a copy onto itself up to the end (3
    // + 17 = 20). Each destination byte i must hold the old source byte i - to + from, as if
    // copied through a temporary.
    for (Case c : {Case{0, 5, 10}, Case{5, 0, 10}, Case{3, 3, 17}}) {
        for (std::int32_t i = 0; i < 20; ++i) cmd_PokeByte(a, i, i);
        cmd_CopyBank(a, c.from, a, c.to, c.count);
        for (std::int32_t i = 0; i < 20; ++i) {
            const bool copied = i >= c.to && i < c.to + c.count;
            EXPECT_EQ(cmd_PeekByte(a, i), copied ? i - c.to + c.from : i) << c.from << "->" << c.to << " @" << i;
        }
    }
    // The last case left a as 0..19, so a[9], which holds 9, lands in other[19].
    cmd_CopyBank(a, 0, other, 10, 10);
    EXPECT_EQ(cmd_PeekByte(other, 19), 9);
}

TEST_F(BankCommands, BytesToAndFromStreams) {
    const std::int32_t b = cmd_CreateBank(8);
    for (std::int32_t i = 0; i < 8; ++i) cmd_PokeByte(b, i, 'a' + i);
    std::int32_t out = open(cmd_WriteFile, "bytes");
    // Writes bank bytes 2 to 6, 'c' to 'g', and returns the count written.
    EXPECT_EQ(cmd_WriteBytes(b, out, 2, 5), 5);
    // A zero count at the end offset is in range and writes nothing.
    EXPECT_EQ(cmd_WriteBytes(b, out, 8, 0), 0);
    cmd_CloseFile(out);
    EXPECT_EQ(fileBytes(dir / "bytes"), "cdefg");

    std::int32_t in = open(cmd_ReadFile, "bytes");
    const std::int32_t c = cmd_CreateBank(8);
    // Asks for 7 bytes at offset 1, but the file holds only 5. Bytes 1 to 5 are filled, and bytes
    // 0 and 6 keep their zeros.
    EXPECT_EQ(cmd_ReadBytes(c, in, 1, 7), 5);  // what the file holds
    EXPECT_EQ(cmd_PeekByte(c, 0), 0);
    EXPECT_EQ(cmd_PeekByte(c, 1), 'c');
    EXPECT_EQ(cmd_PeekByte(c, 5), 'g');
    EXPECT_EQ(cmd_PeekByte(c, 6), 0);
    // At the end of the stream nothing more arrives, and 0 is returned.
    EXPECT_EQ(cmd_ReadBytes(c, in, 0, 8), 0);

    // The range is checked before the stream.
    EXPECT_EQ(errorOf([&] { cmd_ReadBytes(c, 0, 1, 8); }), kOutOfRange);
    EXPECT_EQ(errorOf([&] { cmd_WriteBytes(c, 0, -1, 2); }), kOutOfRange);
    EXPECT_EQ(errorOf([&] { cmd_WriteBytes(c, in, 0, -1); }), kOutOfRange);
    EXPECT_EQ(errorOf([&] { cmd_ReadBytes(c, 0, 0, 8); }), "Stream does not exist");
    // A live bank handle is not accepted as a stream.
    EXPECT_EQ(errorOf([&] { cmd_WriteBytes(c, b, 0, 8); }), "Stream does not exist");
}

TEST_F(BankCommands, DestructionFreesEveryBank) {
    cmd_CreateBank(100);
    // A zero-size bank still counts as live and must be freed by destroy.
    cmd_CreateBank(0);
    EXPECT_EQ(liveBankCount(), 2u);
    bankLibrary.destroy();
    EXPECT_EQ(liveBankCount(), 0u);
}

}  // namespace
}  // namespace trelm
