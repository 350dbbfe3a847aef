// The argument text a program sees as CommandLine, from the arguments of a process.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace trelm {

// Joins process arguments with blanks, quoting any that is empty or holds a blank.
std::string joinArguments(std::span<const char* const> args);

}  // namespace trelm
