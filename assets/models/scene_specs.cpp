// The values of the four scenes. Positions are on the ground plane (x, z);
// the field where target marbles lie runs from -800 to 800 on both.
#include "models/scenes.hpp"

namespace assets {

namespace {

using K = Obstacle::Kind;

// Every file name comes from the key, so "garden" gives garden.t3d, garden_floor.t3d,
// garden_sky.t3d, garden_sky.jpg and garden_lm.jpg. The music name comes from the number instead,
// scene1.ogg. All other fields keep SceneSpec's defaults until the caller sets them.
SceneSpec named(int number, const std::string& key, std::string name, Style style) {
    SceneSpec s;
    s.number = number;
    s.name = std::move(name);
    s.style = style;
    s.mesh = key + ".t3d";
    s.floor = key + "_floor.t3d";
    s.skyBox = key + "_sky.t3d";
    s.skyTexture = key + "_sky.jpg";
    s.lightMap = key + "_lm.jpg";
    s.music = "scene" + std::to_string(number) + ".ogg";
    return s;
}

// Scenes are pushed in the order of their numbers, 1 to 4.
std::vector<SceneSpec> make() {
    std::vector<SceneSpec> all;

    SceneSpec garden = named(1, "garden", "Garden", Style::Garden);
    garden.friction = 0.985f;
    garden.circle = {0, 150};
    garden.ambient = {118, 120, 108};
    garden.terrainTexture = "grass.jpg";
    garden.lightPos = {-400, 700, -300};
    garden.mark = 1;
    garden.circles = {V3{-420, 0, 330}, V3{420, 0, 330}, V3{0, 0, -280}};
    garden.obstacles = {{K::Fountain, -560, -420, 130}, {K::Bush, 620, 600, 70}, {K::Bush, 650, -420, 70},
                        {K::Bush, -640, 620, 60}};
    garden.wallHeight = 45;
    all.push_back(garden);

    SceneSpec beach = named(2, "beach", "Beach", Style::Beach);
    beach.friction = 0.975f;
    beach.circle = {0, 100};
    beach.ambient = {132, 122, 104};
    beach.terrainTexture = "sand.jpg";
    beach.lightPos = {500, 800, 500};
    beach.mark = 2;
    beach.lens = 1;
    beach.sunPos = {1200, 1100, 2400};
    beach.initAngle = 0;
    beach.circles = {V3{-450, 0, 300}, V3{450, 0, 200}, V3{0, 0, -300}};
    beach.obstacles = {{K::Rock, 520, 480, 90}, {K::Rock, -560, 80, 70}, {K::Rock, 380, -520, 60},
                       {K::Rock, -250, 620, 55}};
    beach.wallHeight = 55;
    all.push_back(beach);

    SceneSpec yard = named(3, "courtyard", "Courtyard", Style::Courtyard);
    // The computer players' power table fits floors of 0.98 to 0.985: slicker ones make them overshoot every ring.
    yard.friction = 0.985f;
    yard.circle = {0, 120};
    yard.ambient = {72, 78, 116};
    yard.terrainTexture = "tiles.jpg";
    yard.lightPos = {0, 500, 100};
    yard.mark = 1;
    yard.circles = {V3{-400, 0, 250}, V3{400, 0, 250}, V3{0, 0, -320}};
    yard.obstacles = {{K::Planter, -620, -620, 80}, {K::Planter, 620, -620, 80}, {K::Planter, -620, 620, 80},
                      {K::Planter, 620, 620, 80}};
    yard.wallHeight = 110;
    all.push_back(yard);

    SceneSpec canyon = named(4, "canyon", "Canyon", Style::Canyon);
    canyon.friction = 0.98f;
    canyon.circle = {-40, 140};
    canyon.ambient = {126, 106, 92};
    canyon.terrainTexture = "earth.jpg";
    canyon.lightPos = {-600, 900, 600};
    canyon.mark = 2;
    canyon.lens = 1;
    canyon.sunPos = {-2000, 1300, 1800};
    canyon.initAngle = 0;
    canyon.circles = {V3{-350, 0, 150}, V3{350, 0, -100}, V3{0, 0, -380}};
    canyon.obstacles = {{K::Rock, -600, 450, 100}, {K::Rock, 560, 330, 80}, {K::Rock, 260, -580, 60}};
    canyon.wallHeight = 50;
    all.push_back(canyon);
    return all;
}

}  // namespace

std::vector<Area> SceneSpec::areas() const {
    std::vector<Area> list;
    for (const Obstacle& o : obstacles) {
        // Each obstacle becomes a square reaching 30 beyond its radius, with casts to int
        // truncating toward zero. The garden fountain at (-560, -420) with radius 130 gives r =
        // 160 and the area (-720, -580) to (-400, -260).
        const int r = static_cast<int>(o.radius) + 30;
        list.push_back({static_cast<int>(o.x) - r, static_cast<int>(o.z) - r, static_cast<int>(o.x) + r,
                        static_cast<int>(o.z) + r});
    }
    // Keep the start line clear.
    const int sx = static_cast<int>(start[0]), sz = static_cast<int>(start[1]);
    // This box is 240 wide in x and runs from 60 below the start's z to 80 above it.
    list.push_back({sx - 120, sz - 60, sx + 120, sz + 80});
    return list;
}

const std::vector<SceneSpec>& sceneSpecs() {
    // The list is built once, on the first call, because a local static is initialised only once.
    // Later calls return the same object, so references to it stay valid.
    static const std::vector<SceneSpec> all = make();
    return all;
}

}  // namespace assets
