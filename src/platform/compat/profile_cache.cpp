/*
 * Keeps parsed INI documents per resolved path. read stats the file and returns the cached
 * document while its identity matches and is trusted; otherwise it rereads the bytes and parses
 * again only when they differ from the cached ones. write replaces the file and records the new
 * identity. A path whose stat or read fails loses its entry, and the least recently used entry,
 * counted by the uses_ tick that each read advances, is evicted when the cache is full.
 */
#include "platform/compat/profile_cache.hpp"

#include <cerrno>
#include <ctime>
#include <sys/stat.h>

#include "platform/file_replace.hpp"
#include "platform/whole_file.hpp"

namespace trelm {

namespace {

constexpr std::size_t kMaxEntries = 64;

std::int64_t nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// Wall-clock time, the clock that modification times are kept on, so the two can be compared.
std::int64_t now() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

// ENOENT and ENOTDIR, where a part of the path is not a folder, mean there is no file; any other
// error, such as EACCES, makes it unreadable.
ProfileCache::State missingOrUnreadable(int error) {
    return error == ENOENT || error == ENOTDIR ? ProfileCache::State::Missing : ProfileCache::State::Unreadable;
}

}  // namespace

ProfileCache::Identity ProfileCache::identityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

// With the 2-second default, a file modified 1 s ago is not trusted, so each read rereads and
// compares its bytes; a modification time in the future stays untrusted until 2 s after it.
bool ProfileCache::trusted(const Identity& identity) const {
    return now() - identity.modified > recentWindow_.count();
}

ProfileCache::Result ProfileCache::read(const std::string& path) {
    ++uses_;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        entries_.erase(path);
        return {missingOrUnreadable(error), empty_};
    }
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.trusted && it->second.identity == identityOf(st)) {
        it->second.lastUse = uses_;
        return {State::Loaded, it->second.document};
    }

    std::string bytes;
    const WholeFile read = readWholeFile(path, kMaxFileSize, bytes, &st);
    if (read != WholeFile::Read) {
        entries_.erase(path);
        return {read == WholeFile::Missing ? State::Missing : State::Unreadable, empty_};
    }
    const Identity identity = identityOf(st);
    if (it != entries_.end() && it->second.document.bytes() == bytes) {
        // Touched but not changed: the parsed document stays.
        it->second.identity = identity;
        it->second.trusted = trusted(identity);
        it->second.lastUse = uses_;
        return {State::Loaded, it->second.document};
    }
    return {State::Loaded, remember(path, identity, IniDocument(std::move(bytes)))};
}

bool ProfileCache::write(const std::string& path, IniDocument document) {
    if (!replaceFileContents(path, document.bytes())) return false;
    struct stat st;
    // The new contents are already in place, so a failing stat only drops the entry and still
    // reports success.
    if (::stat(path.c_str(), &st) != 0) {
        entries_.erase(path);
        return true;
    }
    remember(path, identityOf(st), std::move(document));
    return true;
}

const IniDocument& ProfileCache::remember(const std::string& path, const Identity& identity, IniDocument document) {
    // Eviction happens only for a new path; replacing an existing entry keeps the count at most
    // 64.
    if (entries_.size() >= kMaxEntries && !entries_.count(path)) {
        auto oldest = entries_.begin();
        for (auto i = entries_.begin(); i != entries_.end(); ++i)
            if (i->second.lastUse < oldest->second.lastUse) oldest = i;
        entries_.erase(oldest);
    }
    Entry& entry = entries_.insert_or_assign(path, Entry{identity, trusted(identity), std::move(document), uses_})
                       .first->second;
    return entry.document;
}

}  // namespace trelm
