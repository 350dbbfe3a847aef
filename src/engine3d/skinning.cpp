/*
 * Deforms a mesh by its bones. Construction records, for each bone, the bind inverse that maps the
 * mesh's world space at bind time into the bone's space, and watches each bone so a freed one
 * becomes null. Each frame, prepare composes every bone's render transform with its bind inverse
 * into a matrix plus a cofactor for normals, and can cull using a world box built from cached
 * per-bone boxes. deformNow then writes world-space vertices into a device mesh, while deformLater
 * queues a surface for deformDeferred. prepare must run first, since deforming reads its matrices;
 * it also drops queued work left over from the last frame.
 */
#include "engine3d/skinning.hpp"

#include <algorithm>

#include "engine3d/animation.hpp"
#include "engine3d/frustum.hpp"
#include "platform/render/device_mesh.hpp"

namespace trelm::e3d {

namespace {

// A null bone gets the identity transform.
std::vector<Transform> bindInverses(const Transform& meshWorld, const std::vector<Object*>& bones) {
    std::vector<Transform> inverses;
    for (Object* b : bones) inverses.push_back(b ? compose(inverse(b->worldTransform()), meshWorld) : Transform{});
    return inverses;
}

void grow(Box& box, const Vec3& p) {
    for (int a = 0; a < 3; ++a) {
        box.min[a] = std::min(box.min[a], p[a]);
        box.max[a] = std::max(box.max[a], p[a]);
    }
}

// Counts the filled slots up to four, stopping at the first 255. For example, bones {3, 7, 255, 2}
// count as 2, and the last slot is ignored.
int boneCount(const Vertex& v) {
    int n = 0;
    while (n < 4 && v.bones[static_cast<std::size_t>(n)] != 255) ++n;
    return n;
}

}  // namespace

// With no bones, the mesh becomes its own only bone. Its bind inverse is then the identity, and
// vertices simply follow the mesh's render transform.
Skin::Skin(Mesh& mesh, std::vector<Object*> bones)
    : Skin(bones.empty() ? std::vector<Object*>{&mesh} : std::move(bones), mesh.worldTransform()) {}

Skin::Skin(std::vector<Object*> bones, const Transform& meshWorld) : Skin(bones, bindInverses(meshWorld, bones)) {}

Skin::Skin(std::vector<Object*> bones, std::vector<Transform> bindInverse)
    : bones_(std::move(bones)), bindInverse_(std::move(bindInverse)), matrices_(bones_.size()) {
    // Every non-null bone is watched so objectGone can null it; the destructor unwatches the same
    // bones.
    for (Object* b : bones_)
        if (b) watch(*b, *this);
}

Skin::~Skin() {
    for (Object* b : bones_)
        if (b) unwatch(*b, *this);
}

// Every slot holding the freed object becomes null. Its bind inverse is kept, and prepare then
// uses the mesh's render transform for that slot.
void Skin::objectGone(const Object& object) {
    std::replace(bones_.begin(), bones_.end(), const_cast<Object*>(&object), static_cast<Object*>(nullptr));
}

// A bone that is the copied root, or lies under it, and has a copy target maps to that copy; any
// other bone stays shared. The bind inverses are reused unchanged.
std::unique_ptr<Skin> Skin::copyFor(const Entity& copiedRoot) const {
    std::vector<Object*> bones;
    for (Object* b : bones_) {
        const bool copied = b && (b == &copiedRoot || copiedRoot.isAncestorOf(b)) && b->copyTarget;
        bones.push_back(copied ? b->copyTarget : b);
    }
    return std::unique_ptr<Skin>(new Skin(std::move(bones), bindInverse_));
}

bool Skin::prepare(Mesh& mesh, const Frustum* frustum) {
    later_.clear();
    const Transform& meshRender = mesh.renderTransform();
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        // A null bone takes the mesh's render transform directly, without its bind inverse.
        const Transform m = bones_[i] ? compose(bones_[i]->renderTransform(), bindInverse_[i]) : meshRender;
        matrices_[i] = {m, cofactor(m.m)};
    }
    if (!frustum) return true;
    const Box box = worldBox(mesh.data());
    // An empty box, such as a mesh with no vertices, counts as not drawn.
    if (box.empty()) return false;
    const std::array<Vec3, 8> corners = box.corners();
    return !frustum->outside(corners);
}

