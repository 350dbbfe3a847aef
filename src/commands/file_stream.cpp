/*
 * Buffers reads and writes to a BinaryFile through one fixed buffer that holds either read-ahead
 * bytes [begin_, end_) or pending_ unwritten bytes, never both. Reading flushes pending writes
 * first, and writing drops read-ahead after seeking the file back to the logical position.
 * filePos_ follows the underlying file's position after each read, write and seek, which lets seek
 * reuse buffered bytes without a system call. A write that falls short sets writeFailed_, which
 * acceptsWrites then reports.
 */
#include "commands/file_stream.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace trelm {

FileStream::FileStream(std::unique_ptr<BinaryFile> file)
    : file_(std::move(file)), buffer_(new char[kBufferSize]) {}

// Destroying a stream writes out its pending bytes.
FileStream::~FileStream() { flush(); }

std::int32_t FileStream::read(void* destination, std::int32_t count) {
    // ReadLine's case, kept apart so that it costs no more than the copy.
    if (count == 1 && begin_ < end_) {
        *static_cast<char*>(destination) = buffer_[begin_++];
        return 1;
    }
    return readBuffered(static_cast<char*>(destination), count);
}

std::int32_t FileStream::readBuffered(char* out, std::int32_t count) {
    if (count <= 0 || !file_->readable()) return 0;
    // Flushing first keeps pending writes ahead of the bytes about to be read.
    flush();
    const auto want = static_cast<std::size_t>(count);
    std::size_t done = 0;
    while (done < want) {
        if (begin_ < end_) {
            const std::size_t n = std::min(end_ - begin_, want - done);
            std::memcpy(out + done, buffer_.get() + begin_, n);
            begin_ += n;
            done += n;
        } else if (want - done >= kBufferSize) {
            // Large reads go straight to the destination; the buffer then no
            // longer holds the bytes before the file's position.
            begin_ = end_ = 0;
            const std::int64_t n = file_->read(out + done, want - done);
            // End of file or an error stops the loop, and done is what was copied so far.
            if (n <= 0) break;
            filePos_ += n;
            done += static_cast<std::size_t>(n);
        } else if (refill() == 0) {
            break;
        }
    }
    return static_cast<std::int32_t>(done);
}

std::int32_t FileStream::write(const void* source, std::int32_t count) {
    if (count <= 0 || !file_->writable()) return 0;
    dropReadBuffer();
    const auto n = static_cast<std::size_t>(count);
    // Pending bytes go out first whenever the new ones would overflow the buffer, so bytes reach
    // the file in order.
    if (static_cast<std::size_t>(pending_) + n > kBufferSize) flush();
    // A write of at least a buffer's size bypasses the buffer and returns the count actually
    // written, 0 on error.
    if (n >= kBufferSize) {
        const std::int64_t written = file_->write(source, n);
        if (written > 0) filePos_ += written;
        if (written < static_cast<std::int64_t>(n)) writeFailed_ = true;
        return static_cast<std::int32_t>(std::max<std::int64_t>(written, 0));
    }
    std::memcpy(buffer_.get() + pending_, source, n);
    pending_ += static_cast<std::int64_t>(n);
    // A buffered write reports full success; a failure shows up later through flush and
    // writeFailed_.
    return count;
}

std::int32_t FileStream::available() {
    if (begin_ < end_) return static_cast<std::int32_t>(end_ - begin_);
    if (!file_->readable()) return 0;
    const std::int64_t left = file_->length() - position();
    // Clamped so that a negative or very large remainder fits the int32 result.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t FileStream::atEnd() {
    if (begin_ < end_) return 0;
    flush();
    // A readable file is at its end only when a refill gets no bytes; a refill that succeeds
    // leaves them buffered for the next read.
    if (file_->readable()) return refill() == 0 ? 1 : 0;
    return position() >= file_->length() ? 1 : 0;
}

bool FileStream::acceptsWrites() { return file_->writable() && !writeFailed_; }

std::int64_t FileStream::seek(std::int64_t pos) {
    const std::int64_t here = position();
    if (pos < 0) return here;
    // Within what was read last: no system call.
    if (pending_ == 0 && end_ > 0) {
        // The read buffer covers file positions [filePos_ - end_, filePos_]; with end_ 100 and
        // filePos_ 600 it covers 500 to 600, so seeking to 550 sets begin_ to 50.
        const std::int64_t bufferStart = filePos_ - static_cast<std::int64_t>(end_);
        if (pos >= bufferStart && pos <= filePos_) {
            begin_ = static_cast<std::size_t>(pos - bufferStart);
            return pos;
        }
    }
    flush();
    begin_ = end_ = 0;
    const std::int64_t at = file_->seek(pos);
    // A failed seek leaves filePos_ where it was.
    if (at >= 0) filePos_ = at;
    return position();
}

bool FileStream::flush() {
    if (pending_ == 0) return true;
    const std::int64_t written = file_->write(buffer_.get(), static_cast<std::size_t>(pending_));
    if (written > 0) filePos_ += written;
    // The buffer is emptied either way, so bytes a short write missed are dropped.
    const bool ok = written == pending_;
    if (!ok) writeFailed_ = true;
    pending_ = 0;
    return ok;
}

void FileStream::dropReadBuffer() {
    if (begin_ < end_) {
        // Read-ahead left the file past the logical position, so the file is moved back to it
        // before writing.
        const std::int64_t at = file_->seek(position());
        if (at >= 0) filePos_ = at;
    }
    begin_ = end_ = 0;
}

std::size_t FileStream::refill() {
    // Emptied first, so a failed read leaves no stale bytes behind.
    begin_ = end_ = 0;
    const std::int64_t n = file_->read(buffer_.get(), kBufferSize);
    if (n <= 0) return 0;
    end_ = static_cast<std::size_t>(n);
    filePos_ += n;
    return end_;
}

}  // namespace trelm
