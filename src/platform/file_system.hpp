// The operating system's folders and files as the file-system commands see
// them: folder listings and the operations on whole files and folders. Every
// path given here has already been through resolvePath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/handles.hpp"

namespace trelm {

// The entries of one folder, "." and ".." first, then the names ignoring
// letter case (ties in byte order), so a listing reads the same on every
// machine. The entries are taken when the listing starts.
class DirListing {
public:
    // Null when the folder cannot be listed.
    static std::unique_ptr<DirListing> open(const std::string& folder);

    // The next entry's name; "" once every entry was returned, and from then on.
    std::string next();

private:
    explicit DirListing(std::vector<std::string> names) : names_(std::move(names)) {}
    std::vector<std::string> names_;
    std::size_t at_ = 0;
};

// The file-system service of a run: owns the open listings, and closes what is
// still open when it goes.
class FileSystem {
public:
    // The listing's handle, or 0 when the folder cannot be listed.
    std::int32_t openListing(const std::string& folder);
    // Null for an unknown handle.
    DirListing* listing(std::int32_t handle) const { return listings_.find(handle); }
    // An unknown handle is ignored.
    void closeListing(std::int32_t handle) { listings_.remove(handle); }
    std::size_t openListings() const { return listings_.size(); }

private:
    HandleRegistry<DirListing> listings_;
};

enum class PathKind : std::int32_t { Missing = 0, File = 1, Folder = 2 };

PathKind pathKind(const std::string& path);
// The length of a file; 0 for a folder or a missing path.
std::uint64_t fileLength(const std::string& path);

// The process's current folder, ending with the native separator; "" when the
// system cannot tell.
std::string currentFolder();

// Each says whether it worked.
bool changeFolder(const std::string& path);
bool createFolder(const std::string& path);
bool deleteFolder(const std::string& path);  // only an empty one
bool deleteFile(const std::string& path);    // never a folder
// Copies into a temporary file beside the target and renames it over the
// target, so a copy that fails half-way leaves the target as it was.
bool copyFile(const std::string& from, const std::string& to);

}  // namespace trelm
