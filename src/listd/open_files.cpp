/*
 * Fits the process's open-file soft limit to the configured connection count. reservedFiles gives
 * the descriptors held besides connections. fitOpenFileLimit adds that to maxConnections and
 * raises the soft limit toward the hard limit with setrlimit when it falls short. When the limit
 * still falls short, it lowers maxConnections to what the limit leaves and reports each change in
 * the returned note.
 */
#include "listd/open_files.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace listd {

// 32 fixed descriptors plus one per thread: with 4 threads that is 36.
int reservedFiles(int threads) { return 32 + threads; }

std::string fitOpenFileLimit(int& maxConnections, int threads) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        throw std::runtime_error(std::string("cannot read the open-file limit: ") + std::strerror(errno));
    const rlim_t reserved = static_cast<rlim_t>(reservedFiles(threads));
    const rlim_t wanted = static_cast<rlim_t>(maxConnections) + reserved;
    // Enough already, so nothing changes and the empty note tells the caller so.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= wanted) return {};
    // An unlimited soft limit fits any count.
    if (limit.rlim_cur == RLIM_INFINITY) return {};

    std::string note;
    const rlim_t before = limit.rlim_cur;
    // Example: with a soft limit of 1024, a hard limit of 4096, 1024 connections and 4 threads,
    // 1060 are wanted, so the target is 1060. With a hard limit of 1050, the target stops at 1050.
    rlim_t target = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    if (target > before) {
        rlimit raised = limit;
        raised.rlim_cur = target;
        // A refused raise is not an error: the old soft limit stays and the note stays empty.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit.rlim_cur = target;
            note = "open-file limit raised from " + std::to_string(before) + " to " + std::to_string(target);
        }
    }
    if (limit.rlim_cur >= wanted) return note;
    // At least one descriptor must be left for connections; a soft limit of 36 with 4 threads
    // throws.
    if (limit.rlim_cur <= reserved)
        throw std::runtime_error("the open-file limit of " + std::to_string(limit.rlim_cur) +
                                 " leaves no room for connections (it needs to be above " +
                                 std::to_string(reserved) + ")");
    // Example: a soft limit of 1050 with 36 reserved fits 1014 connections, and that value
    // replaces the caller's.
    const int fitting = static_cast<int>(limit.rlim_cur - reserved);
    if (!note.empty()) note += "; ";
    note += "the open-file limit of " + std::to_string(limit.rlim_cur) + " (hard limit " +
            (limit.rlim_max == RLIM_INFINITY ? std::string("unlimited") : std::to_string(limit.rlim_max)) +
            ") fits " + std::to_string(fitting) + " connections: --max-connections lowered from " +
            std::to_string(maxConnections) + " to " + std::to_string(fitting);
    maxConnections = fitting;
    return note;
}

}  // namespace listd