Box Skin::worldBox(MeshData& data) {
    // The per-bone boxes are rebuilt only when the mesh data's version changes; the starting -1
    // forces the first build.
    if (boxVersion_ != data.version) {
        boneBoxes_.assign(bones_.size(), Box{});
        for (const auto& s : data.surfaces)
            for (const Vertex& v : s->vertices()) {
                // A vertex with no bones is still boxed once, through boneOf on its first slot.
                const int n = std::max(boneCount(v), 1);
                for (int k = 0; k < n; ++k) {
                    // Bone indices past the end of the list fall back to bone 0.
                    const std::size_t b = boneOf(v.bones[static_cast<std::size_t>(k)]);
                    // Each box is kept in its bone's space: the bind inverse maps the bind-pose
                    // position there.
                    grow(boneBoxes_[b], bindInverse_[b].apply(v.position));
                }
            }
        boxVersion_ = data.version;
    }
    Box world;
    for (std::size_t b = 0; b < bones_.size(); ++b) {
        if (boneBoxes_[b].empty()) continue;
        // The bone's current matrix is affine, so the eight transformed corners of its box bound
        // every vertex it carries.
        for (const Vec3& c : boneBoxes_[b].corners()) grow(world, matrices_[b].m.apply(c));
    }
    return world;
}

void Skin::deformNow(const Surface& surface, DeviceMesh& target) const {
    const int nv = surface.vertexCount();
    DeviceVertex* out = target.lock(false);
    for (int i = 0; i < nv; ++i) {
        const Vertex& v = surface.vertex(i);
        const int n = boneCount(v);
        Vec3 p, normal;
        // A vertex with one bone or none moves rigidly; no bone means matrix 0. The cofactor keeps
        // the normal's direction without renormalising.
        if (n <= 1) {
            const BoneMatrix& m = matrices_[n == 0 ? 0 : boneOf(v.bones[0])];
            p = m.m.apply(v.position);
            normal = m.normals.apply(v.normal);
        } else {
            // The weights are used as stored. With weights 0.25 and 0.75 on bones A and B, p =
            // 0.25·A(v) + 0.75·B(v). The blended normal is renormalised afterwards.
            for (int k = 0; k < n; ++k) {
                const auto slot = static_cast<std::size_t>(k);
                const BoneMatrix& m = matrices_[boneOf(v.bones[slot])];
                p += m.m.apply(v.position) * v.weights[slot];
                normal += m.normals.apply(v.normal) * v.weights[slot];
            }
            normal = normalized(normal);
        }
        // Positions and normals are written in world space; colour and both UV sets are copied
        // from the source vertex.
        out[i] = {p.x, p.y, p.z, normal.x, normal.y, normal.z, v.argb, v.u0, v.v0, v.u1, v.v1};
    }
    target.unlock(0, nv);
}

void Skin::deformDeferred() {
    // The queued pairs are raw pointers, so the surfaces and device meshes must outlive the
    // frame's call.
    for (const auto& [surface, target] : later_) deformNow(*surface, *target);
    later_.clear();
}

void copySkin(Object& source, Object& copy, const Entity& copiedRoot) {
    Model* from = source.asModel();
    Model* to = copy.asModel();
    Mesh* mesh = from ? from->asMesh() : nullptr;
    Mesh* meshCopy = to ? to->asMesh() : nullptr;
    // A skin is made only when both objects are meshes and the source has a skin.
    if (mesh && meshCopy && mesh->skin()) meshCopy->setSkin(mesh->skin()->copyFor(copiedRoot));
}

// The bones as they stand at this call become the bind pose.
void makeSkinned(Mesh& mesh, std::vector<Object*> bones, int length) {
    mesh.setSkin(std::make_unique<Skin>(mesh, std::move(bones)));
    giveKeyframeAnimator(mesh, length);
}

}  // namespace trelm::e3d
