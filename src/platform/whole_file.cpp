/*
 * Reads a regular file in one pass into a string and refuses anything over the limit. The size is
 * checked both from stat and while reading, and open failures map to Missing or Unreadable.
 * readWholeFile opens and checks the file, and readAll loops over read, growing the buffer when
 * the file proves longer than stat said.
 */
#include "platform/whole_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trelm {

namespace {

bool readAll(int fd, std::uint64_t expected, std::uint64_t limit, std::string& bytes) {
    bytes.resize(static_cast<std::size_t>(expected) + 1);  // one more sees a file that grew
    std::size_t at = 0;
    for (;;) {
        // A full buffer means the file is at least that long. Reading stops if that already
        // exceeds the limit; otherwise the buffer doubles.
        if (at == bytes.size()) {
            if (bytes.size() > limit) return false;
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
        // An interrupted read is simply retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        at += static_cast<std::size_t>(n);
    }
    if (at > limit) return false;
    bytes.resize(at);
    return true;
}

}  // namespace

WholeFile readWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes, struct stat* info) {
    bytes.clear();
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; the S_ISREG check below
    // then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? WholeFile::Missing : WholeFile::Unreadable;
    struct stat st;
    // The size is checked before any buffer is allocated, so an oversized file costs no memory.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= limit &&
                    readAll(fd, static_cast<std::uint64_t>(st.st_size), limit, bytes);
    ::close(fd);
    if (!ok) {
        bytes.clear();
        return WholeFile::Unreadable;
    }
    if (info) *info = st;
    return WholeFile::Read;
}

}  // namespace trelm
