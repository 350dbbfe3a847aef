// Anisotropic texture filtering, set through the "vardx7.dll" helper that
// reaches the display's 3D device.
#pragma once

namespace kamiro {

// Hands the device's identity to the helper; without a device the program
// ends with the runtime error "moo".
void textureinit();
// Anisotropic filtering on every texture stage, with `bias` as the mipmap
// level-of-detail bias; the first call does textureinit.
void enableanistropic(float bias);

}  // namespace kamiro
