// Reading a whole small file into memory, for files that are parsed at once
// (settings, icons).
#pragma once

#include <cstdint>
#include <string>

struct stat;

namespace trelm {

enum class WholeFile {
    Read,
    Missing,     // nothing of that name, or a folder on the way is missing
    Unreadable,  // not a regular file, larger than the limit, or not readable
};

// Reads the regular file at `path` (already through resolvePath) if it holds
// at most `limit` bytes. `info`, when given, receives the status of the file
// that was read. A FIFO or device at that name is refused without waiting.
WholeFile readWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                        struct stat* info = nullptr);

}  // namespace trelm
