#pragma once

#include <string>

namespace listd {

// Files the service holds besides its connections: standard streams, the
// wake-up pipe, one listening socket per thread, the database, its lock, its
// journal files, Redis, and some room.
int reservedFiles(int threads);

// Makes room for `maxConnections` connections under the open-file limit:
// raises the soft limit toward the hard one, and when that is not enough
// lowers `maxConnections`. Returns what was done, for the log (empty when
// nothing was needed); throws std::runtime_error when not even one
// connection fits.
std::string fitOpenFileLimit(int& maxConnections, int threads);

}  // namespace listd
