// Language support: the routines compiled code calls for strings, arrays,
// DATA, objects and numbers, and the RuntimeStats command.
#pragma once

#include "core/command_library.hpp"

namespace trelm {

extern const CommandLibrary languageSupportLibrary;

extern "C" void cmd_RuntimeStats();

}  // namespace trelm
