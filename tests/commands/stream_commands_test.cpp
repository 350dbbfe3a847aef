// The stream commands over file streams: byte formats, lines and strings at
// the edges of the data, truncated numbers, CopyStream and the handle checks.
#include <cstring>
#include <functional>
#include <vector>

#include "commands_test_support.hpp"

namespace trelm {
namespace {

using test::CommandsTest;
using test::errorOf;
using test::fileBytes;
using test::putFile;
using test::rs;
using test::text;

using StreamCommands = CommandsTest;

// Another stream's data, remembering the size of every read asked of it.
class CountingStream final : public Stream {
public:
    // The inner stream is held by reference, so it must outlive the wrapper.
    explicit CountingStream(Stream& inner) : inner_(inner) {}
    std::int32_t read(void* destination, std::int32_t count) override {
        const std::int32_t n = inner_.read(destination, count);
        // This records the count the inner stream actually returned, not the count passed in; the
        // CopyStream cases compare these counts.
        reads.push_back(n);
        return n;
    }
    // Writes and the end checks pass straight through and are not recorded.
    std::int32_t write(const void* source, std::int32_t count) override { return inner_.write(source, count); }
    std::int32_t available() override { return inner_.available(); }
    std::int32_t atEnd() override { return inner_.atEnd(); }

