// The input command library: the input system of the run and the memories of
// the mouse-speed commands.
#pragma once

#include <memory>

#include "core/command_library.hpp"
#include "platform/input/input_system.hpp"

namespace trelm {

// The open input system; raises "Input not initialised" outside a run.
InputSystem& inputSystem();
// Null outside a run.
InputSystem* inputSystemIfOpen();

extern const CommandLibrary inputLibrary;

}  // namespace trelm
