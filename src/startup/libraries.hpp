// The command libraries of this build, in their fixed order.
#pragma once

#include <span>

#include "core/command_library.hpp"

namespace trelm {

// Creation order: language support, math, string, stream, sockets, file
// system, bank, 2D graphics, input, audio, multiplayer, 3D engine, user libraries.
std::span<const CommandLibrary* const> commandLibraries();

// Registers everything in link order: the system commands and debugger
// symbols first, then every library in creation order.
void linkAllLibraries(Registrar& registrar);

}  // namespace trelm
