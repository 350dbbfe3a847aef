// A stream over an open binary file, with one buffer that serves reading and
// writing in turn: single-byte reads (ReadLine reads a line byte by byte) cost
// no system call, and small writes are gathered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "commands/stream.hpp"
#include "platform/binary_file.hpp"

namespace trelm {

class FileStream final : public Stream {
public:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    explicit FileStream(std::unique_ptr<BinaryFile> file);
    // Writes what is still buffered, then closes the file.
    ~FileStream() override;

    std::int32_t read(void* destination, std::int32_t count) override;
    std::int32_t write(const void* source, std::int32_t count) override;
    // The bytes in the read buffer; when it is empty, what the file holds past
    // the current position.
    std::int32_t available() override;
    // 1 when nothing is buffered and the file has no byte at the current position.
    std::int32_t atEnd() override;
    // A file opened for writing takes data until a write fails.
    bool acceptsWrites() override;

    // The position in bytes from the file's start.
    std::int64_t position() const { return filePos_ - static_cast<std::int64_t>(end_ - begin_) + pending_; }
    // Moves to an absolute position; the new position (unchanged when pos is negative).
    std::int64_t seek(std::int64_t pos);

private:
    [[gnu::noinline]] std::int32_t readBuffered(char* out, std::int32_t count);
    bool flush();
    // Forgets the unread bytes, moving the file back to the stream's position.
    void dropReadBuffer();
    std::size_t refill();

    std::unique_ptr<BinaryFile> file_;
    std::unique_ptr<char[]> buffer_;
    // While reading: the unread bytes are buffer_[begin_, end_). While
    // writing: buffer_[0, pending_) waits to be written. Never both.
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::int64_t pending_ = 0;
    std::int64_t filePos_ = 0;  // the system's position in the file
    bool writeFailed_ = false;
};

}  // namespace trelm
