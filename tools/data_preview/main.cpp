// Pictures of the game's data folder for a person to look at, made through
// the runtime as the game will load the files:
//
//   trelm-data-preview DATA_FOLDER OUT_FOLDER
//
// writes scene1.bmp ... (each scene rendered from behind its start line, set
// up as the game sets up a level, with a few marbles on the field),
// marbles.bmp (every marble texture on a sphere), textures.bmp (the effect and
// interface pictures) and fonts.bmp (the menu atlas and a sample line in each
// bitmap font).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "trelm/commands.hpp"
#include "trelm/program.hpp"

namespace {

using namespace trelm;

// The settings file, read plainly: [section] then key=value lines.
class Ini {
public:
    // Strips a trailing carriage return. Any line longer than two characters that starts with '['
    // becomes a section, with its first and last characters dropped. Every line holding '=' is
    // stored under "section/key"; a repeated key keeps its last value, and a missing file leaves
    // the map empty.
    explicit Ini(const std::string& path) {
        std::ifstream in(path);
        std::string line, section;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > 2 && line.front() == '[') section = line.substr(1, line.size() - 2);
            const auto eq = line.find('=');
            if (eq != std::string::npos) values_[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    std::string get(const std::string& section, const std::string& key) const {
        auto it = values_.find(section + "/" + key);
        // A missing section or key gives an empty string.
        return it == values_.end() ? "" : it->second;
    }
    std::vector<float> numbers(const std::string& section, const std::string& key) const {
        std::vector<float> v;
        // Splits the value on commas and pads it with zeros to three numbers, so callers may index
        // 0 to 2: "100,50" gives {100, 50, 0} and a missing key gives {0, 0, 0}.
        std::stringstream in(get(section, key));
        std::string part;
        while (std::getline(in, part, ',')) v.push_back(std::stof(part));
        while (v.size() < 3) v.push_back(0);
        return v;
    }

private:
    std::map<std::string, std::string> values_;
};

// A flat square of side 2 * half at height y, its corners mapped to the texture's corners and cut
// into two triangles that share the 1-2 edge.
std::int32_t quad(float half, float y) {
    const std::int32_t mesh = CreateMesh();
    const std::int32_t s = CreateSurface(mesh);
    AddVertex(s, -half, y, half, 0, 0);
    AddVertex(s, half, y, half, 1, 0);
    AddVertex(s, -half, y, -half, 0, 1);
    AddVertex(s, half, y, -half, 1, 1);
    AddTriangle(s, 0, 1, 2);
    AddTriangle(s, 2, 1, 3);
    UpdateNormals(mesh);
    return mesh;
}

// The sphere is scaled by 20 on every axis, with its own texture in layer 0 and the shared shine
// texture in layer 1.
std::int32_t marble(int texture, std::int32_t shine) {
    const std::int32_t ball = CreateSphere(20);
    ScaleEntity(ball, 20, 20, 20);
    EntityTexture(ball, texture, 0, 0);
    EntityTexture(ball, shine, 0, 1);
    TextureBlend(shine, 1);
    EntityShininess(ball, 1);
    return ball;
}

void scene(const Ini& ini, int n, const std::string& out, const std::vector<std::int32_t>& marbles, std::int32_t shine) {
    // Keys come from the "Scene n" section; StartPos and CirclePos are used as x, then z.
    const std::string sec = "Scene " + std::to_string(n);
    const std::int32_t camera = CreateCamera();
    CameraRange(camera, 0.1f, 5000);
    const auto start = ini.numbers(sec, "StartPos"), ring = ini.numbers(sec, "CirclePos");
    // The camera stands 170 up and 330 behind the start, and looks at a pivot 150 short of the
    // ring's centre.
    PositionEntity(camera, start[0], 170, start[1] - 330);
    const std::int32_t target = CreatePivot();
    PositionEntity(target, ring[0], 0, ring[1] - 150);
    PointEntity(camera, target);

    const auto lightPos = ini.numbers(sec, "LightPos");
    const std::int32_t light = CreateLight(2);
    MoveEntity(light, lightPos[0], lightPos[1], lightPos[2]);
    LightRange(light, 4000);
    const auto ambient = ini.numbers(sec, "AmbientLight");
    AmbientLight(ambient[0], ambient[1], ambient[2]);

    const std::int32_t mesh = LoadMesh(ini.get(sec, "SceneMesh"));
    const std::int32_t floor = LoadMesh(ini.get(sec, "SceneFloor"));
    const std::int32_t ground = LoadTexture(ini.get(sec, "TerrainTexture"), 1);
    ScaleTexture(ground, 0.1f, 0.1f);
    TextureBlend(ground, 1);
    EntityTexture(floor, ground, 0, 0);
    const std::int32_t lightMap = LoadTexture(ini.get(sec, "FloorLightMap"), 1);
    TextureBlend(lightMap, 2);
    EntityTexture(floor, lightMap, 0, 1);
    const std::int32_t sky = LoadMesh(ini.get(sec, "SkyBox"));
    const std::int32_t skyTexture = LoadTexture(ini.get(sec, "SkyTexture"), 1);
    EntityTexture(sky, skyTexture);
    EntityOrder(sky, 9999);
    EntityFX(sky, 1);
    // The sky box is centred on the camera, so the view starts inside it.
    PositionEntity(sky, EntityX(camera), EntityY(camera), EntityZ(camera));

    // The ring and the start line, in the scene's style.
    const bool glow = ini.get(sec, "Mark") == "2";
    // Mark "2" selects the glowing decal; any other value, including a missing key, selects the
    // plain one.
    const std::int32_t ringTexture = LoadTexture(glow ? "circle2.png" : "circle.bmp", 1);
    const std::int32_t ringDecal = quad(200, 1);
    EntityTexture(ringDecal, ringTexture);
    // Multiplied into the ground, or added to it at half strength.
    EntityBlend(ringDecal, glow ? 3 : 2);
    EntityAlpha(ringDecal, glow ? 0.5f : 1.0f);
    EntityFX(ringDecal, 25);
    // The quad's own height of 1 keeps the decal one unit above the ring's position.
    PositionEntity(ringDecal, ring[0], 0, ring[1]);

    // Marbles on the field: the players' near the start, targets round the ring.
    for (std::size_t i = 0; i < marbles.size(); ++i) {
        const float a = static_cast<float>(i) * 0.9f;
        // The first four marbles stand in a row 60 apart, from 90 left to 90 right of the start
        // and 60 past it. The rest circle the ring at radius 120, 160 or 200 by i % 3, at 0.9
        // radians per index, so i = 4 sits 160 out at 3.6 radians.
        const float r = i < 4 ? 0 : 120 + 40 * static_cast<float>(i % 3);
        const float x = i < 4 ? start[0] - 90 + 60 * static_cast<float>(i) : ring[0] + r * std::cos(a);
        const float z = i < 4 ? start[1] + 60 : ring[1] + r * std::sin(a);
        PositionEntity(marbles[i], x, 22, z);
        ShowEntity(marbles[i]);
    }
    (void)shine;
    RenderWorld();
    // Each scene's frame is saved as sceneN.bmp in the output folder.
    SaveBuffer(BackBuffer(), out + "/scene" + std::to_string(n) + ".bmp");

    for (std::int32_t e : {camera, target, light, mesh, floor, sky, ringDecal}) FreeEntity(e);
    for (std::int32_t t : {ground, lightMap, skyTexture, ringTexture}) FreeTexture(t);
    // Marbles are hidden, not freed, because every scene and sheet reuses the same set.
    for (std::int32_t m : marbles) HideEntity(m);
}

void marbleSheet(int count, const std::vector<std::int32_t>& marbles, const std::string& out) {
    const std::int32_t camera = CreateCamera();
    CameraClsColor(camera, 40, 44, 56);
    PositionEntity(camera, 0, 0, -330);
    const std::int32_t light = CreateLight(1);
    RotateEntity(light, 40, 30, 0);
    AmbientLight(90, 90, 90);
    for (int i = 0; i < count; ++i) {
        const std::int32_t m = marbles[static_cast<std::size_t>(i)];
        // Eleven marbles per row, 50 apart from x = -250, with each row 50 lower than the last: i
        // = 12 sits at (-200, 70). Each marble turns 23 degrees further about y than the one
        // before.
        PositionEntity(m, -250 + 50 * static_cast<float>(i % 11), 120 - 50 * static_cast<float>(i / 11), 0);
        RotateEntity(m, 15, static_cast<float>(i) * 23, 0);
        ShowEntity(m);
    }
    RenderWorld();
    SaveBuffer(BackBuffer(), out + "/marbles.bmp");
    for (std::int32_t m : marbles) HideEntity(m);
    FreeEntity(camera);
    FreeEntity(light);
}

// Pictures as the game shows them: on camera-facing sprites, through their
// alpha, added (flares, lens, glowing decals) or multiplied (chalk decals).
struct Shown {
    const char* file;
    // Flags passed to LoadTexture.
    int flags;
    int blend;  // entity blend: 1 alpha, 2 multiply, 3 add
};

void pictureSheet(const std::vector<Shown>& files, const std::string& out, const std::string& name) {
    const std::int32_t camera = CreateCamera();
    CameraClsColor(camera, 120, 124, 136);
    PositionEntity(camera, 0, 0, -400);
    AmbientLight(255, 255, 255);
    std::vector<std::int32_t> shown;
    constexpr int kColumns = 7;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::int32_t texture = LoadTexture(files[i].file, files[i].flags);
        // A picture that fails to load leaves its cell empty, since positions come from the list
        // index.
        if (!texture) continue;
        const std::int32_t sprite = CreateSprite();
        EntityTexture(sprite, texture);
        EntityBlend(sprite, files[i].blend);
        ScaleSprite(sprite, 26, 26);
        EntityFX(sprite, 1);
        // Seven columns 110 apart from x = -330, and rows 110 apart from y = 220: entry 8 lands at
        // (-220, 110).
        const int column = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
        PositionEntity(sprite, -330 + 110 * static_cast<float>(column), 220 - 110 * static_cast<float>(row), 0);
        shown.push_back(sprite);
    }
    RenderWorld();
    SaveBuffer(BackBuffer(), out + "/" + name);
    for (std::int32_t s : shown) FreeEntity(s);
    FreeEntity(camera);
}

// A bitmap font: the image and the cells of its descriptor.
void fontLine(const std::string& name, int x, int y, const std::string& text) {
    std::ifstream in(name + ".ftd", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::int32_t image = LoadImage(name + ".bmp");
    // The descriptor needs three mask colour bytes and at least 91 cells of 16 bytes; without them
    // nothing is drawn.
    if (!image || bytes.size() < 3 + 16 * 91) return;
    MaskImage(image, static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]),
              static_cast<unsigned char>(bytes[2]));
    // Reads the i-th 32-bit integer after the three colour bytes, in the machine's byte order.
    auto at = [&](std::size_t i) {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + 3 + 4 * i, 4);
        return v;
    };
    // Each cell is four integers: source x, source y, width and height in the image. Cells start
    // at character 32, so 91 cells reach 'z' (122), and 'A' (65) uses integers 132 to 135. Bytes
    // below 32 or past the last cell are skipped, and the pen moves right by each drawn cell's
    // width.
    const std::size_t codes = (bytes.size() - 3) / 16;
    for (unsigned char c : text) {
        if (c < 32 || c - 32u >= codes) continue;
        const std::size_t cell = (c - 32u) * 4;
        const int w = at(cell + 2);
        DrawImageRect(image, x, y, at(cell), at(cell + 1), w, at(cell + 3));
        x += w;
    }
    FreeImage(image);
}

