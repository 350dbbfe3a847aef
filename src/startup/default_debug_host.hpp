// The host used when runModule is given none: silent except for serious
// messages, which it shows in a box captioned "Error!".
#pragma once

#include "core/debug_host.hpp"

namespace trelm {

DebugHost& defaultDebugHost();

}  // namespace trelm
