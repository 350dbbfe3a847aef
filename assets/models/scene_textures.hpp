// The textures the scenes name: grounds, materials of walls and obstacles,
// water, light maps and skies.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "models/mesh_builder.hpp"

namespace assets {

class DataFolder;
struct SceneSpec;

// Sky boxes: a cube around the camera whose faces take cells of a 4 x 2
// grid of a 1024 x 512 texture. A face is a corner and the directions of its
// picture's rows and columns, seen from inside.
struct SkyFace {
    V3 topLeft, right, down;
    int cell;
};
inline constexpr float kSkyHalf = 1800;
const std::array<SkyFace, 6>& skyFaces();
// u0, v0, u1, v1 of a cell, half a texel inside it so that cells do not bleed.
std::array<float, 4> skyCellUv(int cell);

void makeSceneTextures(DataFolder& out);

// What the files hold, for the previews that paint the scenes.
class Picture;
struct Colour;
Picture sceneTexture(const std::string& file);  // a ground or material texture by its file name
Picture lightMapOf(const SceneSpec& scene);
Colour skyColourOf(const SceneSpec& scene, V3 direction);

}  // namespace assets
