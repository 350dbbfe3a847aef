/*
 * Keeps the installed hooks and whether a scene exists; the destroy hook runs only after a
 * successful create, and at most once per create.
 */
#include "platform/graphics/scene_hooks.hpp"

namespace trelm {

namespace {

SceneHooks hooks;
bool sceneExists = false;

}  // namespace

void setSceneHooks(SceneHooks h) { hooks = h; }

bool createScene() {
    destroyScene();
    if (hooks.create && !hooks.create()) return false;
    sceneExists = true;
    return true;
}

void destroyScene() {
    if (!sceneExists) return;
    sceneExists = false;
    if (hooks.destroy) hooks.destroy();
}

}  // namespace trelm
