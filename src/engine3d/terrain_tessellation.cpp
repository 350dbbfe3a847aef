// The per-camera tessellation of a terrain: the two root triangles split,
// most visible height error first, until the node budget is used up. A node
// and its base neighbour always split together around the same new vertex,
// so neighbouring triangles share whole edges and the surface has no cracks.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine3d/frustum.hpp"
#include "engine3d/terrain.hpp"

namespace trelm::e3d {

namespace {

// One vertex of the output mesh. gx and gz are grid coordinates stored as int16, so they hold grid
// positions only up to 32767.
struct TerrainVertex {
    std::int16_t gx = 0, gz = 0;
    float height = 0;   // the true grid height
    float average = 0;  // the height of the edge it splits, for morphing
};

// A triangle of the binary triangle tree. number is its tree index: the roots are 2 and 3, and
// node k has children 2k and 2k+1. a is the right-angle corner and b-c the hypotenuse that a split
// halves. left, right and base are neighbour node indices, or -1 at the border or next to a culled
// node.
struct TerrainNode {
    int number = 0;  // 0 once split
    std::uint16_t flags = 0;
    std::uint16_t a = 0, b = 0, c = 0;
    int left = -1, right = -1, base = -1;
    float priority = 0;
};

// kPlanes holds one bit per frustum plane still to be tested. kLeaf marks a node that is never put
// in the heap.
constexpr std::uint16_t kPlanes = 0x3F, kLeaf = 0x80;

// One tessellation at a time, for every terrain: its storage is kept from frame to frame.
struct Scratch {
    Scratch() { vertices.reserve(2032); }
    std::vector<TerrainVertex> vertices;
    std::vector<TerrainNode> nodes;
    // heap holds the indices of nodes waiting to split, ordered by priority. Nodes in leaves can
    // still be split later, and then have number 0.
    std::vector<int> heap;
    std::vector<int> leaves;
    // tessellate returns a reference to this mesh, so it is overwritten by the next tessellation
    // of any terrain.
    TerrainGeometry out;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

class Tessellator {
    struct ByPriority {
        const Scratch* s;
        // Less-than on priority makes the std heap functions keep the highest-priority node at the
        // front.
        bool operator()(int a, int b) const {
            return s->nodes[static_cast<std::size_t>(a)].priority < s->nodes[static_cast<std::size_t>(b)].priority;
        }
    };
    ByPriority byPriority() const { return {&s_}; }

public:
    Tessellator(Terrain& t, Scratch& s, const Vec3& eye, const Frustum* frustum)
        : t_(t), s_(s), eye_(eye), frustum_(frustum), n_(t.size()) {
        // A chain of forced splits adds at most one vertex per tree level.
        int levels = 2;
        while ((1 << levels) < n_) ++levels;
        vertexLimit_ = 65535 - 2 * levels - 4;
    }

