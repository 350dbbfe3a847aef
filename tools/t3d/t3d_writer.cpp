/*
 * Serializes a t3d File into nested chunks, each a 4-byte tag, a 32-bit body length, then the
 * body. write emits the version, optional TEXS and BRUS chunks, and the root node, all wrapped in
 * one KX3D chunk. writeNode recurses through the children and nests MESH, BONE, KEYS and ANIM
 * chunks inside each NODE. Because each length prefix needs the finished body, every body is built
 * in its own ByteOut before being wrapped.
 */
#include "t3d_writer.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "byte_out.hpp"

namespace trelm::t3d {

namespace {

using Out = ByteOut;

// The BRUS chunk declares one layer count for all brushes, so it takes the longest texture list:
// lists of sizes 1 and 3 give 3.
std::size_t layerCount(const std::vector<Brush>& brushes) {
    std::size_t n = 0;
    for (const Brush& b : brushes) n = std::max(n, b.textures.size());
    return n;
}

std::string meshChunk(const Mesh& m) {
    Out vrts;
    // Bit 1 marks normals and bit 2 colours, so both give 3; then the UV set count and a 2
    // matching the two floats written per set.
    vrts.i32((m.normals ? 1 : 0) | (m.colors ? 2 : 0)).i32(m.uvSets).i32(2);
    for (const Vertex& v : m.vertices) {
        vrts.floats(v.position);
        if (m.normals) vrts.floats(v.normal);
        if (m.colors) vrts.floats(v.color);
        // uvSets must stay within 0..2 because each vertex holds only two UV sets.
        for (int s = 0; s < m.uvSets; ++s) vrts.floats(v.uv[static_cast<std::size_t>(s)]);
    }
    Out body;
    body.i32(m.brush);
    body.s += chunk("VRTS", vrts.s);
    for (const Triangles& t : m.triangles) {
        Out tris;
        tris.i32(t.brush);
        for (const auto& i : t.indices) tris.i32(i[0]).i32(i[1]).i32(i[2]);
        body.s += chunk("TRIS", tris.s);
    }
    return chunk("MESH", body.s);
}

}  // namespace

std::string chunk(const char (&tag)[5], const std::string& body) {
    Out c;
    c.s.append(tag, 4);
    c.i32(static_cast<int>(body.size()));
    return c.s + body;
}

std::string writeNode(const Node& n) {
    Out body;
    body.text(n.name).floats(n.position).floats(n.scale).floats(n.rotation);
    if (n.mesh) body.s += meshChunk(*n.mesh);
    if (n.bone) {
        Out bone;
        for (const auto& [vertex, weight] : *n.bone) bone.i32(vertex).f32(weight);
        body.s += chunk("BONE", bone.s);
    }
    if (!n.keys.empty()) {
        int flags = 0;
        // The flags are the union over all keys, so every key writes the same fields; a key
        // lacking one writes zero position, unit scale or identity rotation instead.
        for (const Key& k : n.keys) flags |= (k.position ? 1 : 0) | (k.scale ? 2 : 0) | (k.rotation ? 4 : 0);
        Out keys;
        keys.i32(flags);
        for (const Key& k : n.keys) {
            keys.i32(k.frame);
            if (flags & 1) keys.floats(k.position.value_or(std::array<float, 3>{}));
            if (flags & 2) keys.floats(k.scale.value_or(std::array<float, 3>{1, 1, 1}));
            if (flags & 4) keys.floats(k.rotation.value_or(std::array<float, 4>{1, 0, 0, 0}));
        }
        body.s += chunk("KEYS", keys.s);
    }
    if (n.frames) body.s += chunk("ANIM", Out().i32(0).i32(*n.frames).f32(n.fps).s);
    for (const Node& c : n.children) body.s += writeNode(c);
    return chunk("NODE", body.s);
}

std::string write(const File& f) {
    Out body;
    body.i32(f.version);
    if (!f.textures.empty()) {
        Out texs;
        for (const Texture& t : f.textures)
            texs.text(t.file).i32(t.flags).i32(t.blend).f32(t.x).f32(t.y).f32(t.scaleX).f32(t.scaleY).f32(t.rotation);
        body.s += chunk("TEXS", texs.s);
    }
    if (!f.brushes.empty()) {
        const std::size_t n = layerCount(f.brushes);
        Out brus;
        brus.i32(static_cast<int>(n));
        for (const Brush& b : f.brushes) {
            brus.text(b.name).f32(b.red).f32(b.green).f32(b.blue).f32(b.alpha).f32(b.shininess).i32(b.blend).i32(b.fx);
            // Shorter lists are padded with -1 so every brush writes exactly n indices.
            for (std::size_t i = 0; i < n; ++i) brus.i32(i < b.textures.size() ? b.textures[i] : -1);
        }
        body.s += chunk("BRUS", brus.s);
    }
    body.s += writeNode(f.root);
    return chunk("KX3D", body.s);
}

bool writeFile(const std::string& path, const File& file) {
    std::ofstream out(path, std::ios::binary);
    const std::string bytes = write(file);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state reports a failed open or write.
    return static_cast<bool>(out);
}

}  // namespace trelm::t3d
