/*
 * Surfaces keep their vertices and triangles, plus the lowest vertex and triangle changed since
 * the last upload, so deviceMesh copies only from there to the end. Geometry edits call the
 * owner's changed(), which bumps the shared version that bounds(), updateNormals() and
 * Mesh::render compare against their cached versions. A Mesh entity shares its MeshData with its
 * clones. Mesh::render culls by box (or lets the skin cull), caches one combined brush per
 * surface, and queues each surface in queue 0 or 1 by blend. Mesh::add merges surfaces that have
 * equal brushes, staying under the 16-bit index limit.
 */
#include "engine3d/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "engine3d/frustum.hpp"
#include "engine3d/skinning.hpp"
#include "engine3d/world.hpp"
#include "platform/graphics/display.hpp"
#include "platform/render/device_mesh.hpp"

namespace trelm::e3d {

// Bit 0 of the index picks max.x, bit 1 max.y and bit 2 max.z, so corner 5 (binary 101) is (max.x,
// min.y, max.z).
std::array<Vec3, 8> Box::corners() const {
    return {Vec3{min.x, min.y, min.z}, Vec3{max.x, min.y, min.z}, Vec3{min.x, max.y, min.z}, Vec3{max.x, max.y, min.z},
            Vec3{min.x, min.y, max.z}, Vec3{max.x, min.y, max.z}, Vec3{min.x, max.y, max.z}, Vec3{max.x, max.y, max.z}};
}

// ---- surfaces ---------------------------------------------------------------------

Surface::Surface(MeshData& owner, Brush brush) : owner_(owner), brush_(std::move(brush)) {
    // With no active world the surface is never registered and its handle stays 0.
    if (World* w = World::active()) handle_ = w->surfaces.add(this);
}

Surface::~Surface() {
    if (World* w = World::active()) w->surfaces.remove(handle_);
    // The mesh is freed through the display that last refreshed it; a surface that was never drawn
    // has none to free.
    if (device_ && display_) display_->freeMesh(device_);
}

int Surface::addVertex(const Vertex& v) {
    // lowestVertex_ is not lowered here: deviceMesh sets it to the vertex count after each upload,
    // so appended vertices already lie past it and get uploaded.
    vertices_.push_back(v);
    owner_.changed();
    return vertexCount() - 1;
}

int Surface::addTriangle(int v0, int v1, int v2) {
    Triangle t;
    // The casts keep only the low 16 bits, so 65537 becomes 1; largestIndex_ is tracked from the
    // cast values.
    t.v = {static_cast<std::uint16_t>(v0), static_cast<std::uint16_t>(v1), static_cast<std::uint16_t>(v2)};
    triangles_.push_back(t);
    // deviceMesh compares this against the vertex count to find triangles naming vertices that are
    // not there yet.
    largestIndex_ = std::max({largestIndex_, int{t.v[0]}, int{t.v[1]}, int{t.v[2]}});
    owner_.changed();
    return triangleCount() - 1;
}

Vertex& Surface::editVertex(int i) {
    owner_.changed();
    return touchVertex(i);
}

// Lowers the upload start so the next deviceMesh rewrites from i onward, but does not bump the
// version, so the cached bounds and normals stay valid.
Vertex& Surface::touchVertex(int i) {
    lowestVertex_ = std::min(lowestVertex_, i);
    return vertices_[static_cast<std::size_t>(i)];
}

Triangle& Surface::editTriangle(int i) {
    owner_.changed();
    lowestTriangle_ = std::min(lowestTriangle_, i);
    // Conservative: the largest index can only be recomputed by a full scan.
    largestIndex_ = 65535;
    return triangles_[static_cast<std::size_t>(i)];
}

// Either list can be cleared alone; the bumped version makes bounds, normals and brushes rebuild.
void Surface::clear(bool vertices, bool triangles) {
    if (vertices) {
        vertices_.clear();
        lowestVertex_ = 0;
    }
    if (triangles) {
        triangles_.clear();
        lowestTriangle_ = 0;
        largestIndex_ = -1;
    }
    owner_.changed();
}

void Surface::setBrush(const Brush& b) {
    brush_ = b;
    owner_.changed();
}

// Resets the upload start to 0, so the next deviceMesh uploads every vertex.
void Surface::allVerticesChanged() {
    lowestVertex_ = 0;
    owner_.changed();
}

// Returns null for a surface with no vertices or no triangles, and also when createMesh fails.
DeviceMesh* Surface::deviceMesh(GraphicsDisplay& display) {
    const int nv = vertexCount(), nt = triangleCount();
    if (nv == 0 || nt == 0) return nullptr;
    // A lost device mesh keeps its size, but its contents must be uploaded again in full.
    if (device_ && device_->lost()) lowestVertex_ = lowestTriangle_ = 0;
    if (device_ && (nv > device_->maxVertices() || nt > device_->maxTriangles())) {
        // Grows by half the old capacity: with room for 100 vertices and 120 now needed, the new
        // buffer holds 170.
        const int roomV = nv + device_->maxVertices() / 2, roomT = nt + device_->maxTriangles() / 2;
        display.freeMesh(device_);
        device_ = display.createMesh(roomV, roomT);
        lowestVertex_ = lowestTriangle_ = 0;
    } else if (!device_) {
        // The first buffer is sized exactly; growth room is added only on reallocation.
        device_ = display.createMesh(nv, nt);
        lowestVertex_ = lowestTriangle_ = 0;
    }
    display_ = &display;
    if (!device_) return nullptr;

    // Triangles that name vertices not there (yet) are drawn as nothing rather
    // than reading past the vertex buffer; they go up again once they are valid.
    const bool clamp = largestIndex_ >= nv;
    // Triangles clamped earlier hold zeros on the device, so once clamping stops every triangle is
    // rewritten.
    if (indicesClamped_ && !clamp) lowestTriangle_ = 0;
    if (lowestVertex_ < nv) {
        DeviceVertex* out = device_->lock(false);
        for (int i = lowestVertex_; i < nv; ++i) {
            const Vertex& v = vertices_[static_cast<std::size_t>(i)];
            out[i] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z,
                      v.argb,       v.u0,         v.v0,         v.u1,       v.v1};
        }
        // Only the changed range, from lowestVertex_ to the end, is reported as written.
        device_->unlock(lowestVertex_, nv - lowestVertex_);
    }
    if (lowestTriangle_ < nt) {
        std::uint16_t* out = device_->indices();
        for (int i = lowestTriangle_; i < nt; ++i) {
            const Triangle& t = triangles_[static_cast<std::size_t>(i)];
            const bool bad = clamp && (t.v[0] >= nv || t.v[1] >= nv || t.v[2] >= nv);
            for (int k = 0; k < 3; ++k) out[i * 3 + k] = bad ? 0 : t.v[static_cast<std::size_t>(k)];
        }
        device_->markIndicesChanged(lowestTriangle_, nt - lowestTriangle_);
    }
    indicesClamped_ = clamp;
    // Everything is now uploaded; later appends or touches move these marks back down.
    lowestVertex_ = nv;
    lowestTriangle_ = nt;
    return device_;
}

