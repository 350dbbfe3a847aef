// A byte stream: files, TCP connections and UDP sockets share this interface,
// so the stream commands (and the bank transfers) work on any of them.
//
// Every live stream is in the stream registry under a non-zero handle from the
// one handle sequence: constructing a stream registers it, destroying it
// unregisters it. The registry does not own streams; the library that opened
// a stream (files, sockets) owns it and closes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trelm {

class Stream {
public:
    Stream();
    virtual ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // The bytes actually read, 0 to count.
    virtual std::int32_t read(void* destination, std::int32_t count) = 0;
    // The bytes actually written.
    virtual std::int32_t write(const void* source, std::int32_t count) = 0;
    // The bytes that can be read now without waiting.
    virtual std::int32_t available() = 0;
    // 0 while more data may come; 1 at the end of the data; -1 after an error.
    virtual std::int32_t atEnd() = 0;

    // Whether the stream can still take data, asked of the destination of a
    // copy. For most streams that is "not at its end"; a file being written
    // is at the end of its data all along and still takes more.
    virtual bool acceptsWrites() { return atEnd() == 0; }

    std::int32_t handle() const { return handle_; }

private:
    std::int32_t handle_;
};

// The live stream with this handle, or null.
Stream* findStream(std::int32_t handle);
// The live stream with this handle; raises "Stream does not exist" otherwise.
Stream& streamFor(std::int32_t handle);
std::size_t liveStreamCount();

}  // namespace trelm
