/*
 * Turns a model description that has passed wellFormed into engine objects. Every texture and
 * brush is made first, so nodes can refer to them by the description's indices. Each node then
 * becomes a pivot or a mesh under an entity made earlier, with its geometry split into surfaces by
 * brush, its local transform and its keys. Reparent moves run once every entity exists. Skinning
 * and keyframe animators come last, in reverse node order, so a node's bones and its children as
 * first listed are handled before it.
 */
#include "engine3d/loaders/model_builder.hpp"

#include <algorithm>
#include <memory>

#include "engine3d/mesh.hpp"
#include "engine3d/world.hpp"

namespace trelm::e3d {

namespace {

std::shared_ptr<TextureData> makeTexture(const model::Texture& t) {
    std::shared_ptr<TextureData> data = loadTexture(t.file, t.flags);
    if (!data) return nullptr;
    if (t.blend) data->blend = *t.blend;
    if (t.coordSet1) data->coords = 1;
    if (t.uPosition != 0 || t.vPosition != 0) {
        data->uPosition = -t.uPosition;
        data->vPosition = -t.vPosition;
        data->invalidateMatrix();
    }
    if (t.uScale != 1 || t.vScale != 1) {
        data->uScale = 1 / t.uScale;
        data->vScale = 1 / t.vScale;
        data->invalidateMatrix();
    }
    if (t.rotation != 0) {
        data->angle = -t.rotation * kDegToRad;
        data->invalidateMatrix();
    }
    return data;
}

// Eight texture slots; -1 or a texture that failed to load leaves the slot empty. Indices are not
// checked here, because wellFormed has already bounded them.
Brush makeBrush(const model::Brush& b, const std::vector<std::shared_ptr<TextureData>>& textures) {
    Brush brush;
    brush.setColor(b.red, b.green, b.blue);
    brush.setAlpha(b.alpha);
    brush.setShininess(b.shininess);
    brush.setBlend(b.blend);
    brush.setFx(b.fx);
    for (int i = 0; i < 8; ++i) {
        const int t = b.textures[static_cast<std::size_t>(i)];
        if (t >= 0 && textures[static_cast<std::size_t>(t)]) brush.setTexture(textures[static_cast<std::size_t>(t)], 0, i);
    }
    return brush;
}

// A transform that may mirror: the rotation of a mirrored matrix is taken
// with its first axis turned back, and that axis's scale made negative.
void setLocal(Entity& e, const Transform& t) {
    if (determinant(t.m) >= 0) {
        e.setLocalTransform(t);
        return;
    }
    Transform turned = t;
    // Negating the first row flips the sign of the determinant, so the engine gets a proper
    // rotation. The scale it then reports is read back and its x negated: for diag(-1,1,1) the
    // entity gets the identity rotation and a scale of (-1,1,1).
    turned.m.row[0] = -turned.m.row[0];
    e.setLocalTransform(turned);
    Vec3 s = e.localScale();
    s.x = -s.x;
    e.setLocalScale(s);
}

// A field-for-field copy: colour, both UV sets and the bone slots carry over unchanged.
Vertex engineVertex(const model::Vertex& mv) {
    Vertex out;
    out.position = mv.position;
    out.normal = mv.normal;
    out.argb = mv.argb;
    out.u0 = mv.u0;
    out.v0 = mv.v0;
    out.u1 = mv.u1;
    out.v1 = mv.v1;
    out.bones = mv.bones;
    out.weights = mv.weights;
    return out;
}

// The groups of one part as surfaces of `data`, vertices in file order. One
// group that fits keeps every vertex; otherwise each surface takes the
// vertices its triangles use, and a surface that would pass the 16-bit index
// range continues in another one with the same brush.
void addGeometry(MeshData& data, const model::Geometry& g, const std::vector<Brush>& brushes) {
    // Brush -1 gives a default brush.
    const auto brushOf = [&](int b) { return b >= 0 ? brushes[static_cast<std::size_t>(b)] : Brush{}; };
    // Fast path: file vertex indices are used directly as surface indices.
    if (g.groups.size() == 1 && g.vertices.size() <= std::size_t{kMaxSurfaceVertices}) {
        Surface& s = data.addSurface(brushOf(g.groups[0].brush));
        for (const model::Vertex& v : g.vertices) s.addVertex(engineVertex(v));
        for (const auto& t : g.groups[0].triangles)
            s.addTriangle(static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2]));
        return;
    }
    // `stamp[v] == generation` marks a vertex already in the current surface, so bumping
    // `generation` clears every mark without a pass; `index` maps a file vertex to its place in
    // that surface.
    std::vector<std::uint32_t> stamp(g.vertices.size(), 0), index(g.vertices.size(), 0);
    std::uint32_t generation = 0;
    std::vector<std::uint32_t> used;
    for (const model::Group& group : g.groups) {
        const Brush brush = brushOf(group.brush);
        std::size_t first = 0;
        while (first < group.triangles.size()) {
            // The triangles from `first` whose vertices fit in one surface.
            ++generation;
            used.clear();
            std::size_t last = first;
            for (; last < group.triangles.size(); ++last) {
                std::size_t added = 0;
                for (std::uint32_t v : group.triangles[last])
                    if (stamp[v] != generation) ++added;
                // A triangle whose new vertices would pass the limit opens the next surface.
                // Triangles are never split, and a vertex shared across the break is copied into
                // both surfaces.
                if (used.size() + added > std::size_t{kMaxSurfaceVertices}) break;
                for (std::uint32_t v : group.triangles[last])
                    if (stamp[v] != generation) {
                        stamp[v] = generation;
                        used.push_back(v);
                    }
            }
            // Sorting keeps the surface's vertices in file order.
            std::sort(used.begin(), used.end());
            Surface& s = data.addSurface(brush);
            for (std::uint32_t v : used) index[v] = static_cast<std::uint32_t>(s.addVertex(engineVertex(g.vertices[v])));
            for (std::size_t t = first; t < last; ++t) {
                const auto& tri = group.triangles[t];
                s.addTriangle(static_cast<int>(index[tri[0]]), static_cast<int>(index[tri[1]]), static_cast<int>(index[tri[2]]));
            }
            first = last;
        }
    }
}

}  // namespace

