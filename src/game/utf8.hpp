// The game's texts are Windows-1252 bytes; what it prints for others is UTF-8.
#pragma once

#include <string>

namespace kamiro {

std::string toutf8(const std::string& windows1252);

}  // namespace kamiro
