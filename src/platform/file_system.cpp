/*
 * Implements the file-system commands on POSIX calls. DirListing reads every name of a folder at
 * open, sorts it once, then hands the names out one by one. FileSystem keeps open listings in a
 * handle registry, so scripts refer to them by number. The free functions wrap single system calls
 * and return false, 0 or Missing on an empty path or an error. copyFile reuses ReplacementFile, so
 * a target is replaced whole or not at all.
 */
#include "platform/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/text.hpp"
#include "platform/binary_file.hpp"
#include "platform/file_replace.hpp"
#include "platform/paths.hpp"

namespace trelm {

namespace {

bool dotEntry(const std::string& name) { return name == "." || name == ".."; }

// "." comes first, then "..", because the shorter dot entry goes first. Other names compare in
// ASCII lowercase, with byte order breaking ties. Example: "b", "A", "a", "..", "." sort to ".",
// "..", "A", "a", "b".
bool listingOrder(const std::string& a, const std::string& b) {
    if (dotEntry(a) || dotEntry(b)) {
        if (dotEntry(a) != dotEntry(b)) return dotEntry(a);
        return a.size() < b.size();
    }
    std::string la = asciiLower(a), lb = asciiLower(b);
    return la != lb ? la < lb : a < b;
}

}  // namespace

std::unique_ptr<DirListing> DirListing::open(const std::string& folder) {
    // The deleter closes the folder on every return.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return nullptr;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir.get())) names.emplace_back(entry->d_name);
    // Sorting here fixes the order whatever order readdir gives.
    std::sort(names.begin(), names.end(), listingOrder);
    // Built with new because the constructor is private to open.
    return std::unique_ptr<DirListing>(new DirListing(std::move(names)));
}

std::string DirListing::next() {
    // An entry name is never empty, so "" marks the end without doubt. Resetting `at_` keeps later
    // calls on the same path.
    if (at_ >= names_.size()) {
        names_.clear();  // ended: nothing more is kept
        at_ = 0;
        return {};
    }
    // Moving the name out leaves an empty slot; `at_` only moves forward, so the slot is never
    // read again.
    return std::move(names_[at_++]);
}

std::int32_t FileSystem::openListing(const std::string& folder) {
    std::unique_ptr<DirListing> listing = DirListing::open(folder);
    // 0 tells the script the folder could not be listed.
    return listing ? listings_.add(std::move(listing)) : 0;
}

PathKind pathKind(const std::string& path) {
    struct stat st;
    // stat follows links, and anything that is not a folder, devices included, counts as a file.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::Missing;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

std::uint64_t fileLength(const std::string& path) {
    struct stat st;
    // A folder reports 0 here, even though stat gives it a size.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::string currentFolder() {
    // Starts at 256 bytes and doubles while getcwd reports ERANGE. It gives up past 1 MiB or on
    // any other error.
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) break;
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    // Cuts the buffer at getcwd's terminator.
    buffer.resize(buffer.find('\0'));
    if (buffer.empty()) return {};
    // The trailing separator lets callers append a name directly.
    if (buffer.back() != kNativeSeparator) buffer += kNativeSeparator;
    return buffer;
}

bool changeFolder(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

// The process umask narrows the 0777 mode.
bool createFolder(const std::string& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

bool deleteFolder(const std::string& path) { return !path.empty() && ::rmdir(path.c_str()) == 0; }

bool deleteFile(const std::string& path) {
    struct stat st;
    // lstat makes a link to a folder removable as a link, while a real folder is refused.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool copyFile(const std::string& from, const std::string& to) {
    if (to.empty()) return false;
    // The source is opened before anything is created, so a missing source leaves no temporary
    // behind.
    std::unique_ptr<BinaryFile> source = BinaryFile::open(from, BinaryFile::Mode::Read);
    if (!source) return false;
    struct stat st;
    // The source's mode is taken through stat, which follows links. The owner is not copied.
    if (::stat(from.c_str(), &st) != 0) return false;

    ReplacementFile copy(to);
    copy.setMode(st.st_mode);  // the copy gets the source's permissions, as a copy does
    constexpr std::size_t kChunk = 1 << 18;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    // Stops once a write fails, and returns false. Every early return drops `copy`, whose
    // destructor removes the temporary.
    while (copy.good()) {
        const std::int64_t n = source->read(buffer.get(), kChunk);
        // A read error aborts the copy. A read of 0 bytes is the end of the source and commits.
        if (n < 0) return false;
        if (n == 0) return copy.commit();
        copy.write(buffer.get(), static_cast<std::size_t>(n));
    }
    return false;
}

}  // namespace trelm
