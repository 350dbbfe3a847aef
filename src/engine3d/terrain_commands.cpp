// Terrain commands: making terrains from a size or a heightmap picture, their
// detail, shading and heights, and heights under world points.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/terrain.hpp"
#include "engine3d/terrain_heightmap.hpp"
#include "engine3d/world.hpp"
#include "language/runtime_string.hpp"

namespace trelm::e3d {

namespace {

// Every command below resolves its handle here. A model that is not a terrain raises a runtime
// error instead of returning, so no command ever works on a null terrain.
Terrain& terrainFor(std::int32_t handle) {
    Terrain* t = modelFor(handle).asTerrain();
    if (!t) raiseRuntimeError("Entity is not a terrain");
    return *t;
}

// The world point on the terrain's surface straight above or below (x, y, z), in terrain space.
Vec3 surfacePoint(std::int32_t terrain, float x, float y, float z) {
    Terrain& t = terrainFor(terrain);
    const Transform& placed = t.worldTransform();
    // Moves the world point into the terrain's own space, where x and z are positions on the
    // height grid.
    const Vec3 p = inverse(placed).apply({x, y, z});
    // Only the height is replaced, by the interpolated surface height at that grid position, and
    // the point is then mapped back to world space. For a rotated terrain the returned x and z can
    // therefore differ from the input's.
    return placed.apply({p.x, t.interpolatedHeight(p.x, p.z), p.z});
}

}  // namespace

extern "C" {

std::int32_t cmd_CreateTerrain(std::int32_t grid_size, std::int32_t parent) {
    World& w = world();
    Entity* p = parentFor(parent);
    // Terrain::validSize alone decides which grid sizes are accepted. Any other size stops with a
    // runtime error before an entity is made.
    if (!Terrain::validSize(grid_size)) raiseRuntimeError("Illegal terrain size");
    return w.insert(std::make_unique<Terrain>(grid_size), p).handle();
}

std::int32_t cmd_LoadTerrain(RuntimeString* heightmap_file, std::int32_t parent) {
    const std::string file = takeString(heightmap_file);
    World& w = world();
    Entity* p = parentFor(parent);
    std::optional<Heightmap> map;
    // Captures nothing, so it converts to the plain function pointer loadHeightmap takes. It
    // matches the two checks below, so a picture of refused size can be measured from its header
    // without being decoded.
    const auto usable = [](int width, int height) { return width == height && Terrain::validSize(width); };
    // Without a display no picture is loaded, map stays empty, and the result is reported as a
    // load failure.
    if (w.display()) map = loadHeightmap(file, *w.display(), usable);
    if (!map) raiseRuntimeError("Unable to load heightmap image");
    // loadHeightmap returns a measured picture with empty levels when usable refuses its size.
    // These checks therefore run before levels is read, and the copy below only ever sees a full
    // square grid.
    if (map->width != map->height) raiseRuntimeError("Terrain must be square");
    if (!Terrain::validSize(map->width)) raiseRuntimeError("Illegal terrain size");
    const int n = map->width;
    // The picture's top row is the far (high z) edge.
    std::vector<std::uint8_t> heights(map->levels.size());
    // Flips the rows. For n = 4, terrain row z = 0 takes picture row 3 (levels 12..15), and z = 3
    // takes picture row 0.
    for (int z = 0; z < n; ++z)
        std::copy_n(map->levels.begin() + static_cast<std::ptrdiff_t>(n - 1 - z) * n, n,
                    heights.begin() + static_cast<std::ptrdiff_t>(z) * n);
    // Every error above is raised before this insert, so a failed load leaves no entity in the
    // world.
    Terrain& t = w.insert(std::make_unique<Terrain>(n), p);
    t.setHeights(heights);
    return t.handle();
}

void cmd_TerrainDetail(std::int32_t terrain, std::int32_t detail_level, std::int32_t morph) {
    // Any nonzero morph counts as true.
    terrainFor(terrain).setDetail(detail_level, morph != 0);
}

void cmd_TerrainShading(std::int32_t terrain, std::int32_t enable) { terrainFor(terrain).shading = enable != 0; }

std::int32_t cmd_TerrainSize(std::int32_t terrain) { return terrainFor(terrain).size(); }

float cmd_TerrainHeight(std::int32_t terrain, std::int32_t terrain_x, std::int32_t terrain_z) {
    // Reads the grid height at integer grid coordinates, unlike TerrainY, which interpolates under
    // a world point.
    return terrainFor(terrain).height(terrain_x, terrain_z);
}

void cmd_ModifyTerrain(std::int32_t terrain, std::int32_t terrain_x, std::int32_t terrain_z, float height,
                       std::int32_t realtime) {
    // Any nonzero realtime counts as true.
    terrainFor(terrain).modify(terrain_x, terrain_z, height, realtime != 0);
}

float cmd_TerrainX(std::int32_t terrain, float world_x, float world_y, float world_z) {
    // TerrainX, TerrainY and TerrainZ each recompute the whole surface point and keep one
    // coordinate.
    return surfacePoint(terrain, world_x, world_y, world_z).x;
}

float cmd_TerrainY(std::int32_t terrain, float world_x, float world_y, float world_z) {
    return surfacePoint(terrain, world_x, world_y, world_z).y;
}

float cmd_TerrainZ(std::int32_t terrain, float world_x, float world_y, float world_z) {
    return surfacePoint(terrain, world_x, world_y, world_z).z;
}

}  // extern "C"

void linkTerrainCommands(Registrar& r) {
    // In these specs the leading mark gives the return type (% int, # float, $ string, none for no
    // result). Each parameter carries the same marks, and =0 gives its default.
    TRELM_COMMAND(r, "%CreateTerrain%grid_size%parent=0", cmd_CreateTerrain);
    TRELM_COMMAND(r, "%LoadTerrain$heightmap_file%parent=0", cmd_LoadTerrain);
    TRELM_COMMAND(r, "TerrainDetail%terrain%detail_level%morph=0", cmd_TerrainDetail);
    TRELM_COMMAND(r, "TerrainShading%terrain%enable", cmd_TerrainShading);
    TRELM_COMMAND(r, "%TerrainSize%terrain", cmd_TerrainSize);
    TRELM_COMMAND(r, "#TerrainHeight%terrain%terrain_x%terrain_z", cmd_TerrainHeight);
    TRELM_COMMAND(r, "ModifyTerrain%terrain%terrain_x%terrain_z#height%realtime=0", cmd_ModifyTerrain);
    TRELM_COMMAND(r, "#TerrainX%terrain#world_x#world_y#world_z", cmd_TerrainX);
    TRELM_COMMAND(r, "#TerrainY%terrain#world_x#world_y#world_z", cmd_TerrainY);
    TRELM_COMMAND(r, "#TerrainZ%terrain#world_x#world_y#world_z", cmd_TerrainZ);
}

}  // namespace trelm::e3d
