// The game keeps its texts in Windows-1252; we write them as UTF-8 in code.
#pragma once

#include <string>
#include <string_view>

namespace assets {

// Fails the run on a character that Windows-1252 has no code for.
std::string toWindows1252(std::string_view utf8);

}  // namespace assets
