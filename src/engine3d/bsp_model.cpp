/*
 * BspData turns a parsed level into drawable state: one texture per level texture, one lightmap
 * texture per lightmap, one brush per draw group, a collision mesh, and device meshes made lazily
 * on first draw. BspModel entities share one BspData. Each render moves the eye and frustum into
 * the level's local space and finds the camera's cluster. It then walks the node tree, dropping
 * boxes outside the frustum and leaves whose cluster cannot be seen, and lists each drawable face
 * once. Last, it queues merged triangle ranges per group. flushQueue sets the level's ambient
 * before the base flush, and collide sweeps the shared collision tree.
 */
#include "engine3d/bsp_model.hpp"

#include <algorithm>
#include <cmath>

#include "engine3d/collision_tree.hpp"
#include "engine3d/frustum.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/world.hpp"
#include "platform/graphics/canvas.hpp"
#include "platform/graphics/display.hpp"
#include "platform/render/device_mesh.hpp"
#include "platform/render/render_device.hpp"

namespace trelm::e3d {

namespace {

// Flag bits combined into the flags argument of loadTexture and createTexture; level textures pass
// only kColour, lightmaps all four.
constexpr int kColour = 1, kMipmapped = 8, kClampU = 16, kClampV = 32;

// Extensions are tried in order and the first that loads wins, so a .tga shadows a .jpg of the
// same name; when none loads the result is null, which applyLighting then binds as the group's
// texture.
std::shared_ptr<TextureData> loadLevelTexture(const std::string& name) {
    for (const char* ext : {".tga", ".jpg", ".png", ".dds"})
        if (auto t = loadTexture(name + ext, kColour)) {
            t->coords = 1;
            return t;
        }
    return nullptr;
}

// Reads the lightmap as 128 rows of 128 RGB triples, maps each channel through the gamma table and
// packs an opaque ARGB pixel; e.g. pixel (x 2, y 1) starts at byte (1 * 128 + 2) * 3 = 390.
// Returns null when the texture or its first frame cannot be made.
std::shared_ptr<TextureData> makeLightmap(const std::string& bytes, const std::array<std::uint8_t, 256>& gamma) {
    auto t = createTexture(128, 128, kColour | kMipmapped | kClampU | kClampV, 1);
    Canvas* c = t ? t->frame(0) : nullptr;
    if (!c) return nullptr;
    t->blend = 3;
    // The pixel writes below are bracketed by lock and unlock.
    c->lock();
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + (y * 128 + x) * 3;
            c->setPixelFast(x, y, 0xFF000000u | std::uint32_t{gamma[p[0]]} << 16 | std::uint32_t{gamma[p[1]]} << 8 | gamma[p[2]]);
        }
    c->unlock();
    return t;
}

}  // namespace

// Textures and lightmaps are made only while a world with a display is active; otherwise both
// lists stay empty, and applyLighting's lookup gives null for every group.
BspData::BspData(BspLevel levelIn, float gammaAdjust) : level(std::move(levelIn)) {
    const std::array<std::uint8_t, 256> gamma = bspGammaTable(gammaAdjust);
    if (World* w = World::active(); w && w->display()) {
        for (const BspTexture& t : level.textures) textures_.push_back(loadLevelTexture(t.name));
        for (const std::string& l : level.lightmaps) lightmapTextures_.push_back(makeLightmap(l, gamma));
    }
    // Both vectors must be sized before applyLighting and groupMesh index them by group.
    brushes_.resize(level.groups.size());
    meshes_.resize(level.groups.size());
    applyLighting(true);

    collision_ = std::make_unique<MeshData>();
    Surface* s = nullptr;
    // Maps a level collision position to its vertex index in the current surface, -1 when not yet
    // added there; it is reset with each new surface, so shared positions are added again to the
    // new one.
    std::vector<int> local(level.collisionPositions.size(), -1);
    for (const auto& t : level.collisionTriangles) {
        // A new surface starts once the current one has more than 65532 vertices, so the three
        // vertices a triangle may add keep it within 16-bit indices; e.g. at 65533 vertices the
        // next triangle opens a new surface.
        if (!s || s->vertexCount() > 65535 - 3) {
            s = &collision_->addSurface(Brush());
            std::fill(local.begin(), local.end(), -1);
        }
        std::array<int, 3> v{};
        for (std::size_t k = 0; k < 3; ++k) {
            int& l = local[static_cast<std::size_t>(t[k])];
            if (l < 0) {
                Vertex vertex;
                vertex.position = level.collisionPositions[static_cast<std::size_t>(t[k])];
                l = s->addVertex(vertex);
            }
            v[k] = l;
        }
        s->addTriangle(v[0], v[1], v[2]);
    }
}

// Meshes are freed through the display that made them; if no mesh was ever made, display_ is null
// and nothing is freed.
BspData::~BspData() {
    if (display_)
        for (DeviceMesh* m : meshes_)
            if (m) display_->freeMesh(m);
}