    void run() {
        s_.vertices.clear();
        s_.nodes.clear();
        s_.heap.clear();
        s_.leaves.clear();
        count_ = 0;
        // The four grid corners become vertices 0..3, and the two roots below name them by these
        // indices.
        addVertex(0, 0, t_.sample(0, 0));
        addVertex(n_, 0, t_.sample(n_, 0));
        addVertex(n_, n_, t_.sample(n_, n_));
        addVertex(0, n_, t_.sample(0, n_));
        // Without a frustum no plane bits are set, so no node is tested or culled.
        const std::uint16_t planes = frustum_ ? kPlanes : 0;
        const int r2 = newNode(2, planes, 1, 2, 0);
        const int r3 = newNode(3, planes, 3, 0, 2);
        // Both roots have the diagonal from (0,0) to (n,n) as their hypotenuse, so each is the
        // other's base.
        s_.nodes[static_cast<std::size_t>(r2)].base = r3;
        s_.nodes[static_cast<std::size_t>(r3)].base = r2;
        evaluate(r2);
        evaluate(r3);
        // count_ is the number of live nodes (evaluated minus split). Splitting stops at the
        // detail budget or when no candidate is left.
        while (!s_.heap.empty() && count_ < t_.detail()) {
            std::pop_heap(s_.heap.begin(), s_.heap.end(), byPriority());
            const int i = s_.heap.back();
            s_.heap.pop_back();
            // A node can still be in the heap after being split as another node's base. Its number
            // is then 0, and the entry is dropped.
            if (node(i).number == 0) continue;
            // Checked before each split because one split can add a vertex for every node in its
            // forced chain.
            if (static_cast<int>(s_.vertices.size()) >= vertexLimit_) break;
            split(i);
        }
        // Entries still in the heap when the loop stops were never split. They join the output as
        // leaves, and unsplit counts them.
        int unsplit = 0;
        for (int i : s_.heap)
            if (node(i).number != 0) {
                s_.leaves.push_back(i);
                ++unsplit;
            }
        // With morphing, a quarter of the unsplit count, capped at the vertex count, gives how
        // many of the newest vertices fade. For example, 40 unsplit nodes fade the last 10
        // vertices.
        output(t_.morph() ? std::min(unsplit / 4, static_cast<int>(s_.vertices.size())) : 0);
    }

private:
    TerrainNode& node(int i) { return s_.nodes[static_cast<std::size_t>(i)]; }
    const TerrainNode& node(int i) const { return s_.nodes[static_cast<std::size_t>(i)]; }
    const TerrainVertex& vertex(int i) const { return s_.vertices[static_cast<std::size_t>(i)]; }
    Vec3 at(int v, float y) const { return {static_cast<float>(vertex(v).gx), y, static_cast<float>(vertex(v).gz)}; }
    Vec3 at(int v) const { return at(v, vertex(v).height); }

    int addVertex(int gx, int gz, float height, float average) {
        auto& list = s_.vertices;
        // Grows capacity by half plus 32 in one step. For example, capacity 2032 becomes 3080.
        if (list.size() == list.capacity()) list.reserve(list.capacity() + list.capacity() / 2 + 32);
        list.push_back({static_cast<std::int16_t>(gx), static_cast<std::int16_t>(gz), height, average});
        return static_cast<int>(list.size()) - 1;
    }
    // The corners have no edge to fade from, so their average is their own height.
    int addVertex(int gx, int gz, float height) { return addVertex(gx, gz, height, height); }

    int newNode(int number, std::uint16_t flags, int a, int b, int c) {
        TerrainNode n;
        n.number = number;
        n.flags = flags;
        n.a = static_cast<std::uint16_t>(a);
        n.b = static_cast<std::uint16_t>(b);
        n.c = static_cast<std::uint16_t>(c);
        s_.nodes.push_back(n);
        return static_cast<int>(s_.nodes.size()) - 1;
    }

    // Turns neighbour `of`'s link to `from` into a link to `to`.
    void relink(int of, int from, int to) {
        // -1 stands for no neighbour, so callers need no check for border edges.
        if (of < 0) return;
        TerrainNode& n = node(of);
        if (n.left == from) n.left = to;
        if (n.right == from) n.right = to;
        if (n.base == from) n.base = to;
    }

    // Neighbours forget a culled node, so their later splits never force-split it. It is in
    // neither the heap nor the leaves, and so it draws nothing.
    void cull(int i) {
        const TerrainNode n = node(i);
        relink(n.left, i, -1);
        relink(n.right, i, -1);
        relink(n.base, i, -1);
    }

    // Whether all points lie outside one active plane (culled); planes all of
    // them are inside of are switched off for this node and its children.
    bool outsidePlanes(TerrainNode& n, const Vec3* pts, int count, bool narrow) {
        for (int p = 0; p < 6; ++p) {
            const std::uint16_t bit = static_cast<std::uint16_t>(1u << p);
            if (!(n.flags & bit)) continue;
            const PlaneEq& plane = frustum_->planes[static_cast<std::size_t>(p)];
            int outside = 0;
            for (int k = 0; k < count; ++k)
                if (plane.distance(pts[k]) < 0) ++outside;
            // A single plane with every point behind it is enough to cull. Points spread behind
            // different planes do not cull.
            if (outside == count) return true;
            // Only the prism test switches planes off. Children copy their parent's flags, so they
            // skip every plane the parent lies fully inside.
            if (narrow && outside == 0) n.flags = static_cast<std::uint16_t>(n.flags & ~bit);
        }
        return false;
    }

