// The collision scene (bench/scene/collision_scene.hpp) in a reference engine
// (Irrlicht): an octree triangle selector over the field and, per marble and
// update, the collision manager's swept-ellipsoid response (what its
// collision-response animator does), with the same moves. Prints
// microseconds per update. No window: the null driver.
//
//   trelm-bench-irrlicht-collision [updates]
#include <irrlicht.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../scene/collision_scene.hpp"

using namespace irr;
namespace cs = collision_scene;

// Runs the collision scene for the update count in the first argument (2000 by default) and
// reports the mean time of one update, in which every marble moves once.
int main(int argc, char** argv) {
    const int updates = argc > 1 ? std::atoi(argv[1]) : 2000;
    SIrrlichtCreationParameters p;
    // The null driver draws nothing, so the timed loop measures only the selector and the
    // collision manager.
    p.DriverType = video::EDT_NULL;
    p.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(p);
    if (!device) return 1;
    scene::ISceneManager* smgr = device->getSceneManager();

    std::vector<standard_scene::FieldVertex> vertices;
    std::vector<std::uint16_t> indices;
    cs::field(vertices, indices);
    // Colours and texture coordinates are filler here; a collision needs only positions.
    auto* buffer = new scene::SMeshBuffer();
    for (const auto& v : vertices)
        buffer->Vertices.push_back(video::S3DVertex(v.x, v.y, v.z, v.nx, v.ny, v.nz, video::SColor(255, 255, 255, 255), 0, 0));
    for (std::uint16_t i : indices) buffer->Indices.push_back(i);
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    // The mesh has taken its own reference to the buffer, so this one is released; the mesh is
    // released the same way after the selector is built.
    buffer->drop();
    mesh->recalculateBoundingBox();
    scene::IMeshSceneNode* field = smgr->addMeshSceneNode(mesh);
    // An octree over the field's triangles, with at most 128 triangles in a node before it is
    // split.
    scene::ITriangleSelector* selector = smgr->createOctreeTriangleSelector(mesh, field, 128);
    mesh->drop();
    scene::ISceneCollisionManager* collisions = smgr->getSceneCollisionManager();

    std::vector<core::vector3df> marbles;
    for (int i = 0; i < cs::kMarbles; ++i) {
        const cs::Point s = cs::start(i);
        marbles.emplace_back(s.x, s.y, s.z);
    }
    // Equal radii on all three axes make the swept ellipsoid a sphere of kRadius.
    const core::vector3df radius(cs::kRadius, cs::kRadius, cs::kRadius);
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < updates; ++step)
        for (int i = 0; i < cs::kMarbles; ++i) {
            const cs::Point d = cs::move(i, step);
            core::triangle3df triangle;
            core::vector3df hit;
            bool falling = false;
            scene::ISceneNode* node = nullptr;
            // The returned position replaces the marble's own, so each update starts where the
            // last slide ended. The triangle, hit point, falling flag and node that come back are
            // not used.
            marbles[static_cast<std::size_t>(i)] = collisions->getCollisionResultPosition(
                selector, marbles[static_cast<std::size_t>(i)], radius, core::vector3df(d.x, d.y, d.z), triangle, hit,
                falling, node, 0.0005f, core::vector3df(0, 0, 0));
        }
    // For example, 2000 updates that take 0.5 s print 0.5 * 1e6 / 2000 = 250 us per update.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("reference engine (Irrlicht) collisions: %.1f us per update of %d marbles over %d updates\n",
                seconds * 1e6 / updates, cs::kMarbles, updates);
    selector->drop();
    device->drop();
    return 0;
}
