/*
 * Replaces a file's contents in one step. ReplacementFile creates a temporary beside the target,
 * copies mode and owner onto it, writes the bytes, then fsyncs, closes and renames it over the
 * target in commit. Its destructor unlinks the temporary unless commit already ran.
 * replaceFileContents first resolves a symbolic link to its target, so the link survives and the
 * file it points to is replaced.
 */
#include "platform/file_replace.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace trelm {

namespace {

// A name of our own in the target's folder, created exclusively so the
// system applies the process's default permissions.
int createTemporary(const std::string& target, std::string& name) {
    // Shared by every call and thread. Together with the process id, it keeps two replacements of
    // one file from picking the same name.
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // With no slash, the folder is empty and the temporary is made in the current folder.
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For example, target "/data/save.dat" in process 42 with counter 0 gives
        // "/data/.save.dat.tmp-42-0".
        name = folder + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is retried with the next counter. Any other error, or 100
        // taken names, gives -1 with errno saying why.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target) : target_(target) {
    // An empty target leaves fd_ at -1, so good() is false, every step is skipped and commit
    // returns false.
    if (!target.empty()) fd_ = createTemporary(target, temporary_);
}

ReplacementFile::~ReplacementFile() {
    // Only an uncommitted file still has a descriptor, because commit sets fd_ to -1 whether it
    // succeeds or not.
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temporary_.c_str());
}

void ReplacementFile::setMode(mode_t mode) {
    // The mask drops the file-type bits of a stat mode and keeps the permission, setuid, setgid
    // and sticky bits. A failed fchmod makes commit fail.
    if (good() && ::fchmod(fd_, mode & 07777) != 0) ok_ = false;
}

// A failed fchown does not clear ok_; the file keeps the writer as owner.
void ReplacementFile::setOwner(uid_t uid, gid_t gid) {
    // Only a privileged process can give the file to another owner;
    // otherwise it stays the writer's, as any new file would.
    if (good() && (uid != ::geteuid() || gid != ::getegid()) && ::fchown(fd_, uid, gid) != 0) errno = 0;
}

void ReplacementFile::write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (good() && size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        // Interrupted writes are retried. Short writes continue from where they stopped.
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, because the loop would otherwise never end.
        if (n <= 0) {
            ok_ = false;
            break;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

bool ReplacementFile::commit() {
    if (fd_ < 0) return false;
    // The data reaches the disk before the name points to it. A failed close also fails the
    // commit, since it can report a lost write.
    bool ok = ok_ && ::fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    // Cleared before the rename so the destructor never closes the descriptor a second time.
    fd_ = -1;
    if (ok && ::rename(temporary_.c_str(), target_.c_str()) == 0) return true;
    ::unlink(temporary_.c_str());
    return false;
}

bool replaceFileContents(const std::string& path, std::string_view bytes) {
    if (path.empty()) return false;
    std::string target = path;
    struct stat st;
    // lstat reports on the link itself, so a symbolic link can be told apart from its target.
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        // realpath resolves every link in the chain to a real path.
        if (!::realpath(path.c_str(), resolved)) return false;  // a dangling link
        target = resolved;
        // The mode and owner that are kept come from the resolved file, not from the link.
        exists = ::stat(target.c_str(), &st) == 0;
    }
    // Folders, devices and other non-regular files are refused. A missing path is allowed and
    // becomes a new file.
    if (exists && !S_ISREG(st.st_mode)) return false;

    ReplacementFile file(target);
    // Only an existing file passes its mode and owner on; a new file keeps the defaults given by
    // open.
    if (exists) {
        file.setMode(st.st_mode);
        file.setOwner(st.st_uid, st.st_gid);
    }
    file.write(bytes.data(), bytes.size());
    return file.commit();
}

}  // namespace trelm
