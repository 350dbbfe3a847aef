// The scene meshes (the walls and what stands on the field, which marbles
// bounce off), the floors and the sky boxes of the four scenes.
#include "models/scenes.hpp"

#include <cmath>

#include "data_folder.hpp"
#include "models/scene_textures.hpp"
#include "noise.hpp"

namespace assets {

namespace {

using trelm::t3d::Brush;
using trelm::t3d::File;
using trelm::t3d::Texture;

// Brushes of a scene mesh, each with one texture of the same name.
class Materials {
public:
    // Appends a texture and a brush whose single texture entry is that texture's index; since each
    // call adds one of each, brush and texture indices stay equal. Returns the brush index that
    // MeshBuilder calls take.
    int add(const std::string& name, const std::string& texture, float shininess = 0, float alpha = 1) {
        Texture t;
        t.file = texture;
        t.flags = 9;  // colour, mipmapped
        file_.textures.push_back(t);
        Brush b;
        b.name = name;
        b.shininess = shininess;
        b.alpha = alpha;
        b.textures = {static_cast<int>(file_.textures.size()) - 1};
        file_.brushes.push_back(b);
        return static_cast<int>(file_.brushes.size()) - 1;
    }
    // Returns a reference, which lets sceneModel move the file out at the end; mat is not used
    // after that.
    File& file() { return file_; }

private:
    File file_;
};

// Points counterclockwise in x-z starting at angle 0, i.e. (x + radius, z); the first point is not
// repeated at the end.
std::vector<std::array<float, 2>> circleLine(float x, float z, float radius, int sides) {
    std::vector<std::array<float, 2>> line;
    for (int i = 0; i < sides; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
        line.push_back({x + radius * std::cos(a), z + radius * std::sin(a)});
    }
    return line;
}

// A rough lump: rocks, bushes, boulders.
void lump(MeshBuilder& m, int brush, V3 centre, V3 radii, std::uint32_t seed, float roughness) {
    const Noise noise(seed);
    // Each direction's radius scale is 1 - roughness/2 + roughness * noise, so roughness 0.4 gives
    // 0.8..1.2; the noise is sampled by azimuth and height.
    m.sphere(brush, centre, radii, 10, 16, [&](V3 d) {
        const double a = std::atan2(d[2], d[0]);
        return static_cast<float>(1 - roughness / 2 + roughness * noise.fractal(a * 1.6 + 10, d[1] * 2.5 + 10, 3));
    });
}

void box(MeshBuilder& m, int brush, V3 lo, V3 hi) {
    const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    // Texture repeats once per 100 units; a planter of radius 30 is 60 wide, so w = 0.6.
    const float w = (x1 - x0) / 100, h = (y1 - y0) / 100, d = (z1 - z0) / 100;
    // Five faces with outward normals; the bottom is left open.
    m.quad(brush, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}, {0, 0, -1}, 0, 0, w, h);
    m.quad(brush, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}, {0, 0, 1}, 0, 0, w, h);
    m.quad(brush, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {-1, 0, 0}, 0, 0, d, h);
    m.quad(brush, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}, {1, 0, 0}, 0, 0, d, h);
    m.quad(brush, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, {0, 1, 0}, 0, 0, w, d);
}

