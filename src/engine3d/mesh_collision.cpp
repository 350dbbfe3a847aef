// Meshes as collision and pick targets: their geometry through the mesh
// data's collision tree.
#include "engine3d/collision_tree.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/world.hpp"

namespace trelm::e3d {

MeshData::MeshData() = default;
MeshData::~MeshData() = default;

const CollisionTree& MeshData::collisionTree() {
    if (!tree_ || treeVersion_ != version) {
        tree_ = std::make_unique<CollisionTree>(*this);
        treeVersion_ = version;
    }
    return *tree_;
}

bool Mesh::collide(const SweepLine& line, CollisionInfo& info, const Transform& world) {
    float scratch = 0;
    World* w = World::active();
    return data().collisionTree().sweep(line, world, info, w ? w->stats[0] : scratch);
}

}  // namespace trelm::e3d