// Brushes are rebuilt only when the mode actually changes.
void BspData::setLighting(bool useLightmaps) {
    if (useLightmaps != lightmaps_) applyLighting(useLightmaps);
}

void BspData::applyLighting(bool useLightmaps) {
    lightmaps_ = useLightmaps;
    // Gives null for a negative or out-of-range index, which also covers the empty lists of a
    // level loaded without a display.
    const auto lookup = [](const std::vector<std::shared_ptr<TextureData>>& list, int i) {
        return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : nullptr;
    };
    for (std::size_t g = 0; g < level.groups.size(); ++g) {
        const auto texture = lookup(textures_, level.groups[g].texture);
        const auto lightmap = lookup(lightmapTextures_, level.groups[g].lightmap);
        Brush b;
        // A group without a lightmap falls back to the texture-only brush even when lightmaps are
        // wanted; with one, the lightmap goes in slot 0 and the texture in slot 1.
        if (useLightmaps && lightmap) {
            b.setFx(0x4000);
            b.setTexture(lightmap, 0, 0);
            b.setTexture(texture, 0, 1);
        } else {
            b.setFx(0xC000);
            b.setTexture(texture, 0, 0);
        }
        brushes_[g] = b;
    }
}

// The mesh is made on the first request and cached, and later calls return it whatever display
// they pass. On failure null is returned and the entry stays null, so the next call tries again.
DeviceMesh* BspData::groupMesh(int group, GraphicsDisplay& display) {
    DeviceMesh*& m = meshes_[static_cast<std::size_t>(group)];
    if (m) return m;
    const BspGroup& g = level.groups[static_cast<std::size_t>(group)];
    const int nv = static_cast<int>(g.vertices.size()), nt = static_cast<int>(g.triangles.size());
    m = display.createMesh(nv, nt);
    if (!m) return nullptr;
    display_ = &display;
    DeviceVertex* out = m->lock(true);
    for (int i = 0; i < nv; ++i) {
        const BspVertex& v = g.vertices[static_cast<std::size_t>(i)];
        // Each device vertex carries position, normal, colour, then the lightmap pair (u0, v0) and
        // the texture pair (u1, v1).
        out[i] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.argb, v.u0, v.v0, v.u1, v.v1};
    }
    m->unlock();
    std::uint16_t* idx = m->indices();
    // Triangle i fills indices 3i to 3i + 2.
    for (int i = 0; i < nt; ++i)
        for (std::size_t k = 0; k < 3; ++k) idx[i * 3 + static_cast<int>(k)] = g.triangles[static_cast<std::size_t>(i)][k];
    m->markIndicesChanged(0, nt);
    return m;
}

BspModel::BspModel(std::shared_ptr<BspData> data) : data_(std::move(data)) {}

std::unique_ptr<Entity> BspModel::clone() const {
    // The copy shares data_, so textures, device meshes and collision are not duplicated.
    auto copy = std::make_unique<BspModel>(data_);
    copy->copyModelFrom(*this);
    return copy;
}

