// INI files as documents, kept parsed between calls: a program that reads its
// settings one key at a time gets each from memory once the file was read.
// A file is read again when its size, modification time (to the nanosecond),
// change time, inode or device differ from what was read, and also while its
// modification time is recent: file systems keep times in ticks, so a second
// change within the tick of the first could otherwise go unseen.
// Not thread-safe: its owner serialises the calls.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/compat/ini_document.hpp"

struct stat;

namespace trelm {

class ProfileCache {
public:
    explicit ProfileCache(std::chrono::nanoseconds recentWindow = std::chrono::seconds(2))
        : recentWindow_(recentWindow) {}

    enum class State {
        Missing,     // no such file: an empty document
        Loaded,
        Unreadable,  // not a regular file, too large or not readable: an empty document
    };
    struct Result {
        State state;
        const IniDocument& document;  // valid until the next call
    };

    // The document of the file as it is now; `path` has been through resolvePath.
    Result read(const std::string& path);

    // Replaces the file's contents with the document's bytes in one step; false
    // when that failed, and the file is then as it was.
    bool write(const std::string& path, IniDocument document);

    void clear() { entries_.clear(); }

    // Larger files are not taken for INI files.
    static constexpr std::uint64_t kMaxFileSize = 64u << 20;

private:
    struct Identity {
        dev_t device;
        ino_t inode;
        off_t size;
        std::int64_t modified, changed;  // nanoseconds since the epoch
        bool operator==(const Identity&) const = default;
    };
    struct Entry {
        Identity identity;
        bool trusted;  // changed long enough ago that its identity tells every change
        IniDocument document;
        std::uint64_t lastUse;
    };

    static Identity identityOf(const struct stat& st);
    bool trusted(const Identity& identity) const;
    const IniDocument& remember(const std::string& path, const Identity& identity, IniDocument document);

    std::chrono::nanoseconds recentWindow_;
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t uses_ = 0;
    IniDocument empty_;
};

}  // namespace trelm
