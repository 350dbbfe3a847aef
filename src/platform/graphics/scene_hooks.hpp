// Where the 3D engine learns of the device's life: it installs these hooks,
// and the graphics library calls `create` right after Graphics3D made the
// device and `destroy` before every display change and at shutdown, so the
// 3D world is released before the device and display it draws on go.
#pragma once

namespace trelm {

struct SceneHooks {
    bool (*create)() = nullptr;  // false: the scene cannot be made
    void (*destroy)() = nullptr;
};

void setSceneHooks(SceneHooks hooks);

// The library's side: a scene exists between a successful create and the next destroy.
bool createScene();
void destroyScene();

}  // namespace trelm
