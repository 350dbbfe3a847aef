/*
 * Wraps a POSIX file descriptor, which it owns and closes in the destructor. open maps the mode to
 * open flags and refuses folders. read and write retry when a signal interrupts them. seek and
 * length go straight to lseek and fstat.
 */
#include "platform/binary_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace trelm {

std::unique_ptr<BinaryFile> BinaryFile::open(const std::string& path, Mode mode) {
    // O_CLOEXEC keeps the descriptor out of any program started with exec.
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read: flags |= O_RDONLY; break;
        case Mode::Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case Mode::ReadWrite: flags |= O_RDWR; break;
    }
    // An empty path is refused before any system call.
    if (path.empty()) return nullptr;
    int fd;
    // The 0666 permissions apply only when Write creates the file, and the process umask reduces
    // them.
    do fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    // A folder opens for reading here but is not a file anywhere else.
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<BinaryFile>(new BinaryFile(fd, mode));
}

BinaryFile::~BinaryFile() { ::close(fd_); }

std::int64_t BinaryFile::read(void* destination, std::size_t count) {
    for (;;) {
        ssize_t n = ::read(fd_, destination, count);
        // A short read is returned as it is, and 0 means end of file. Only an interrupted call is
        // retried.
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

std::int64_t BinaryFile::write(const void* source, std::size_t count) {
    const char* p = static_cast<const char*>(source);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // A write that accepts nothing ends the loop, so it cannot spin forever.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A partial write returns the bytes done. -1 comes only when nothing could be written, and a
    // count of 0 returns 0.
    return done == 0 && count > 0 ? -1 : static_cast<std::int64_t>(done);
}

std::int64_t BinaryFile::seek(std::int64_t position) {
    // A negative position is refused without calling lseek, so the file position stays where it
    // was.
    if (position < 0) return -1;
    off_t at = ::lseek(fd_, static_cast<off_t>(position), SEEK_SET);
    return at < 0 ? -1 : static_cast<std::int64_t>(at);
}

std::int64_t BinaryFile::length() const {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

}  // namespace trelm