// ---- mesh data ------------------------------------------------------------------

Surface& MeshData::addSurface(const Brush& brush) {
    // The surface keeps a reference to this MeshData, so it must not outlive it.
    surfaces.push_back(std::make_unique<Surface>(*this, brush));
    changed();
    return *surfaces.back();
}

const Box& MeshData::bounds() {
    // Only a version change triggers a rescan. With no vertices the default Box stays inverted
    // (min 1e7, max -1e7), so empty() is true.
    if (boxVersion_ != version) {
        box_ = Box{};
        for (const auto& s : surfaces)
            for (const Vertex& v : s->vertices())
                for (int a = 0; a < 3; ++a) {
                    box_.min[a] = std::min(box_.min[a], v.position[a]);
                    box_.max[a] = std::max(box_.max[a], v.position[a]);
                }
        boxVersion_ = version;
    }
    return box_;
}

namespace {

// Vertices at one position share a normal: each vertex's group, numbered in
// position order; -1 for a position with a NaN, which equals nothing.
std::vector<int> positionGroups(const std::vector<Vertex>& verts, int count, int& groups) {
    // Orders positions by x, then y, then z; exactly equal positions compare neither less nor
    // greater.
    auto less = [&](int a, int b) {
        const Vec3& p = verts[static_cast<std::size_t>(a)].position;
        const Vec3& q = verts[static_cast<std::size_t>(b)].position;
        return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z);
    };
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(count));
    std::vector<int> group(static_cast<std::size_t>(count), -1);
    for (int i = 0; i < count; ++i) {
        const Vec3& p = verts[static_cast<std::size_t>(i)].position;
        // NaN positions are left out of the sort because they would break its ordering; they keep
        // group -1.
        if (!std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z)) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), less);
    groups = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // A new group starts when a position differs from the previous one: (0,0,0), (0,0,0),
        // (1,0,0) get groups 0, 0, 1. Since -0.0 equals 0.0, those two share a group.
        if (k > 0 && less(order[k - 1], order[k])) ++groups;
        group[static_cast<std::size_t>(order[k])] = groups;
    }
    // Turns the last group number into a count, e.g. 1 becomes 2.
    if (!order.empty()) ++groups;
    return group;
}

}  // namespace