File sceneModel(const SceneSpec& s) {
    Materials mat;
    MeshBuilder m;
    // Multiplies the scene number so each scene's wall lumps (seed + i) get different shapes.
    const std::uint32_t seed = static_cast<std::uint32_t>(s.number) * 7919u;
    switch (s.style) {
    case Style::Garden: {
        const int stone = mat.add("stone", "stone.jpg", 0.1f);
        const int hedge = mat.add("hedge", "hedge.jpg");
        m.band(stone, circleLine(0, 0, s.wallRadius, 32), true, -5, s.wallHeight, 40, 1 / 120.0f, 1 / 120.0f);
        // A hedge beyond the kerb closes the view.
        for (int i = 0; i < 28; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / 28;
            const float r = s.wallRadius + 150;
            lump(m, hedge, {r * std::cos(a), 50, r * std::sin(a)}, {120, 95, 120}, seed + static_cast<std::uint32_t>(i), 0.35f);
        }
        break;
    }
    case Style::Beach: {
        const int wood = mat.add("wood", "wood.jpg");
        const int rock = mat.add("rock", "rock.jpg", 0.05f);
        m.band(wood, circleLine(0, 0, s.wallRadius, 36), true, -5, s.wallHeight, 30, 1 / 90.0f, 1 / 90.0f);
        // One post per side of the 36-sided fence, 22 outside it.
        for (int i = 0; i < 36; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / 36;
            const float r = s.wallRadius + 22;
            m.cylinder(wood, {r * std::cos(a), -5, r * std::sin(a)}, 13, 85, 8, true, 1);
        }
        // Dunes of rock and sand beyond the fence.
        for (int i = 0; i < 14; ++i) {
            // The +0.5 puts rocks half a step off angle zero.
            const float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / 14;
            const float r = s.wallRadius + 260;
            lump(m, rock, {r * std::cos(a), 10, r * std::sin(a)}, {190, 110, 150}, seed + static_cast<std::uint32_t>(i), 0.5f);
        }
        break;
    }
    case Style::Courtyard: {
        const int brick = mat.add("brick", "brick.jpg");
        const int stone = mat.add("stone", "stone.jpg", 0.15f);
        // Octagon corners at ±r and ±0.67r; r = 1050 gives c of about 703.5. A stone pillar stands
        // on each corner.
        const float r = s.wallRadius, c = s.wallRadius * 0.67f;
        const std::vector<std::array<float, 2>> octagon = {{-r, -c}, {-c, -r}, {c, -r}, {r, -c},
                                                           {r, c},   {c, r},   {-c, r}, {-r, c}};
        m.band(brick, octagon, true, -5, s.wallHeight, 50, 1 / 160.0f, 1 / 160.0f);
        for (const auto& corner : octagon) m.cylinder(stone, {corner[0], -5, corner[1]}, 42, s.wallHeight + 40, 12, true, 2);
        break;
    }
    case Style::Canyon: {
        const int rock = mat.add("rock", "rock.jpg", 0.05f);
        m.band(rock, circleLine(0, 0, s.wallRadius, 32), true, -5, s.wallHeight, 60, 1 / 150.0f, 1 / 150.0f);
        for (int i = 0; i < 30; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / 30;
            // Spread taken from (i * 37) % 5 and (i * 53) % 7; i = 1 gives radius wallRadius + 110
            // and size about 153.3.
            const float r = s.wallRadius + 90 + 40 * static_cast<float>((i * 37) % 5) / 4;
            const float size = 120 + 50 * static_cast<float>((i * 53) % 7) / 6;
            lump(m, rock, {r * std::cos(a), size * 0.3f, r * std::sin(a)}, {size, size * 0.9f, size}, seed + static_cast<std::uint32_t>(i), 0.45f);
        }
        break;
    }
    }

    // What stands on the field.
    int stone = -1, hedge = -1, water = -1, rock = -1;
    // Looks up a brush by name once per material and caches it in slot; a brush of that name from
    // the wall section is reused, so its shininess and alpha win. Garden's stone keeps 0.1 even
    // when a pillar asks for 0.15.
    auto brushOf = [&](int& slot, const char* name, const char* texture, float shine = 0, float alpha = 1) {
        if (slot < 0) {
            for (std::size_t i = 0; i < mat.file().brushes.size(); ++i)
                if (mat.file().brushes[i].name == name) slot = static_cast<int>(i);
            if (slot < 0) slot = mat.add(name, texture, shine, alpha);
        }
        return slot;
    };
    // Lump seeds for obstacles start at 100 and rise by one per lump, independent of the scene
    // number.
    std::uint32_t n = 100;
    for (const Obstacle& o : s.obstacles) {
        switch (o.kind) {
        case Obstacle::Kind::Fountain: {
            const int st = brushOf(stone, "stone", "stone.jpg", 0.1f);
            const int wa = brushOf(water, "water", "water.jpg", 0.9f, 0.85f);
            // A stone rim 10 inside the obstacle's radius, a water surface at height 30 inside it,
            // then a column and a wider top.
            m.band(st, circleLine(o.x, o.z, o.radius - 10, 24), true, -5, 40, 22, 1 / 80.0f, 1 / 80.0f);
            m.cylinder(wa, {o.x, 30, o.z}, o.radius - 18, 0, 24, true);
            m.cylinder(st, {o.x, 0, o.z}, 20, 85, 12, true, 1);
            m.cylinder(st, {o.x, 85, o.z}, 48, 10, 16, true, 2);
            break;
        }
        case Obstacle::Kind::Bush:
            // The bush's centre is raised by 0.55 radius and its height squashed to 0.85.
            lump(m, brushOf(hedge, "hedge", "hedge.jpg"), {o.x, o.radius * 0.55f, o.z}, {o.radius, o.radius * 0.85f, o.radius}, n++, 0.3f);
            break;
        case Obstacle::Kind::Rock:
            lump(m, brushOf(rock, "rock", "rock.jpg", 0.05f), {o.x, o.radius * 0.3f, o.z}, {o.radius, o.radius * 0.75f, o.radius}, n++, 0.45f);
            break;
        case Obstacle::Kind::Planter: {
            const int st = brushOf(stone, "stone", "stone.jpg", 0.15f);
            box(m, st, {o.x - o.radius, -5, o.z - o.radius}, {o.x + o.radius, 55, o.z + o.radius});
            lump(m, brushOf(hedge, "hedge", "hedge.jpg"), {o.x, 95, o.z}, {o.radius * 0.9f, 60, o.radius * 0.9f}, n++, 0.3f);
            break;
        }
        case Obstacle::Kind::Pillar:
            m.cylinder(brushOf(stone, "stone", "stone.jpg", 0.15f), {o.x, -5, o.z}, o.radius, 150, 12, true, 2);
            break;
        }
    }

    // Moves the brushes and textures out of mat, then names the root and attaches the built mesh.
    File file = std::move(mat.file());
    file.root.name = s.mesh;
    file.root.mesh = m.take();
    return file;
}

