/*
 * Joins argument strings into one command line, quoting the empty ones and those holding a blank.
 */
#include "startup/command_line.hpp"

namespace trelm {

std::string joinArguments(std::span<const char* const> args) {
    std::string out;
    for (const char* a : args) {
        std::string_view arg(a);
        if (!out.empty()) out += ' ';
        // For example, {"a b", ""} gives "a b" "".
        if (arg.empty() || arg.find(' ') != std::string_view::npos)
            out.append("\"").append(arg).append("\"");
        else
            out += arg;
    }
    return out;
}

}  // namespace trelm
