// Parts of the library still being written register nothing yet; each
// placeholder goes when its part lands.
#include "engine3d/engine3d_library.hpp"

namespace trelm::e3d {

void linkSpriteCommands(Registrar&) {}
void linkMd2Commands(Registrar&) {}
void linkBspCommands(Registrar&) {}
void linkTerrainCommands(Registrar&) {}

}  // namespace trelm::e3d
