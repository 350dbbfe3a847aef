/*
 * Validates a parsed model description before the builder uses it unchecked, and keeps a vertex's
 * bone influences. wellFormed checks every count, index and parent link, and replays the reparent
 * moves to catch cycles. addInfluence and normaliseWeights treat the four bone slots as a list
 * sorted by weight that ends at the first 255.
 */
#include "engine3d/loaders/model_description.hpp"

#include <cmath>

namespace trelm::e3d::model {

namespace {

// -1, the default brush, is allowed.
bool brushIndex(const Description& d, int i) { return i >= -1 && i < static_cast<int>(d.brushes.size()); }

}  // namespace

bool wellFormed(const Description& d) {
    if (d.nodes.empty() || d.nodes.size() > kMaxNodes || d.nodes[0].parent != -1) return false;
    for (const Brush& b : d.brushes)
        for (int t : b.textures)
            if (t < -1 || t >= static_cast<int>(d.textures.size())) return false;
    const int count = static_cast<int>(d.nodes.size());
    for (int i = 0; i < count; ++i) {
        const Node& n = d.nodes[static_cast<std::size_t>(i)];
        // Each parent must be an earlier node, so the builder finds it already made and no cycle
        // can form.
        if (i > 0 && (n.parent < 0 || n.parent >= i)) return false;
        if (!brushIndex(d, n.brush)) return false;
        // Pivot nodes become Pivot entities, which carry neither geometry nor skinning.
        if (n.pivot && (!n.parts.empty() || n.bones)) return false;
        if (n.animator && *n.animator < 0) return false;
        if (n.bones) {
            // At most 254 bones: with the mesh itself at slot 0, every bone index stays below 255,
            // the empty-slot marker.
            if (n.bones->size() > 254) return false;
            for (int b : *n.bones)
                if (b <= i || b >= count || !d.nodes[static_cast<std::size_t>(b)].pivot) return false;
        }
        for (const Geometry& g : n.parts) {
            for (const Group& grp : g.groups) {
                if (!brushIndex(d, grp.brush)) return false;
                for (const auto& t : grp.triangles)
                    for (std::uint32_t v : t)
                        if (v >= g.vertices.size()) return false;
            }
            // A skinned node allows bone indices from 0 to its bone count, the mesh plus its
            // bones, so 0 to 3 for three bones. Any other node allows only 255.
            const std::size_t bones = n.bones ? n.bones->size() + 1 : 0;
            for (const Vertex& v : g.vertices)
                for (std::uint8_t b : v.bones)
                    if (b != 255 && b >= bones) return false;
        }
    }
    // Moves never put a node under its own subtree.
    std::vector<int> parents;
    for (const Node& n : d.nodes) parents.push_back(n.parent);
    for (const Reparent& r : d.reparents) {
        // Requiring r.node > 0 keeps the root fixed.
        if (r.node <= 0 || r.node >= count || r.parent < 0 || r.parent >= count) return false;
        for (int p = r.parent; p > 0; p = parents[static_cast<std::size_t>(p)])
            if (p == r.node) return false;
        // Each move is checked against the hierarchy as the earlier moves left it.
        parents[static_cast<std::size_t>(r.node)] = r.parent;
    }
    return true;
}

void addInfluence(Vertex& v, int bone, float weight) {
    // Bones outside 0..254 and weights that are zero, negative or NaN are ignored.
    if (bone < 0 || bone > 254 || !(weight > 0)) return;
    int at = 0;
    while (at < 4 && v.bones[static_cast<std::size_t>(at)] != 255 && v.weights[static_cast<std::size_t>(at)] >= weight) ++at;
    // With all four slots filled and at least as strong, the new influence is dropped.
    if (at == 4) return;
    // Shifting the slots down drops whatever was in slot 3.
    for (int i = 3; i > at; --i) {
        v.bones[static_cast<std::size_t>(i)] = v.bones[static_cast<std::size_t>(i - 1)];
        v.weights[static_cast<std::size_t>(i)] = v.weights[static_cast<std::size_t>(i - 1)];
    }
    v.bones[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(bone);
    v.weights[static_cast<std::size_t>(at)] = weight;
}

void normaliseWeights(Vertex& v) {
    float sum = 0;
    for (int i = 0; i < 4 && v.bones[static_cast<std::size_t>(i)] != 255; ++i) sum += v.weights[static_cast<std::size_t>(i)];
    // A zero, negative, NaN or infinite sum leaves the weights as they are. Otherwise weights of
    // 0.6 and 0.2 become 0.75 and 0.25.
    if (!(sum > 0) || !std::isfinite(sum)) return;
    for (int i = 0; i < 4 && v.bones[static_cast<std::size_t>(i)] != 255; ++i) v.weights[static_cast<std::size_t>(i)] /= sum;
}

}  // namespace trelm::e3d::model
