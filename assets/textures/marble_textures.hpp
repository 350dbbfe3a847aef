#pragma once

namespace assets {

// How many marble textures the folder holds (tex001.jpg ...): NumTextures.
inline constexpr int kMarbleTextures = 30;

}  // namespace assets
