/*
 * Turns a registered name into the name a module uses: internal names get one more underscore, and
 * declarations become "_f" plus their lowercase name.
 */
#include "core/declaration.hpp"

#include "core/text.hpp"

namespace trelm {

namespace {
bool isAsciiAlnum(char c) { return detail::isLetter(c) || detail::isDigit(c); }
}  // namespace

std::string moduleNameOf(std::string_view name) {
    if (!name.empty() && name.front() == '_') return "_" + std::string(name);
    if (!name.empty() && name.front() == '!') name.remove_prefix(1);
    if (!name.empty() && !isAsciiAlnum(name.front())) name.remove_prefix(1);
    std::string out = "_f";
    for (char c : name) {
        // The name ends at the first sigil, so "PositionEntity%entity#x" yields
        // "_fpositionentity".
        if (!detail::isWordChar(c)) break;
        out += asciiLower(c);
    }
    return out;
}

}  // namespace trelm
