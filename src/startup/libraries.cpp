/*
 * Holds the fixed array of command libraries and links them: the system commands first, then each
 * library in array order. The same array, returned by commandLibraries, also sets the creation
 * order.
 */
#include "startup/libraries.hpp"

#include <array>

#include "commands/banks.hpp"
#include "commands/files.hpp"
#include "commands/math_commands.hpp"
#include "commands/multiplay.hpp"
#include "commands/sockets.hpp"
#include "commands/stream_commands.hpp"
#include "commands/string_commands.hpp"
#include "language/language_library.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "platform/input/input_library.hpp"
#include "platform/audio/audio_library.hpp"
#include "engine3d/engine3d_library.hpp"
#include "language/user_libraries.hpp"
#include "core/symbol_registry.hpp"
#include "startup/system_commands.hpp"

namespace trelm {

namespace {
// Each library a later part of the runtime adds takes its place here, in order.
constexpr std::array<const CommandLibrary*, 13> kLibraries = {
    &languageSupportLibrary,
    &mathLibrary,
    &stringLibrary,
    &streamLibrary,
    &socketsLibrary,
    &fileSystemLibrary,
    &bankLibrary,
    &graphicsLibrary,
    &inputLibrary,
    &audioLibrary,
    &multiplayLibrary,
    &engine3dLibrary,
    &userLibrariesLibrary,
};
}  // namespace

std::span<const CommandLibrary* const> commandLibraries() { return kLibraries; }

void linkAllLibraries(Registrar& registrar) {
    linkSystemCommands(registrar);
    // A library with no link function registers nothing here but keeps its place in the creation
    // order.
    for (const CommandLibrary* lib : kLibraries)
        if (lib->link) lib->link(registrar);
}

}  // namespace trelm
