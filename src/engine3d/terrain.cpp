/*
 * Holds an n × n grid of byte heights that wrap modulo n and a packed variance tree, and draws
 * them through one device mesh. Height edits either rebuild the affected tree nodes at once or
 * mark the tree invalid so that ensureVariance rebuilds it before the next use. The tree has two
 * roots, 2 and 3, whose triangles together cover the square. Each stored entry keeps the top
 * height in its high byte and the variance in its low byte. render tessellates in terrain space
 * and copies the result into a mesh that is re-created whenever the geometry outgrows it.
 */
#include "engine3d/terrain.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine3d/frustum.hpp"
#include "engine3d/world.hpp"
#include "platform/graphics/display.hpp"
#include "platform/render/device_mesh.hpp"

namespace trelm::e3d {

namespace {

// Rounds the largest of the three heights up to a byte, so a node's top is never below its true
// height: 0.5 gives ceil(127.5) = 128, anything at or above 1 gives 255, and negatives give 0.
std::uint16_t ownTop(float a, float b, float c) {
    const float h = std::max({a, b, c});
    return h >= 1 ? 255 : static_cast<std::uint16_t>(std::max(0.0f, std::ceil(255 * h)));
}

// Packs the top into the high byte and the variance into the low byte, keeping for each part the
// largest of this node's value and both children's.
std::uint16_t merge(std::uint16_t variance, std::uint16_t top, std::uint16_t l, std::uint16_t r) {
    variance = std::max({variance, static_cast<std::uint16_t>(l & 0xFF), static_cast<std::uint16_t>(r & 0xFF)});
    top = std::max({top, static_cast<std::uint16_t>(l >> 8), static_cast<std::uint16_t>(r >> 8)});
    return static_cast<std::uint16_t>(top << 8 | variance);
}

}  // namespace

// A power of two has exactly one bit set, so size & (size - 1) is 0: 4096 passes, 3000 fails.
bool Terrain::validSize(std::int64_t size) { return size >= 1 && size <= kMaxSize && (size & (size - 1)) == 0; }

// shift_ becomes log2(size) and mask_ becomes size - 1 (256 gives 8 and 255), which is what sample
// uses for its wrapping row-major index.
Terrain::Terrain(int size) : size_(size), mask_(size - 1) {
    while ((1 << shift_) < size) ++shift_;
    heights_.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    tree_.assign(static_cast<std::size_t>(nodeLimit()), 0);
}

Terrain::~Terrain() { freeMesh(); }

void Terrain::freeMesh() {
    if (mesh_ && display_) display_->freeMesh(mesh_);
    mesh_ = nullptr;
}

// The bounds include n itself, which sample wraps to row or column 0.
float Terrain::height(int x, int z) const {
    if (x < 0 || x > size_ || z < 0 || z > size_) return 0;
    return sample(x, z);
}

// For example, 1.5 scales to 382.5, truncates to 382 and is stored as 126, while -0.1 gives -25
// and is stored as 231.
void Terrain::modify(int x, int z, float height, bool realtime) {
    if (x < 0 || x > size_ || z < 0 || z > size_) return;
    // Truncated as the processor converts: out of the int range is the "indefinite" 0x80000000.
    const float scaled = height * 255;
    const std::int32_t whole = std::fabs(scaled) < 2147483648.0f ? static_cast<std::int32_t>(scaled) : INT32_MIN;
    x &= mask_;
    z &= mask_;
    heights_[static_cast<std::size_t>((z << shift_) | x)] = static_cast<std::uint8_t>(whole & 0xFF);
    // An invalid tree is rebuilt in full before its next use anyway, so there is nothing to update
    // yet.
    if (!varianceValid_) return;
    if (!realtime) {
        varianceValid_ = false;
        return;
    }
    const GridPoint changed{x, z};
    // The two roots: node 2 has apex (n, 0) and hypotenuse (n, n) to (0, 0), and node 3 is the
    // mirror triangle with apex (0, n).
    computeVariance(2, {size_, 0, size_, size_, 0, 0}, &changed);
    computeVariance(3, {0, size_, 0, 0, size_, size_}, &changed);
}

void Terrain::setHeights(const std::vector<std::uint8_t>& heights) {
    heights_ = heights;
    // Shorter input is padded with zero heights and longer input is cut to n², so sample's index
    // always stays in range.
    heights_.resize(static_cast<std::size_t>(size_) * static_cast<std::size_t>(size_), 0);
    varianceValid_ = false;
}

float Terrain::interpolatedHeight(float x, float z) const {
    const float fx0 = std::floor(x), fz0 = std::floor(z);
    // Far outside the grid every sample is 0; keep the indices in range of an int.
    const int x0 = static_cast<int>(std::clamp(fx0, -2.0f, static_cast<float>(size_) + 2));
    const int z0 = static_cast<int>(std::clamp(fz0, -2.0f, static_cast<float>(size_) + 2));
    const float fx = x - fx0, fz = z - fz0;
    const float h00 = height(x0, z0), h10 = height(x0 + 1, z0), h01 = height(x0, z0 + 1), h11 = height(x0 + 1, z0 + 1);
    const float a = h00 + (h10 - h00) * fx, b = h01 + (h11 - h01) * fx;
    return a + (b - a) * fz;
}

void Terrain::setDetail(int detail, bool morph) {
    morph_ = morph;
    detail = std::clamp(detail, 0, kMaxDetail);
    // morph is stored even when the detail is unchanged. A new detail frees the mesh, so the next
    // render creates one with detail + 32 slots.
    if (detail == detail_) return;
    detail_ = detail;
    reserveTerrainVertices(detail + 32);
    roomVertices_ = roomTriangles_ = detail + 32;
    freeMesh();
}

// ---- the variance tree ----------------------------------------------------------------

void Terrain::ensureVariance() {
    if (varianceValid_) return;
    computeVariance(2, {size_, 0, size_, size_, 0, 0}, nullptr);
    computeVariance(3, {0, size_, 0, 0, size_, size_}, nullptr);
    varianceValid_ = true;
}

std::uint16_t Terrain::computeVariance(int node, const Corners& c, const GridPoint* changed) {
    // With a changed point, any subtree whose triangle does not hold that point, or its wrapped
    // copy at row or column n, keeps its stored entry.
    if (changed && node < nodeLimit()) {
        // Column and row 0 are also column and row n.
        const int x = changed->x, z = changed->z;
        const bool touched = c.contains(x, z) || (x == 0 && c.contains(size_, z)) ||
                             (z == 0 && c.contains(x, size_)) || (x == 0 && z == 0 && c.contains(size_, size_));
        if (!touched) return tree_[static_cast<std::size_t>(node)];
    }
    const float hb = sample(c.bx, c.bz), hc = sample(c.cx, c.cz);
    const std::uint16_t top = ownTop(sample(c.ax, c.az), hb, hc);
    // Nodes at or past nodeLimit are leaves with no slot in tree_, so only their top is returned
    // and nothing is stored.
    if (node >= nodeLimit()) return static_cast<std::uint16_t>(top << 8);
    const float e = std::fabs(sample(c.mx(), c.mz()) - (hb + hc) / 2);
    const std::uint16_t own =
        e >= 1 ? 255 : e == 0 ? 0 : static_cast<std::uint16_t>(std::max(0.0f, std::ceil(255 * (e - 1e-6f))));
    const std::uint16_t l = computeVariance(2 * node, c.left(), changed);
    const std::uint16_t r = computeVariance(2 * node + 1, c.right(), changed);
    const std::uint16_t entry = merge(own, top, l, r);
    tree_[static_cast<std::size_t>(node)] = entry;
    return entry;
}

// ---- drawing ------------------------------------------------------------------------

bool Terrain::render(const ViewInfo& view) {
    // The eye and the frustum are moved into terrain space so the tessellator can work in grid
    // coordinates.
    const Transform toTerrain = inverse(renderTransform());
    std::optional<Frustum> local;
    if (view.frustum) local = view.frustum->transformed(toTerrain);
    const TerrainGeometry& g = tessellate(toTerrain.apply(view.eye), local ? &*local : nullptr);
    const int nv = static_cast<int>(g.vertices.size()), nt = static_cast<int>(g.indices.size() / 3);
    if (World* w = World::active()) {
        w->stats[1] = std::max(w->stats[1], static_cast<float>(nv));
        w->stats[2] = std::max(w->stats[2], static_cast<float>(nt));
    }
    if (!view.display || nt == 0) return false;
    // The room grows to the needed count plus 32. For example, 2100 vertices against a room of
    // 2032 make it 2132, and the old mesh is freed so it is created again at the new size.
    if (nv > roomVertices_ || g.leafEntries > roomTriangles_) {
        if (roomVertices_ < nv + 32) roomVertices_ = nv + 32;
        if (roomTriangles_ < g.leafEntries + 32) roomTriangles_ = g.leafEntries + 32;
        freeMesh();
    }
    if (!mesh_) {
        mesh_ = view.display->createMesh(roomVertices_, roomTriangles_);
        display_ = view.display;
    }
    if (!mesh_) return false;
    std::memcpy(mesh_->lock(true), g.vertices.data(), g.vertices.size() * sizeof(DeviceVertex));
    mesh_->unlock(0, nv);
    std::memcpy(mesh_->indices(), g.indices.data(), g.indices.size() * sizeof(std::uint16_t));
    mesh_->markIndicesChanged(0, nt);
    // Terrains whose brush has a nonzero derived blend go to queue 1, and all others go to queue
    // 0.
    queue(renderBrush_.derivedBlend() != 0 ? 1 : 0, RenderItem{mesh_, 0, nv, 0, nt, renderBrush_});
    return true;
}

}  // namespace trelm::e3d