    std::vector<std::int32_t> reads;

private:
    Stream& inner_;
};

// Each int is narrowed to one byte, so 0xFE becomes byte 254. Numbers are given lowest byte first.
std::string le(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

TEST_F(StreamCommands, WritesAndReadsEveryFormatLittleEndian) {
    std::int32_t f = open(cmd_WriteFile, "formats.bin");
    ASSERT_NE(f, 0);
    cmd_WriteByte(f, 300);  // low 8 bits
    cmd_WriteShort(f, -2);
    cmd_WriteInt(f, 0x01020304);
    cmd_WriteFloat(f, 1.5f);
    cmd_WriteString(f, rs("hi"));
    cmd_WriteLine(f, rs("abc"));
    cmd_WriteString(f, rs(""));
    cmd_CloseFile(f);

    // 300 & 0xFF = 44. -2 as a short is FE FF. 1.5f is 0x3FC00000, written as 00 00 C0 3F. A
    // string is a 4-byte length followed by its bytes with no terminator. A line is its bytes
    // followed by CR LF, and an empty string is four zero bytes.
    EXPECT_EQ(fileBytes(dir / "formats.bin"), le({44, 0xFE, 0xFF, 4, 3, 2, 1, 0, 0, 0xC0, 0x3F, 2, 0, 0, 0, 'h', 'i',
                                                  'a', 'b', 'c', 13, 10, 0, 0, 0, 0}));

    f = open(cmd_ReadFile, "formats.bin");
    EXPECT_EQ(cmd_ReadByte(f), 44);
    // The two bytes come back unsigned, so the -2 written earlier reads as 65534.
    EXPECT_EQ(cmd_ReadShort(f), 65534);
    EXPECT_EQ(cmd_ReadInt(f), 0x01020304);
    EXPECT_EQ(cmd_ReadFloat(f), 1.5f);
    EXPECT_EQ(text(cmd_ReadString(f)), "hi");
    EXPECT_EQ(text(cmd_ReadLine(f)), "abc");
    // The empty string's four length bytes are still unread.
    EXPECT_EQ(cmd_Eof(f), 0);
    EXPECT_EQ(text(cmd_ReadString(f)), "");
    EXPECT_EQ(cmd_Eof(f), 1);
}

TEST_F(StreamCommands, NarrowReadsOfAnIntAreUnsigned) {
    putFile(dir / "minus2", le({0xFE, 0xFF, 0xFF, 0xFF}));
    std::int32_t f = open(cmd_ReadFile, "minus2");
    EXPECT_EQ(cmd_ReadShort(f), 65534);
    // Each read moves the position, so each narrower read first seeks back to the start.
    cmd_SeekFile(f, 0);
    EXPECT_EQ(cmd_ReadByte(f), 254);
    cmd_SeekFile(f, 0);
    EXPECT_EQ(cmd_ReadInt(f), -2);
}

TEST_F(StreamCommands, ReadLineSplitsAtLineFeedsAndDropsCarriageReturns) {
    struct Case {
        const char* content;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"abc\r\n", {"abc"}},
        {"a\nb", {"a", "b"}},  // a last line without line feed
        {"\r\n\r\n", {"", ""}},
        {"x\ry\r\n", {"xy"}},  // carriage returns are dropped wherever they are
        {"one\n\ntwo\r\n", {"one", "", "two"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        putFile(dir / "lines.txt", c.content);
        std::int32_t f = open(cmd_ReadFile, "lines.txt");
        std::vector<std::string> lines;
        while (!cmd_Eof(f)) lines.push_back(text(cmd_ReadLine(f)));
        EXPECT_EQ(lines, c.lines) << c.content;
        // At the end, ReadLine keeps returning "" rather than raising an error.
        EXPECT_EQ(text(cmd_ReadLine(f)), "") << c.content;  // at the end, again and again
        EXPECT_EQ(text(cmd_ReadLine(f)), "") << c.content;
        cmd_CloseFile(f);
    }
}

TEST_F(StreamCommands, ReadLineKeepsEveryByteValue) {
    std::string all;
    // This keeps 254 byte values, including NUL and 0xFF; only LF and CR are left out.
    for (int b = 0; b < 256; ++b)
        if (b != 10 && b != 13) all += static_cast<char>(b);
    std::string longLine(200000, 'q');  // longer than the file buffer
    putFile(dir / "bytes.txt", all + "\n" + longLine + "\n");
    std::int32_t f = open(cmd_ReadFile, "bytes.txt");
    EXPECT_EQ(text(cmd_ReadLine(f)), all);
    EXPECT_EQ(text(cmd_ReadLine(f)), longLine);
    EXPECT_EQ(cmd_Eof(f), 1);
}

// A string's length decides how much is read, but never more than the data holds.
TEST_F(StreamCommands, ReadStringAtTheEdgesOfTheData) {
    const std::string big(150000, 'z');  // spans several pieces of the bounded read
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
    };
    // 0xFFFFFFFB is -5 and gives "". 0x7FFFFFFF reads only the three bytes present. A length cut
    // to two bytes gives "". The large case's length F0 49 02 00 is 0x249F0 = 150000.
    const Case cases[] = {
        {"exact", le({3, 0, 0, 0}) + "abcdef", "abc"},
        {"zero length", le({0, 0, 0, 0}) + "abc", ""},
        {"negative length", le({0xFB, 0xFF, 0xFF, 0xFF}) + "abc", ""},
        {"huge length, little data", le({0xFF, 0xFF, 0xFF, 0x7F}) + "abc", "abc"},
        {"length beyond the data", le({10, 0, 0, 0}) + "abcd", "abcd"},
        {"no data after the length", le({5, 0, 0, 0}), ""},
        {"cut-off length", le({3, 0}), ""},
        {"empty file", "", ""},
        {"large", le({0xF0, 0x49, 0x02, 0}) + big, big},
    };
    for (const Case& c : cases) {
        putFile(dir / "string.bin", c.content);
        std::int32_t f = open(cmd_ReadFile, "string.bin");
        EXPECT_EQ(text(cmd_ReadString(f)), c.expected) << c.name;
        cmd_CloseFile(f);
    }
}

TEST_F(StreamCommands, ATruncatedNumberKeepsItsLowBytesAndEndsTheData) {
    putFile(dir / "short.bin", le({0x34, 0x12}));
    std::int32_t f = open(cmd_ReadFile, "short.bin");
    // The two bytes present become the low bytes, 0x34 + 0x12 * 256 = 0x1234, and the missing high
    // bytes count as zero.
    EXPECT_EQ(cmd_ReadInt(f), 0x1234);
    EXPECT_EQ(cmd_Eof(f), 1);
    // Once the data is exhausted, each number read returns 0 and a string read returns "".
    EXPECT_EQ(cmd_ReadInt(f), 0);
    EXPECT_EQ(cmd_ReadShort(f), 0);
    EXPECT_EQ(cmd_ReadByte(f), 0);
    EXPECT_EQ(cmd_ReadFloat(f), 0.0f);
    EXPECT_EQ(text(cmd_ReadString(f)), "");
}

TEST_F(StreamCommands, EofAndReadAvailOfFiles) {
    putFile(dir / "empty", "");
    putFile(dir / "one", "x");
    std::int32_t empty = open(cmd_ReadFile, "empty");
    std::int32_t one = open(cmd_ReadFile, "one");
    EXPECT_EQ(cmd_Eof(empty), 1);
    // ReadAvail is the count of bytes left, so it goes from 1 to 0 as "x" is read.
    EXPECT_EQ(cmd_ReadAvail(empty), 0);
    EXPECT_EQ(cmd_Eof(one), 0);
    EXPECT_EQ(cmd_ReadAvail(one), 1);
    EXPECT_EQ(cmd_ReadByte(one), 'x');
    EXPECT_EQ(cmd_Eof(one), 1);
    EXPECT_EQ(cmd_ReadAvail(one), 0);
}

TEST_F(StreamCommands, CopyStreamReadsInBufferSizedPieces) {
    struct Case {
        std::int32_t fileSize;
        std::int32_t bufferSize;
        std::vector<std::int32_t> reads;
    };
    // 40000 = 2 * 16384 + 7232. No case lists a read that returned zero, so the copy makes no
    // further read once the source has ended, not even after an exact full buffer. The last case
    // needs kMaxCopyBuffer of at least 200000 to fit in one read.
    const Case cases[] = {
        {40000, 16384, {16384, 16384, 7232}},
        {32768, 16384, {16384, 16384}},  // the source ends exactly with a full buffer
        {5, 1, {1, 1, 1, 1, 1}},
        {0, 16384, {}},
        {200000, kMaxCopyBuffer, {200000}},
    };
    for (const Case& c : cases) {
        std::string content(static_cast<std::size_t>(c.fileSize), '\0');
        // Mixing i * 7 with i / 251 makes the bytes vary from piece to piece, so a piece that is
        // repeated or misplaced changes the copy.
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
        putFile(dir / "source", content);
        std::int32_t from = open(cmd_ReadFile, "source");
        std::int32_t to = open(cmd_WriteFile, "copy");
        CountingStream counting(fileFor(from));
        // CopyStream goes through the wrapper's handle so each read is recorded, while from stays
        // open to be closed afterward.
        cmd_CopyStream(counting.handle(), to, c.bufferSize);
        // The destination is closed before its bytes are compared.
        cmd_CloseFile(to);
        cmd_CloseFile(from);
        EXPECT_EQ(counting.reads, c.reads) << c.fileSize;
        EXPECT_EQ(fileBytes(dir / "copy"), content) << c.fileSize;
    }
}

TEST_F(StreamCommands, CopyStreamAppendsAtTheDestinationsPosition) {
    putFile(dir / "head", "head-");
    putFile(dir / "tail", "tail");
    std::int32_t to = open(cmd_OpenFile, "head");
    // Position 5 is the length of "head-", so the copy lands at the end of the file.
    cmd_SeekFile(to, 5);
    ASSERT_EQ(cmd_Eof(to), 1);  // at its end, and still a destination
    std::int32_t from = open(cmd_ReadFile, "tail");
    cmd_CopyStream(from, to, 16384);
    cmd_CloseFile(to);
    EXPECT_EQ(fileBytes(dir / "head"), "head-tail");
}

TEST_F(StreamCommands, BadHandlesAndBufferSizesAreRuntimeErrors) {
    putFile(dir / "data", "data");
    const std::int32_t f = open(cmd_ReadFile, "data");
    const std::int32_t gone = open(cmd_ReadFile, "data");
    cmd_CloseFile(gone);
    // gone is a closed stream handle and bank is a live handle of another kind, so all four
    // handles must fail the same way.
    const std::int32_t bank = cmd_CreateBank(4);  // a live handle of another kind
    for (std::int32_t bad : {0, -1, gone, bank}) {
        const std::function<void()> calls[] = {
            [&] { cmd_Eof(bad); },
            [&] { cmd_ReadAvail(bad); },
            [&] { cmd_ReadByte(bad); },
            [&] { cmd_ReadShort(bad); },
            [&] { cmd_ReadInt(bad); },
            [&] { cmd_ReadFloat(bad); },
            [&] { releaseString(cmd_ReadString(bad)); },
            [&] { releaseString(cmd_ReadLine(bad)); },
            [&] { cmd_WriteByte(bad, 1); },
            [&] { cmd_WriteShort(bad, 1); },
            [&] { cmd_WriteInt(bad, 1); },
            [&] { cmd_WriteFloat(bad, 1); },
            [&] { cmd_WriteString(bad, rs("released all the same")); },
            [&] { cmd_WriteLine(bad, rs("released all the same")); },
            [&] { cmd_CopyStream(bad, f, 16384); },
            [&] { cmd_CopyStream(f, bad, 16384); },
        };
        for (std::size_t i = 0; i < std::size(calls); ++i)
            EXPECT_EQ(errorOf(calls[i]), "Stream does not exist") << "handle " << bad << ", call " << i;
    }
    // Zero, negative, INT_MIN and one over the maximum are each rejected, even with a valid stream
    // as both source and destination.
    for (std::int32_t size : {0, -1, kMaxCopyBuffer + 1, -2147483647 - 1})
        EXPECT_EQ(errorOf([&] { cmd_CopyStream(f, f, size); }), "Illegal buffer size") << size;
    // errorOf gives "" when the call raises no error, so exactly kMaxCopyBuffer is accepted.
    EXPECT_EQ(errorOf([&] { cmd_CopyStream(f, f, kMaxCopyBuffer); }), "");
}

}  // namespace
}  // namespace trelm
