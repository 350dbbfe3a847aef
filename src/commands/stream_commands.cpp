/*
 * Implements the commands that read and write numbers, strings and lines on any stream looked up
 * by handle, and registers them in link. Numbers pass through readNumber and putNumber as
 * little-endian bytes of width 1, 2 or 4. Strings carry a 4-byte length prefix, and lines end at a
 * line feed. CopyStream moves data between two streams in buffer-sized reads.
 */
#include "commands/stream_commands.hpp"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>

#include "commands/stream.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"

namespace trelm {

namespace {

// Reads up to `width` bytes of a little-endian number; the bytes that do not
// arrive count as 0, so a number cut off by the end of the data keeps its low part.
std::uint32_t readNumber(Stream& stream, std::int32_t width, std::int32_t* got = nullptr) {
    // Zeroed, so a short read leaves the missing high bytes at 0. With width 2 and only 0x34
    // arriving, the result is 0x34.
    unsigned char bytes[4] = {};
    std::int32_t n = stream.read(bytes, width);
    if (got) *got = n;
    // There is no sign extension: ReadShort of the bytes FF FF gives 65535, not -1.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void putNumber(char* out, std::uint32_t value, std::int32_t width) {
    // Takes the low `width` bytes, lowest first. Value 0x01020304 with width 2 writes 04 then 03.
    for (std::int32_t i = 0; i < width; ++i) out[i] = static_cast<char>(value >> (8 * i));
}

void writeNumber(Stream& stream, std::uint32_t value, std::int32_t width) {
    char bytes[4];
    putNumber(bytes, value, width);
    stream.write(bytes, width);
}

// A string's length is trusted no further than the data that really arrives:
// it is read in bounded pieces, so a wrong length costs what the stream holds.
constexpr std::int32_t kStringChunk = 1 << 16;

}  // namespace

extern "C" {

std::int32_t cmd_Eof(std::int32_t stream) { return streamFor(stream).atEnd(); }

std::int32_t cmd_ReadAvail(std::int32_t stream) { return streamFor(stream).available(); }

std::int32_t cmd_ReadByte(std::int32_t stream) {
    return static_cast<std::int32_t>(readNumber(streamFor(stream), 1));
}

std::int32_t cmd_ReadShort(std::int32_t stream) {
    return static_cast<std::int32_t>(readNumber(streamFor(stream), 2));
}

std::int32_t cmd_ReadInt(std::int32_t stream) {
    return static_cast<std::int32_t>(readNumber(streamFor(stream), 4));
}

float cmd_ReadFloat(std::int32_t stream) { return std::bit_cast<float>(readNumber(streamFor(stream), 4)); }

RuntimeString* cmd_ReadString(std::int32_t stream) {
    Stream& s = streamFor(stream);
    std::int32_t got = 0;
    // A prefix above 0x7FFFFFFF turns negative here. That case, and a prefix that never arrived
    // (got 0), gives an empty string.
    const auto length = static_cast<std::int32_t>(readNumber(s, 4, &got));
    std::string text;
    if (got <= 0 || length <= 0) return newString(text);
    while (static_cast<std::int32_t>(text.size()) < length) {
        const std::size_t at = text.size();
        // Reads at most 64 KiB at a time, so memory grows only as data arrives. A length of 100000
        // asks for 65536 bytes, then 34464.
        const std::int32_t want = std::min(kStringChunk, length - static_cast<std::int32_t>(at));
        text.resize(at + static_cast<std::size_t>(want));
        const std::int32_t n = s.read(text.data() + at, want);
        // Shrinks back to the bytes really read; a negative result counts as none.
        text.resize(at + static_cast<std::size_t>(std::max(n, 0)));
        if (n < want) break;  // the data ended: keep what came
    }
    return newString(text);
}

RuntimeString* cmd_ReadLine(std::int32_t stream) {
    Stream& s = streamFor(stream);
    // Bytes gather in a small local piece and move to the line a piece at a
    // time; one line buffer serves every call (commands run on one thread).
    static std::string line;
    line.clear();
    char piece[256];
    std::size_t used = 0;
    char c;
    // Stops at a line feed or at any read that gives no byte, so a last line without a line feed
    // is still returned. The line feed itself is dropped.
    while (s.read(&c, 1) == 1) {
        if (c == '\n') break;
        if (c == '\r') continue;
        piece[used++] = c;
        // A 600-byte line appends 256 bytes, another 256, and the last 88 after the loop.
        if (used == sizeof piece) {
            line.append(piece, used);
            used = 0;
        }
    }
    line.append(piece, used);
    RuntimeString* result = newString(line);
    // The shared buffer keeps its memory for later calls unless a long line grew it past 64 KiB.
    if (line.capacity() > kStringChunk) std::string().swap(line);
    return result;
}

void cmd_WriteByte(std::int32_t stream, std::int32_t byte) {
    writeNumber(streamFor(stream), static_cast<std::uint32_t>(byte), 1);
}

void cmd_WriteShort(std::int32_t stream, std::int32_t value) {
    writeNumber(streamFor(stream), static_cast<std::uint32_t>(value), 2);
}

void cmd_WriteInt(std::int32_t stream, std::int32_t value) {
    writeNumber(streamFor(stream), static_cast<std::uint32_t>(value), 4);
}

void cmd_WriteFloat(std::int32_t stream, float value) {
    writeNumber(streamFor(stream), std::bit_cast<std::uint32_t>(value), 4);
}

// Length and bytes go in one write, so a network stream sends one piece.
void cmd_WriteString(std::int32_t stream, RuntimeString* string) {
    std::string_view bytes = stringView(string);
    std::string record(4 + bytes.size(), '\0');
    // A 5-byte string becomes 9 bytes: 05 00 00 00 followed by the text.
    putNumber(record.data(), static_cast<std::uint32_t>(bytes.size()), 4);
    std::copy(bytes.begin(), bytes.end(), record.begin() + 4);
    // Released once its bytes are in record, before the handle is checked.
    releaseString(string);
    streamFor(stream).write(record.data(), static_cast<std::int32_t>(record.size()));
}

void cmd_WriteLine(std::int32_t stream, RuntimeString* string) {
    std::string line = takeString(string);
    // ReadLine drops the carriage return when the line is read back.
    line += "\r\n";
    streamFor(stream).write(line.data(), static_cast<std::int32_t>(line.size()));
}

void cmd_CopyStream(std::int32_t src_stream, std::int32_t dest_stream, std::int32_t buffer_size) {
    Stream& source = streamFor(src_stream);
    Stream& destination = streamFor(dest_stream);
    // Both handles are checked before the size; a size outside 1 to 1048576 raises an error.
    if (buffer_size < 1 || buffer_size > kMaxCopyBuffer) raiseRuntimeError("Illegal buffer size");
    // atEnd gives -1 after an error, which is also nonzero, so a failed source copies nothing.
    if (source.atEnd()) return;
    std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(buffer_size)]);
    while (destination.acceptsWrites()) {
        const std::int32_t n = source.read(buffer.get(), buffer_size);
        if (n > 0) destination.write(buffer.get(), n);
        // A short read ends the copy. With a buffer of 16384, a read of 1000 writes those 1000
        // bytes and stops, even if the source has more later.
        if (n < buffer_size || source.atEnd()) break;
    }
}

}  // extern "C"