bool BspModel::render(const ViewInfo& view) {
    const BspLevel& level = data_->level;
    const Transform toLocal = inverse(renderTransform());
    const Vec3 eye = toLocal.apply(view.eye);
    Frustum frustum;
    if (view.frustum) frustum = view.frustum->transformed(toLocal);
    const int leaf = bspLeafAt(level, eye);
    // -1 stands for no cluster (eye outside every leaf, or a negative cluster), which
    // bspClusterVisible treats as seeing everything.
    cameraCluster_ = leaf >= 0 ? level.leaves[static_cast<std::size_t>(leaf)].cluster : -1;
    if (cameraCluster_ < 0) cameraCluster_ = -1;

    faceMark_.resize(level.faces.size());
    groupFaces_.resize(level.groups.size());
    // A face is listed this frame when its mark equals frame_, so a face in several leaves is
    // listed once. New marks from resize are 0, and when frame_ wraps to 0 all marks are cleared
    // and counting restarts at 1, so no stale mark can match.
    if (++frame_ == 0) {
        std::fill(faceMark_.begin(), faceMark_.end(), 0u);
        frame_ = 1;
    }
    facesListed_ = 0;
    // Which side of a box each plane sees: -1 wholly outside, 1 wholly inside.
    const auto classify = [&](const BspBounds& b, const PlaneEq& p) {
        int inside = 0;
        for (int i = 0; i < 8; ++i) {
            const Vec3 c{(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
            if (p.distance(c) >= 0) ++inside;
        }
        return inside == 0 ? -1 : inside == 8 ? 1 : 0;
    };
    // planes is a mask of the six frustum planes still to test, 63 for all of them. A plane the
    // box lies wholly inside is cleared, and children get the reduced mask, so they skip it.
    // Without a frustum every box passes.
    const auto visibleBox = [&](const BspBounds& b, unsigned& planes) {
        if (!view.frustum) return true;
        for (unsigned i = 0; i < 6; ++i) {
            if (!(planes & (1u << i))) continue;
            const int side = classify(b, frustum.planes[i]);
            if (side < 0) return false;
            if (side > 0) planes &= ~(1u << i);
        }
        return true;
    };
    // Skips leaves with a negative cluster, leaves the camera's cluster cannot see and leaves
    // outside the frustum; faces with no triangles are never listed.
    const auto visitLeaf = [&](int index, unsigned planes) {
        const BspLeaf& l = level.leaves[static_cast<std::size_t>(index)];
        if (l.cluster < 0 || !bspClusterVisible(level, cameraCluster_, l.cluster)) return;
        if (!visibleBox(l.box, planes)) return;
        for (int k = l.firstFace; k < l.firstFace + l.faceCount; ++k) {
            const int f = level.leafFaces[static_cast<std::size_t>(k)];
            if (level.faces[static_cast<std::size_t>(f)].triangleCount == 0) continue;
            unsigned& mark = faceMark_[static_cast<std::size_t>(f)];
            if (mark == frame_) continue;
            mark = frame_;
            groupFaces_[static_cast<std::size_t>(level.faces[static_cast<std::size_t>(f)].group)].push_back(f);
            ++facesListed_;
        }
    };
    if (level.nodes.empty()) {
        // A level without nodes has only leaf 0 visited.
        if (!level.leaves.empty()) visitLeaf(0, 63);
    } else {
        // Children are encoded as in BspNode: a negative index is leaf -(index + 1), e.g. -1 is
        // leaf 0 and -5 is leaf 4.
        std::vector<std::pair<int, unsigned>> stack{{0, 63u}};
        while (!stack.empty()) {
            auto [index, planes] = stack.back();
            stack.pop_back();
            if (index < 0) {
                visitLeaf(-(index + 1), planes);
                continue;
            }
            const BspNode& n = level.nodes[static_cast<std::size_t>(index)];
            if (!visibleBox(n.box, planes)) continue;
            const int near = dot(n.normal, eye) - n.distance >= 0 ? 0 : 1;
            // The camera's side is visited first: pushed last.
            stack.emplace_back(n.children[static_cast<std::size_t>(1 - near)], planes);
            stack.emplace_back(n.children[static_cast<std::size_t>(near)], planes);
        }
    }

    // Queued in reverse, since the queue is drawn last first: groups go in order.
    bool queued = false;
    // Groups are walked from last to first, so the queue, drawn last first, draws them in
    // ascending order.
    for (std::size_t g = groupFaces_.size(); g-- > 0;) {
        std::vector<int>& faces = groupFaces_[g];
        if (faces.empty()) continue;
        DeviceMesh* mesh = view.display ? data_->groupMesh(static_cast<int>(g), *view.display) : nullptr;
        // Faces of a group with no mesh (no display, or creation failed) are dropped, and the list
        // is cleared so it starts empty next frame.
        if (!mesh) {
            faces.clear();
            continue;
        }
        std::vector<std::pair<int, int>> ranges;
        for (int f : faces) {
            const BspFace& face = level.faces[static_cast<std::size_t>(f)];
            ranges.emplace_back(face.firstTriangle, face.triangleCount);
        }
        faces.clear();
        // Sorted by first triangle, touching ranges merge; e.g. (10, 4) and (14, 2) become (10,
        // 6), while (20, 3) stays apart. Each merged range becomes one render item over the
        // group's whole vertex range.
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::pair<int, int>> merged;
        for (const auto& r : ranges) {
            if (!merged.empty() && merged.back().first + merged.back().second == r.first) merged.back().second += r.second;
            else merged.push_back(r);
        }
        const int nv = static_cast<int>(level.groups[g].vertices.size());
        for (auto it = merged.rbegin(); it != merged.rend(); ++it)
            queue(0, RenderItem{mesh, 0, nv, it->first, it->second, data_->groupBrush(static_cast<int>(g))});
        queued = true;
    }
    // True when at least one group queued something.
    return queued;
}

void BspModel::flushQueue(int index, RenderDevice& device) {
    // The level's ambient is set only when this queue index holds items.
    if (hasQueued(index)) device.setAltAmbient(data_->ambient.x, data_->ambient.y, data_->ambient.z);
    Model::flushQueue(index, device);
}

bool BspModel::collide(const SweepLine& line, CollisionInfo& info, const Transform& world) {
    float scratch = 0;
    World* w = World::active();
    // Sweep statistics go to the active world's first counter, or to a discarded local when no
    // world is active.
    if (!data_->collisionMesh().collisionTree().sweep(line, world, info, w ? w->stats[0] : scratch)) return false;
    // The collision surfaces are the level's own, not the program's.
    info.surface = 0;
    return true;
}

}  // namespace trelm::e3d