void MeshData::updateNormals() {
    // The normals are written through touchVertex, which leaves the version unchanged, so this
    // check still matches on the next call.
    if (normalsVersion_ == version) return;
    for (const auto& s : surfaces) {
        const auto& verts = s->vertices();
        const int nv = s->vertexCount();
        int groups = 0;
        const std::vector<int> group = positionGroups(verts, nv, groups);
        // Face normals summed in triangle order per position; a position no
        // face reached keeps a zero normal.
        std::vector<Vec3> sums(static_cast<std::size_t>(groups));
        std::vector<char> reached(static_cast<std::size_t>(groups), 0);
        for (const Triangle& t : s->triangles()) {
            // Triangles naming vertices that do not exist are skipped rather than read out of
            // range.
            if (t.v[0] >= nv || t.v[1] >= nv || t.v[2] >= nv) continue;
            const Vec3& p0 = verts[t.v[0]].position;
            const Vec3& p1 = verts[t.v[1]].position;
            const Vec3& p2 = verts[t.v[2]].position;
            Vec3 n = cross(p1 - p0, p2 - p0);
            const float l = length(n);
            // The negated test also skips NaN lengths, as well as degenerate triangles.
            if (!(l > kEpsilon)) continue;
            n = n / l;
            // A triangle with two corners at one position adds its normal to that group twice.
            for (int corner = 0; corner < 3; ++corner) {
                const int g = group[static_cast<std::size_t>(t.v[corner])];
                if (g < 0) continue;
                sums[static_cast<std::size_t>(g)] += n;
                reached[static_cast<std::size_t>(g)] = 1;
            }
        }
        for (int i = 0; i < nv; ++i) {
            const int g = group[static_cast<std::size_t>(i)];
            const bool any = g >= 0 && reached[static_cast<std::size_t>(g)];
            s->touchVertex(i).normal = any ? normalized(sums[static_cast<std::size_t>(g)]) : Vec3{};
        }
    }
    normalsVersion_ = version;
}

const Box& testBoxOf(MeshData& data) { return data.cullBox.empty() ? data.bounds() : data.cullBox; }

// ---- the mesh entity ---------------------------------------------------------------

Mesh::Mesh() : Mesh(std::make_shared<MeshData>()) {}

// users counts the Mesh entities that currently share this data.
Mesh::Mesh(std::shared_ptr<MeshData> data) : data_(std::move(data)) { ++data_->users; }

Mesh::~Mesh() { --data_->users; }

std::unique_ptr<Entity> Mesh::clone() const {
    // The copy shares the same MeshData, so geometry edits through either entity show in both.
    auto copy = std::make_unique<Mesh>(data_);
    copy->copyModelFrom(*this);
    return copy;
}