namespace {

void link(Registrar& r) {
    TRELM_COMMAND(r, "%Eof%stream", cmd_Eof);
    TRELM_COMMAND(r, "%ReadAvail%stream", cmd_ReadAvail);
    TRELM_COMMAND(r, "%ReadByte%stream", cmd_ReadByte);
    TRELM_COMMAND(r, "%ReadShort%stream", cmd_ReadShort);
    TRELM_COMMAND(r, "%ReadInt%stream", cmd_ReadInt);
    TRELM_COMMAND(r, "#ReadFloat%stream", cmd_ReadFloat);
    TRELM_COMMAND(r, "$ReadString%stream", cmd_ReadString);
    TRELM_COMMAND(r, "$ReadLine%stream", cmd_ReadLine);
    TRELM_COMMAND(r, "WriteByte%stream%byte", cmd_WriteByte);
    TRELM_COMMAND(r, "WriteShort%stream%short", cmd_WriteShort);
    TRELM_COMMAND(r, "WriteInt%stream%int", cmd_WriteInt);
    TRELM_COMMAND(r, "WriteFloat%stream#float", cmd_WriteFloat);
    TRELM_COMMAND(r, "WriteString%stream$string", cmd_WriteString);
    TRELM_COMMAND(r, "WriteLine%stream$string", cmd_WriteLine);
    TRELM_COMMAND(r, "CopyStream%src_stream%dest_stream%buffer_size=16384", cmd_CopyStream);
}

}  // namespace

const CommandLibrary streamLibrary = {"stream", link, nullptr, nullptr};

}  // namespace trelm
