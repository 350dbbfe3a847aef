// An open binary file of the operating system, unbuffered: the file streams
// of the command layer put their own buffer on top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace trelm {

class BinaryFile {
public:
    enum class Mode {
        Read,       // an existing file
        Write,      // created, or emptied when it exists
        ReadWrite,  // an existing file, from its start
    };

    // Null when the path cannot be opened that way or names a folder.
    static std::unique_ptr<BinaryFile> open(const std::string& path, Mode mode);
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Bytes read (0 at the end of the file), or -1 on an error.
    std::int64_t read(void* destination, std::size_t count);
    // Writes everything unless an error stops it; the bytes written, or -1
    // when not one could be.
    std::int64_t write(const void* source, std::size_t count);
    // Moves to an absolute position; the new position, or -1 (nothing moved).
    std::int64_t seek(std::int64_t position);
    // The file's current length, or -1.
    std::int64_t length() const;

    bool readable() const { return mode_ != Mode::Write; }
    bool writable() const { return mode_ != Mode::Read; }

private:
    BinaryFile(int fd, Mode mode) : fd_(fd), mode_(mode) {}
    int fd_;
    Mode mode_;
};

}  // namespace trelm
