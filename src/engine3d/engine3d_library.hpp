// The 3D engine command library. The world itself follows the graphics mode:
// it is made when Graphics3D has a device and released before any display change.
#pragma once

#include "core/command_library.hpp"

namespace trelm {

class Registrar;
class GraphicsDisplay;
class RenderDevice;

namespace e3d {
void createWorld(GraphicsDisplay& display, RenderDevice& device);
void destroyWorld();

// Parts of the library in their own files.
void linkEntityCommands(Registrar& r);
void linkTextureCommands(Registrar& r);
void linkBrushCommands(Registrar& r);
void linkMeshCommands(Registrar& r);
void linkSurfaceCommands(Registrar& r);
void linkPrimitiveCommands(Registrar& r);
void linkCameraCommands(Registrar& r);
void linkLightCommands(Registrar& r);
void linkWorldCommands(Registrar& r);
void linkCollisionCommands(Registrar& r);
void linkPickCommands(Registrar& r);
void linkAnimationCommands(Registrar& r);
void linkModelCommands(Registrar& r);
void linkSpriteCommands(Registrar& r);
void linkMd2Commands(Registrar& r);
void linkBspCommands(Registrar& r);
void linkTerrainCommands(Registrar& r);
}  // namespace e3d

extern const CommandLibrary engine3dLibrary;

}  // namespace trelm