void fontSheet(const std::string& out) {
    SetBuffer(BackBuffer());
    ClsColor(40, 60, 110);
    Cls();
    const std::int32_t atlas = LoadImage("menufont.png");
    if (atlas) DrawImage(atlas, 8, 8);
    const std::string sample = "Jogada de Ana: 3 bolinhas! \xC1gua, p\xE1tio, c\xE2nion, a\xE7\xE3o";
    fontLine("txtGame", 280, 20, sample);
    fontLine("txtGame2", 280, 60, sample);
    fontLine("txtsmall", 280, 100, sample);
    fontLine("txtGame", 280, 140, "The quick brown fox jumps over 12 marbles.");
    SaveBuffer(BackBuffer(), out + "/fonts.bmp");
}

// Set by main before runProgram, because program takes no arguments.
std::string outFolder;

void program() {
    Graphics3D(800, 600, 0, 2);
    // Relative names, this one included, resolve inside the data folder that main changed to.
    const Ini ini("mirk.ini");
    const int textures = std::stoi(ini.get("General", "NumTextures"));
    const std::int32_t shine = LoadTexture("spheremap.png", 67);
    std::vector<std::int32_t> marbles;
    for (int i = 1; i <= textures; ++i) {
        char name[32];
        // Marble textures are tex001.jpg, tex002.jpg and so on, up to NumTextures.
        std::snprintf(name, sizeof name, "tex%03d.jpg", i);
        const std::int32_t m = marble(LoadTexture(name, 1), shine);
        // Hidden until a sheet or a scene shows it.
        HideEntity(m);
        marbles.push_back(m);
    }
    marbleSheet(textures, marbles, outFolder);
    // At most twelve marbles go on the field: four at the start and the rest round the ring.
    const std::vector<std::int32_t> onField(marbles.begin(), marbles.begin() + std::min<std::size_t>(12, marbles.size()));
    // SceneCount is parsed again on each pass; scenes run from 1 to that count.
    for (int n = 1; n <= std::stoi(ini.get("General", "SceneCount")); ++n) scene(ini, n, outFolder, onField, shine);
    pictureSheet({{"spheremap.png", 3, 1}, {"Shadow.png", 3, 1}, {"Select.tga", 3, 1}, {"arrow.tga", 50, 1},
                  {"flame.png", 34, 1}, {"powerbar.tga", 2, 1}, {"mouse.tga", 50, 1},
                  {"flare1.bmp", 1, 3}, {"flare2.bmp", 1, 3}, {"lens1.jpg", 1, 3}, {"lens2.jpg", 1, 3},
                  {"lens3.jpg", 1, 3}, {"lens4.jpg", 1, 3}, {"marca2.png", 1, 3},
                  {"circle2.png", 1, 3}, {"marca.bmp", 1, 2}, {"circle.bmp", 1, 2}, {"menubar.png", 2, 1},
                  {"selbar.png", 2, 1}, {"frame.png", 2, 1}, {"arrow1.png", 2, 1}, {"arrow2.png", 2, 1},
                  {"mirk.ico", 2, 1}, {"scene1.bmp", 1, 1}, {"scene2.bmp", 1, 1}, {"scene3.bmp", 1, 1},
                  {"scene4.bmp", 1, 1}, {"grass.jpg", 1, 1}},
                 outFolder, "textures.bmp");
    fontSheet(outFolder);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: trelm-data-preview DATA_FOLDER OUT_FOLDER\n");
        return 2;
    }
    outFolder = argv[2];
    // A relative output folder is made absolute against PWD, or "." when PWD is unset, before the
    // chdir below would change what it points to.
    if (!outFolder.empty() && outFolder.front() != '/') outFolder = std::string(std::getenv("PWD") ? std::getenv("PWD") : ".") + "/" + outFolder;
    if (::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "trelm-data-preview: no folder %s\n", argv[1]);
        return 1;
    }
    // runProgram's result becomes the exit status.
    return runProgram(program, "");
}
