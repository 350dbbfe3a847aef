// Face names to font files, through the system's font configuration.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trelm {

struct FontFile {
    std::string path;
    int index = 0;  // the face within the file
};

// The installed scalable face that best matches the family with the weight
// and slant asked for. Like the original platform, an unknown family gives
// the configuration's default face rather than nothing; "courier" and
// "courier new" (any case) mean Liberation Mono, whose metrics are those of
// the face programs were written for. Empty only when no face is installed.
std::optional<FontFile> findFontFile(std::string_view family, bool bold, bool italic);

}  // namespace trelm
