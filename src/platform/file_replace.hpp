// Replacing a whole file's contents as one step.
#pragma once

#include <string>
#include <string_view>

namespace trelm {

// Writes the bytes to a new file beside the target, flushes it to the disk and
// renames it over the target, so readers (and the disk after a crash) see the
// old contents or the new, never a mix. On failure the target is left as it
// was and the temporary is gone. An existing file keeps its permissions and
// owner; a new one gets the process's default permissions. A symbolic link is
// followed: the link stays and its target gets the new contents. `path` has
// been through resolvePath.
bool replaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace trelm
