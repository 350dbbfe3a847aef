// Replacing a whole file's contents as one step.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace trelm {

// A file that takes a target's place in one step: written under a name of its
// own beside the target, then flushed and renamed over it by commit. Dropped
// (the temporary removed, the target untouched) unless committed.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // False when the temporary could not be made or a step failed.
    bool good() const { return fd_ >= 0 && ok_; }
    void setMode(mode_t mode);
    // Gives the file this owner where the process may (a privileged one).
    void setOwner(uid_t uid, gid_t gid);
    void write(const void* data, std::size_t size);
    // Flushes to the disk and renames over the target; false (and dropped) on failure.
    bool commit();

private:
    std::string target_, temporary_;
    int fd_ = -1;
    bool ok_ = true;
};

// Writes the bytes to a new file beside the target, flushes it to the disk and
// renames it over the target, so readers (and the disk after a crash) see the
// old contents or the new, never a mix. On failure the target is left as it
// was and the temporary is gone. An existing file keeps its permissions and
// owner; a new one gets the process's default permissions. A symbolic link is
// followed: the link stays and its target gets the new contents. `path` has
// been through resolvePath.
bool replaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace trelm
