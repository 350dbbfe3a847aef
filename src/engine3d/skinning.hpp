// Skinned meshes: bone entities deform a mesh's vertices each time it is
// drawn. Each bone's matrix maps the mesh as it was bound into the world
// through the bone's render transform; a vertex follows its one bone, or the
// weighted sum of up to four. The mesh keeps its undeformed vertices and gets
// the deformed ones, in world space, in its surfaces' device meshes.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine3d/mesh.hpp"
#include "engine3d/object_watch.hpp"

namespace trelm {
class DeviceMesh;
}

namespace trelm::e3d {

struct Frustum;

class Skin final : private ObjectWatcher {
public:
    // The bones as they stand now are the bind pose.
    Skin(Mesh& mesh, std::vector<Object*> bones);
    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // For the copy of the mesh: bones copied along with it (under `copiedRoot`)
    // become their copies; others stay shared.
    std::unique_ptr<Skin> copyFor(const Entity& copiedRoot) const;

    // Null where a bone was freed: its vertices then keep their bind pose
    // relative to the mesh.
    const std::vector<Object*>& bones() const { return bones_; }

    // This frame's bone matrices; false when the deformed mesh lies outside
    // the frustum (null: no culling). Culling uses each bone's share of the
    // vertices, which weights summing to 1 keep within the bones' boxes.
    bool prepare(Mesh& mesh, const Frustum* frustum);
    // A surface drawn opaque is deformed at once; a blended one when its
    // queue is drawn, since the mesh's copies share the device meshes.
    void deformNow(const Surface& surface, DeviceMesh& target) const;
    void deformLater(const Surface& surface, DeviceMesh& target) { later_.emplace_back(&surface, &target); }
    void deformDeferred();

private:
    struct BoneMatrix {
        Transform m;
        Mat3 normals;  // cofactor: normals without renormalising
    };

    Skin(std::vector<Object*> bones, const Transform& meshWorld);
    Skin(std::vector<Object*> bones, std::vector<Transform> bindInverse);
    void objectGone(const Object& object) override;
    std::size_t boneOf(std::uint8_t index) const { return index < bones_.size() ? index : 0; }
    // The world box of the deformed vertices, from each bone's box in its own space.
    Box worldBox(MeshData& data);

    std::vector<Object*> bones_;
    std::vector<Transform> bindInverse_;  // the mesh's space when bound -> the bone's
    std::vector<BoneMatrix> matrices_;
    std::vector<Box> boneBoxes_;
    int boxVersion_ = -1;
    std::vector<std::pair<const Surface*, DeviceMesh*>> later_;
};

// CopyEntity: the copy of a skinned mesh gets its own skin.
void copySkin(Object& source, Object& copy, const Entity& copiedRoot);

}  // namespace trelm::e3d
