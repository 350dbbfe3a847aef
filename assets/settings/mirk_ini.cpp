// mirk.ini: the starting settings and the scenes.
#include "data_folder.hpp"
#include "generators.hpp"
#include "models/scenes.hpp"
#include "settings/ini_writer.hpp"
#include "textures/marble_textures.hpp"

namespace assets {

namespace {

// The values are fixed starting settings. NumTextures and SceneCount are read from kMarbleTextures
// and sceneSpecs(), so they follow the generated textures and scenes.
void general(IniWriter& ini) {
    ini.section("General");
    ini.key("Width", 800);
    ini.key("Height", 600);
    ini.key("Bpp", 32);
    ini.key("Windowed", 1);
    ini.key("Language", -1);
    ini.key("AntiAlias", 0);
    ini.key("AnisoTropic", 1);
    ini.key("DetailLevel", 2);
    ini.key("NumTextures", kMarbleTextures);
    ini.key("SceneCount", static_cast<int>(sceneSpecs().size()));
    ini.key("GameStart", 1);
    ini.key("RandomBalls", 15);
    // Ten times the volume, 0..100.
    ini.key("MusicVol", 70);
    ini.key("SoundVol", 80);
    // The game writes its own server-list host here at every start.
    ini.key("server", "list.kamirovesta.net");
    ini.key("gameMode", 1);
    ini.key("Tutorial", 1);
    for (int p = 1; p <= 4; ++p) ini.key("P" + std::to_string(p) + "Play", 1);
}

// Player 1's keys have no suffix and players 2 to 4 get the digit, giving Name, Name2, Name3,
// Name4 and BallTexture 1, 5, 9, 14.
void players(IniWriter& ini) {
    ini.section("Player");
    const char* names[] = {"Ana", "Bruno", "Carla", "Davi"};
    const int textures[] = {1, 5, 9, 14};
    for (int p = 0; p < 4; ++p) {
        const std::string suffix = p == 0 ? "" : std::to_string(p + 1);
        ini.key("Name" + suffix, names[p]);
        ini.key("BallTexture" + suffix, textures[p]);
    }
    // Player 1 at the keyboard, the others played by the computer.
    for (int p = 1; p <= 4; ++p) ini.key("AI" + std::to_string(p), p == 1 ? 0 : 1);
}

// These copy float pairs and triples into double lists for numbers(), which joins them with
// commas, so {100, -300} is written as "100,-300".
std::vector<double> xz(const std::array<float, 2>& p) { return {p[0], p[1]}; }
std::vector<double> xyz(const V3& v) { return {v[0], v[1], v[2]}; }

// The section header uses the spec's own number, not its position in sceneSpecs(). The positions
// of the scene mesh, floor and sky box are always written as 0,0,0.
void scene(IniWriter& ini, const SceneSpec& s) {
    ini.section("Scene " + std::to_string(s.number));
    ini.key("Name", s.name);
    ini.key("Friction", static_cast<double>(s.friction));
    ini.numbers("StartPos", xz(s.start));
    ini.numbers("CirclePos", xz(s.circle));
    ini.numbers("AmbientLight", {static_cast<double>(s.ambient[0]), static_cast<double>(s.ambient[1]),
                                 static_cast<double>(s.ambient[2])});
    ini.key("SceneMesh", s.mesh);
    ini.numbers("ScenePos", {0, 0, 0});
    ini.key("SceneFloor", s.floor);
    ini.numbers("SceneFloorPos", {0, 0, 0});
    ini.key("TerrainTexture", s.terrainTexture);
    ini.key("FloorLightMap", s.lightMap);
    ini.key("SkyBox", s.skyBox);
    ini.numbers("SkyBoxPos", {0, 0, 0});
    ini.key("SkyTexture", s.skyTexture);
    ini.numbers("LightPos", xyz(s.lightPos));
    // areas() is called once and the result is kept, so AreaCount always matches the number of
    // Area1, Area2, … keys written after it.
    const std::vector<Area> areas = s.areas();
    ini.key("AreaCount", static_cast<int>(areas.size()));
    for (std::size_t i = 0; i < areas.size(); ++i)
        ini.numbers("Area" + std::to_string(i + 1), {static_cast<double>(areas[i].x1), static_cast<double>(areas[i].z1),
                                                     static_cast<double>(areas[i].x2), static_cast<double>(areas[i].z2)});
    ini.key("InitAngle", s.initAngle);
    ini.key("Music", s.music);
    ini.key("Mark", s.mark);
    ini.key("Lens", s.lens);
    ini.numbers("SunPos", xyz(s.sunPos));
    // Reads circles[0] to circles[2], so every spec needs at least three circles. Circles are
    // written as Circle1 to Circle3.
    for (int c = 0; c < 3; ++c) ini.numbers("Circle" + std::to_string(c + 1), xyz(s.circles[static_cast<std::size_t>(c)]));
}

}  // namespace

// The sections come in a fixed order: General, then Player, then each scene in sceneSpecs() order.
// The whole text is written once, at the end.
void makeSettings(DataFolder& out) {
    IniWriter ini;
    general(ini);
    players(ini);
    for (const SceneSpec& s : sceneSpecs()) scene(ini, s);
    out.write("mirk.ini", ini.text());
}

}  // namespace assets
