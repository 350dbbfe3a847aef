// The one path resolver. Programs written for the original platform use "\"
// as well as "/" and any letter case; every command that takes a file or
// folder name passes it through here before it reaches the system.
#pragma once

#include <string>
#include <string_view>

namespace trelm {

// The separator folders end with when the runtime returns them.
inline constexpr char kNativeSeparator = '/';

// "\" becomes "/". When that exact path does not exist, each component is
// matched against its folder's entries ignoring ASCII letter case (an exact
// match wins, then the first match in byte order); from the first component
// that matches nothing on, the rest is kept as given, so a file about to be
// created keeps the name the program chose, in the folder that was found.
std::string resolvePath(std::string_view path);

// Whether a resolved path names anything (a file, a folder, ...).
bool pathExists(const std::string& path);

}  // namespace trelm