Object& buildModel(const model::Description& d, Entity* parent) {
    World& w = world();
    std::vector<std::shared_ptr<TextureData>> textures;
    textures.reserve(d.textures.size());
    for (const model::Texture& t : d.textures) textures.push_back(makeTexture(t));
    std::vector<Brush> brushes;
    brushes.reserve(d.brushes.size());
    for (const model::Brush& b : d.brushes) brushes.push_back(makeBrush(b, textures));

    std::vector<Object*> entities;
    std::vector<Mesh*> meshes;  // null for pivots
    entities.reserve(d.nodes.size());
    meshes.reserve(d.nodes.size());
    for (const model::Node& n : d.nodes) {
        // Parents come before children, so `entities[n.parent]` already exists. Only node 0 has a
        // negative parent, and it goes under the load's parent.
        Entity* under = n.parent < 0 ? parent : entities[static_cast<std::size_t>(n.parent)];
        Object* e;
        Mesh* asMesh = nullptr;
        if (n.pivot) {
            e = &w.insert(std::make_unique<Pivot>(), under);
        } else {
            Mesh& mesh = w.insert(std::make_unique<Mesh>(), under);
            for (const model::Geometry& g : n.parts) {
                // A single part goes straight into the node's mesh; with several parts, each is
                // built in a separate Mesh and then added to it.
                if (n.parts.size() == 1) {
                    addGeometry(mesh.data(), g, brushes);
                    if (g.computeNormals) mesh.data().updateNormals();
                    continue;
                }
                Mesh part;
                addGeometry(part.data(), g, brushes);
                if (g.computeNormals) part.data().updateNormals();
                mesh.add(part);
            }
            if (n.brush >= 0) mesh.setBrush(brushes[static_cast<std::size_t>(n.brush)]);
            e = asMesh = &mesh;
        }
        e->name = n.name;
        // A given matrix goes through setLocal so a mirrored one still works; otherwise position,
        // scale and rotation are set one by one.
        if (n.matrix) {
            setLocal(*e, *n.matrix);
        } else {
            e->setLocalPosition(n.position);
            e->setLocalScale(n.scale);
            e->setLocalRotation(n.rotation);
        }
        e->pendingKeys = n.keys;
        entities.push_back(e);
        meshes.push_back(asMesh);
    }
    // Moves run once all entities exist, each with the local transform the parser computed for the
    // new parent.
    for (const model::Reparent& r : d.reparents) {
        Object& e = *entities[static_cast<std::size_t>(r.node)];
        w.setParent(e, entities[static_cast<std::size_t>(r.parent)]);
        setLocal(e, r.local);
    }
    // Runs from the last node to the first. Bones sit at higher indices than their skinned node,
    // so they are done first.
    for (std::size_t i = d.nodes.size(); i-- > 0;) {
        const model::Node& n = d.nodes[i];
        if (n.bones) {
            // The skinned mesh's own entity is bone 0, so a vertex bone index k > 0 means the k-th
            // listed bone. meshes[i] is set because wellFormed rejects bones on a pivot.
            std::vector<Object*> bones{entities[i]};
            for (int b : *n.bones) bones.push_back(entities[static_cast<std::size_t>(b)]);
            // A skinned mesh without an animator count gets 0 frames.
            makeSkinned(*meshes[i], std::move(bones), n.animator.value_or(0));
        } else if (n.animator) {
            giveKeyframeAnimator(*entities[i], *n.animator);
        }
    }
    // Node 0, the root; wellFormed has ensured there is at least one node.
    return *entities.front();
}

}  // namespace trelm::e3d