    void evaluate(int i) {
        // Counted as soon as it is evaluated, whatever happens to it below.
        ++count_;
        TerrainNode& n = node(i);
        if (t_.splittable(n.number)) {
            // The prism reaches from 0 up to the node's top value divided by 255. Nodes numbered
            // n*n or more skip this test and keep their plane bits.
            if (n.number < n_ * n_ && (n.flags & kPlanes)) {
                const float top = static_cast<float>(t_.top(n.number)) / 255;
                const Vec3 prism[6] = {at(n.a, 0), at(n.b, 0), at(n.c, 0), at(n.a, top), at(n.b, top), at(n.c, top)};
                if (outsidePlanes(n, prism, 6, true)) return cull(i);
            }
            if (!(n.flags & kLeaf)) {
                const TerrainVertex& b = vertex(n.b);
                const TerrainVertex& c = vertex(n.c);
                const Vec3 mid{(static_cast<float>(b.gx) + static_cast<float>(c.gx)) / 2, (b.height + c.height) / 2,
                               (static_cast<float>(b.gz) + static_cast<float>(c.gz)) / 2};
                // Priority is variance divided by the distance from the eye to the hypotenuse
                // midpoint. The 1e-6 floor avoids a division by zero. For example, variance 8 at
                // distance 4 gives 2.
                n.priority = static_cast<float>(t_.variance(n.number)) / std::max(length(mid - eye_), 1e-6f);
                if (n.priority > 1e-6f) {
                    s_.heap.push_back(i);
                    std::push_heap(s_.heap.begin(), s_.heap.end(), byPriority());
                    return;
                }
                // A node with next to no priority becomes a leaf at once and never enters the
                // heap.
                n.flags |= kLeaf;
            }
        } else {
            // Nodes the tree cannot split are tested with their real corners. This test switches
            // no plane off.
            if (n.flags & kPlanes) {
                const Vec3 corners[3] = {at(n.a), at(n.b), at(n.c)};
                if (outsidePlanes(n, corners, 3, false)) return cull(i);
            }
            n.flags |= kLeaf;
        }
        s_.leaves.push_back(i);
    }

    // Children 2i (hypotenuse C→A) and 2i+1 (hypotenuse A→B) around vertex v.
    std::pair<int, int> makeChildren(int i, int v) {
        // Taken by value because newNode can reallocate the node storage and invalidate references
        // into it.
        const TerrainNode t = node(i);
        const int c1 = newNode(2 * t.number, t.flags, v, t.c, t.a);
        const int c2 = newNode(2 * t.number + 1, t.flags, v, t.a, t.b);
        // Each child's hypotenuse is one of the parent's legs, so the child takes over the
        // neighbour across that leg as its base. The two children border each other along the new
        // edge from a to v.
        node(c1).base = t.left;
        node(c2).base = t.right;
        node(c1).left = c2;
        node(c2).right = c1;
        relink(t.left, i, c1);
        relink(t.right, i, c2);
        return {c1, c2};
    }

    void split(int i) {
        const int base = node(i).base;
        // If the base is coarser and does not share this hypotenuse, it is split first,
        // recursively, until the two nodes form a matching pair.
        if (base >= 0 && node(base).base != i) split(base);  // relinks this node's base to a child of it
        // Read again after the forced split, which can change base and grow the node storage.
        const TerrainNode t = node(i);
        // b and c are only read before addVertex below, which can reallocate the vertex list.
        const TerrainVertex& b = vertex(t.b);
        const TerrainVertex& c = vertex(t.c);
        // The hypotenuse midpoint. For b at (256,256) and c at (0,0), the new vertex sits at
        // (128,128).
        const int mx = (b.gx + c.gx) / 2, mz = (b.gz + c.gz) / 2;
        const float average = (b.height + c.height) / 2;
        const int v = addVertex(mx, mz, t_.sample(mx, mz), average);
        const auto [t1, t2] = makeChildren(i, v);
        if (t.base >= 0) {
            const auto [n1, n2] = makeChildren(t.base, v);
            // The four children meet at v, and each is linked to its counterpart across the old
            // hypotenuse.
            node(t1).right = n2;
            node(n2).left = t1;
            node(t2).left = n1;
            node(n1).right = t2;
            // Each split node loses its number and its place in the live count. evaluate then
            // counts the new children, so a paired split adds two live nodes.
            node(t.base).number = 0;
            --count_;
            evaluate(n1);
            evaluate(n2);
        }
        node(i).number = 0;
        --count_;
        evaluate(t1);
        evaluate(t2);
    }

