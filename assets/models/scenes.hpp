// The four places the game is played in: every value mirk.ini gives a scene,
// and the files each one names. The settings file, the meshes, the textures
// and the previews are all made from this one list.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "models/mesh_builder.hpp"

namespace assets {

class DataFolder;

struct Area {
    int x1, z1, x2, z2;
};

// Something that stands on the field: marbles bounce off it, and target
// marbles are never placed near it.
struct Obstacle {
    enum class Kind { Fountain, Bush, Rock, Planter, Pillar } kind;
    float x, z, radius;
};

enum class Style { Garden, Beach, Courtyard, Canyon };

struct SceneSpec {
    int number = 0;
    std::string name;  // as the settings file keeps it; the language file names scenes for the player
    Style style = Style::Garden;
    float friction = 0.98f;
    std::array<float, 2> start{0, -750};
    std::array<float, 2> circle{0, 150};
    std::array<int, 3> ambient{100, 100, 100};
    std::string mesh, floor, terrainTexture, lightMap, skyBox, skyTexture, music;
    V3 lightPos{0, 600, 0};
    int initAngle = 0;
    int mark = 1;
    int lens = 0;
    V3 sunPos{0, 0, 0};
    std::array<V3, 3> circles{};
    std::vector<Obstacle> obstacles;
    // The wall around the field: its radius and height.
    float wallRadius = 1050;
    float wallHeight = 60;

    // The areas no target marble may lie in: each obstacle's square, and the start.
    std::vector<Area> areas() const;
};

const std::vector<SceneSpec>& sceneSpecs();

// The floor's extent: it runs from -kFloorHalf to kFloorHalf on x and z,
// with texture coordinates 0..1 across (light maps cover it once).
inline constexpr float kFloorHalf = 2000;

void makeScenes(DataFolder& out);

// The models as the files hold them, for the previews.
trelm::t3d::File sceneModelOf(const SceneSpec& scene);
trelm::t3d::File floorModelOf(const SceneSpec& scene);

}  // namespace assets