bool Mesh::render(const ViewInfo& view) {
    const Box& box = testBoxOf(*data_);
    if (box.empty()) return false;
    if (skin_) {
        // A skinned mesh leaves culling to its skin, which can reject the whole draw.
        if (!skin_->prepare(*this, view.frustum)) return false;
    } else {
        const std::array<Vec3, 8> corners = box.corners();
        // The frustum is brought into model space by the inverse render transform, so the box
        // corners are tested untransformed.
        if (view.frustum && view.frustum->transformed(inverse(renderTransform())).outside(corners)) return false;
    }
    // Also rebuilt when the surface count changes or when brushChanged sets the cached version to
    // -1.
    if (combinedVersion_ != data_->version || combined_.size() != data_->surfaces.size()) {
        combined_.clear();
        for (const auto& s : data_->surfaces) combined_.push_back(Brush::combine(s->brush(), renderBrush_));
        combinedVersion_ = data_->version;
    }
    if (!view.display) return false;
    bool queued = false;
    for (std::size_t i = 0; i < data_->surfaces.size(); ++i) {
        Surface& s = *data_->surfaces[i];
        DeviceMesh* dm = s.deviceMesh(*view.display);
        if (!dm) continue;
        const Brush& b = combined_[i];
        const bool blended = b.derivedBlend() != 0;
        // Blended surfaces, which go in queue 1, are deformed later; opaque ones are deformed
        // before queuing.
        if (skin_ && blended) skin_->deformLater(s, *dm);
        else if (skin_) skin_->deformNow(s, *dm);
        queue(blended ? 1 : 0, RenderItem{dm, 0, s.vertexCount(), 0, s.triangleCount(), b});
        queued = true;
    }
    return queued;
}

void Mesh::flushQueue(int index, RenderDevice& device) {
    // Deferred deformation for queue 1 runs before the base class flushes that queue.
    if (skin_ && index == 1) skin_->deformDeferred();
    Model::flushQueue(index, device);
}

void Mesh::setSkin(std::unique_ptr<Skin> skin) { skin_ = std::move(skin); }

void Mesh::transform(const Mat3& m, const Vec3& offset) {
    // Normals go through the cofactor matrix so they stay perpendicular under non-uniform scale;
    // they are not renormalized here.
    const Mat3 normals = cofactor(m);
    for (const auto& s : data_->surfaces) {
        for (int i = 0; i < s->vertexCount(); ++i) {
            Vertex& v = s->touchVertex(i);
            v.position = m.apply(v.position) + offset;
            v.normal = normals.apply(v.normal);
        }
        s->allVerticesChanged();
    }
}

void Mesh::add(Mesh& source) {
    MeshData& dst = *data_;
    MeshData& src = *source.data_;
    // A cull box is copied only when the destination has none.
    if (dst.cullBox.empty() && !src.cullBox.empty()) dst.cullBox = src.cullBox;
    // Indexed, not iterated: the source may share this mesh's data.
    const std::size_t count = src.surfaces.size();
    for (std::size_t i = 0; i < count; ++i) {
        Surface& from = *src.surfaces[i];
        const int nt = from.triangleCount(), nv = from.vertexCount();
        // Triangle indices are 16 bits: a surface that would pass them gets
        // no more vertices, the next one with the brush (or a new one) does.
        Surface* to = nullptr;
        for (const auto& d : dst.surfaces)
            if (d->brush() == from.brush() && d->vertexCount() + nv <= kMaxSurfaceVertices) {
                to = d.get();
                break;
            }
        if (!to) to = &dst.addSurface(from.brush());
        // Source indices are shifted by the target's vertex count: with 10 vertices, triangle
        // (0,1,2) becomes (10,11,12).
        const int base = to->vertexCount();
        for (int t = 0; t < nt; ++t) {
            const Triangle& tri = from.triangle(t);
            // Triangles are added before their vertices, so between the two loops largestIndex_
            // exceeds the vertex count.
            to->addTriangle(tri.v[0] + base, tri.v[1] + base, tri.v[2] + base);
        }
        for (int v = 0; v < nv; ++v) to->addVertex(from.vertex(v));
    }
}

}  // namespace trelm::e3d
