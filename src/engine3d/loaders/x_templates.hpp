// Template declarations of ".x" files. The loader knows the layout of every
// template it reads, so a file's own declarations (exporters repeat the
// standard ones and add theirs) are read for their form only: a malformed
// declaration fails the file, a well-formed one changes nothing.
#pragma once

#include "engine3d/loaders/x_tokens.hpp"

namespace trelm::e3d::model {

// After the `template` keyword: the name, then `{ [<guid>] members [restriction] }`.
// A member is `type name;` or `array type name[dimension]...;`, a dimension
// a number or an earlier member; the restriction is `[...]` (open) or a list
// of template names, each with an optional GUID.
bool readTemplate(XTokens& tokens);

}  // namespace trelm::e3d::model