// The ground: a grid (so that lights fall on it smoothly) with texture
// coordinates 0..1 across it.
File floorModel(const SceneSpec& s) {
    MeshBuilder m;
    constexpr int kCells = 16;
    // 16 x 16 cells of 250 units each when kFloorHalf is 2000.
    const float step = 2 * kFloorHalf / kCells;
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const float x0 = -kFloorHalf + static_cast<float>(i) * step, x1 = x0 + step;
            // Row j = 0 is at +z with v = 0, matching worldOf in the light maps, so the light map
            // lines up with the floor.
            const float z1 = kFloorHalf - static_cast<float>(j) * step, z0 = z1 - step;
            const float u0 = static_cast<float>(i) / kCells, u1 = static_cast<float>(i + 1) / kCells;
            const float v0 = static_cast<float>(j) / kCells, v1 = static_cast<float>(j + 1) / kCells;
            m.quad(0, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {x0, 0, z0}, {0, 1, 0}, u0, v0, u1, v1);
        }
    File file;
    Brush ground;
    ground.name = "ground";
    // A single brush, index 0, which every quad above uses; no texture is attached to it here.
    file.brushes = {ground};
    file.root.name = s.floor;
    file.root.mesh = m.take();
    return file;
}

File skyModel(const SceneSpec& s) {
    MeshBuilder m;
    for (const SkyFace& f : skyFaces()) {
        // Scales the unit cube by kSkyHalf, so each face is 3600 units square.
        const V3 tl = f.topLeft * kSkyHalf, tr = tl + f.right * (2 * kSkyHalf);
        const V3 br = tr + f.down * (2 * kSkyHalf), bl = tl + f.down * (2 * kSkyHalf);
        const auto [u0, v0, u1, v1] = skyCellUv(f.cell);
        const V3 centre = tl + f.right * kSkyHalf + f.down * kSkyHalf;
        // The normal is the negated face centre, pointing inward towards the camera; UVs come from
        // the face's inset atlas cell.
        m.quad(0, tl, tr, br, bl, centre * -1.0f, u0, v0, u1, v1);
    }
    File file;
    Brush sky;
    sky.name = "sky";
    sky.fx = 1;  // full bright
    file.brushes = {sky};
    file.root.name = s.skyBox;
    file.root.mesh = m.take();
    return file;
}

void writeModel(DataFolder& out, const std::string& path, const File& file) {
    // Serialises the model with trelm::t3d::write and stores the bytes at path.
    out.write(path, trelm::t3d::write(file));
}

}  // namespace

File sceneModelOf(const SceneSpec& scene) { return sceneModel(scene); }
File floorModelOf(const SceneSpec& scene) { return floorModel(scene); }

// Each scene's three models are written first, then every texture.
void makeScenes(DataFolder& out) {
    for (const SceneSpec& s : sceneSpecs()) {
        writeModel(out, s.mesh, sceneModel(s));
        writeModel(out, s.floor, floorModel(s));
        writeModel(out, s.skyBox, skyModel(s));
    }
    makeSceneTextures(out);
}

}  // namespace assets