    Vec3 normalAt(int x, int z) const {
        // With shading off, every vertex gets the same upward normal.
        if (!t_.shading) return {0, 1, 0};
        const auto p = [&](int gx, int gz) {
            return Vec3{static_cast<float>(gx), t_.sample(gx, gz), static_cast<float>(gz)};
        };
        const Vec3 centre = p(x, z);
        // The normal is the sum of the four normalized cross products of the arms to the west,
        // south, east and north neighbours, normalized again.
        const Vec3 w = p(x - 1, z) - centre, s = p(x, z - 1) - centre;
        const Vec3 e = p(x + 1, z) - centre, nn = p(x, z + 1) - centre;
        return normalized(normalized(cross(s, w)) + normalized(cross(w, nn)) + normalized(cross(nn, e)) +
                          normalized(cross(e, s)));
    }

    // The newest `morphed` vertices lie between their own height and the edge they
    // split, the newest nearly on the edge: new detail fades in rather than popping.
    void output(int morphed) {
        TerrainGeometry& g = s_.out;
        const int nv = static_cast<int>(s_.vertices.size());
        g.vertices.resize(static_cast<std::size_t>(nv));
        const float n = static_cast<float>(n_);
        for (int i = 0; i < nv; ++i) {
            const TerrainVertex& v = vertex(i);
            float y = v.height;
            // k runs from 0 for the oldest faded vertex to morphed-1 for the newest. With morphed
            // 4, heights move 0, 1/4, 1/2 and 3/4 of the way to the edge height. With morphed 0, k
            // is never 0 or more, so nothing divides by zero.
            const int k = i - (nv - morphed);
            if (k >= 0) y += static_cast<float>(k) / static_cast<float>(morphed) * (v.average - v.height);
            const Vec3 normal = normalAt(v.gx, v.gz);
            const float x = static_cast<float>(v.gx), z = static_cast<float>(v.gz);
            DeviceVertex& out = g.vertices[static_cast<std::size_t>(i)];
            // Both texture coordinate sets are the grid position with z flipped, so grid z = 0
            // maps to v = n, and the vertex colour is white.
            out = {x, y, z, normal.x, normal.y, normal.z, 0xFFFFFFFFu, x, n - z, x, n - z};
        }
        g.indices.clear();
        for (int i : s_.leaves) {
            const TerrainNode& t = node(i);
            // Leaves that were split later emit nothing, so leafEntries below can exceed the
            // triangle count.
            if (t.number == 0) continue;
            g.indices.insert(g.indices.end(), {t.a, t.c, t.b});
        }
        g.leafEntries = static_cast<int>(s_.leaves.size());
    }

    Terrain& t_;
    Scratch& s_;
    Vec3 eye_;
    const Frustum* frustum_;
    int n_;
    int count_ = 0;
    int vertexLimit_ = 65535;
};

}  // namespace

// Only ever grows the shared vertex storage. A count of zero or less is ignored.
void reserveTerrainVertices(int count) {
    auto& list = scratch().vertices;
    if (count > 0 && static_cast<std::size_t>(count) > list.capacity()) list.reserve(static_cast<std::size_t>(count));
}

const TerrainGeometry& Terrain::tessellate(const Vec3& eye, const Frustum* frustum) {
    ensureVariance();
    Tessellator(*this, scratch(), eye, frustum).run();
    // Points into the shared scratch, so callers must use it before the next tessellation of any
    // terrain.
    return scratch().out;
}

}  // namespace trelm::e3d
