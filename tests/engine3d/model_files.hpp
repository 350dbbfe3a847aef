// Small writers of ".3ds" and ".x" files (text and binary) for the loader
// tests, and the models the tests share, written with the "t3d" writer too.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "byte_out.hpp"
#include "t3d_writer.hpp"

namespace trelm::test {

// ---- bytes ---------------------------------------------------------------------------

using Bytes = ByteOut;

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ---- ".3ds" -----------------------------------------------------------------------------

inline std::string chunk3ds(int id, const std::string& body) {
    return Bytes().u16(id).u32(static_cast<std::uint32_t>(body.size() + 6)).raw(body).s;
}

// A material with a diffuse colour (bytes) and, when given, a texture map.
inline std::string material3ds(const std::string& name, int r, int g, int b, const std::string& map = "") {
    std::string body = chunk3ds(0xA000, Bytes().text(name).s) +
                       chunk3ds(0xA020, chunk3ds(0x0011, Bytes().put<std::uint8_t>(std::uint8_t(r)).put<std::uint8_t>(std::uint8_t(g)).put<std::uint8_t>(std::uint8_t(b)).s));
    if (!map.empty()) body += chunk3ds(0xA200, chunk3ds(0xA300, Bytes().text(map).s));
    return chunk3ds(0xAFFF, body);
}

struct Object3ds {
    std::string name;
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<int, 3>> faces;
    std::string material;  // for every face, when not empty
    std::vector<std::array<float, 2>> uvs;
    std::array<float, 12> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

inline std::string object3ds(const Object3ds& o) {
    Bytes v;
    v.u16(static_cast<int>(o.vertices.size()));
    for (const auto& p : o.vertices) v.f32(p[0]).f32(p[1]).f32(p[2]);
    Bytes f;
    f.u16(static_cast<int>(o.faces.size()));
    for (const auto& t : o.faces) f.u16(t[0]).u16(t[1]).u16(t[2]).u16(7);
    if (!o.material.empty()) {
        Bytes m;
        m.text(o.material).u16(static_cast<int>(o.faces.size()));
        for (std::size_t i = 0; i < o.faces.size(); ++i) m.u16(static_cast<int>(i));
        f.raw(chunk3ds(0x4130, m.s));
    }
    std::string mesh = chunk3ds(0x4110, v.s) + chunk3ds(0x4120, f.s);
    if (!o.uvs.empty()) {
        Bytes u;
        u.u16(static_cast<int>(o.uvs.size()));
        for (const auto& uv : o.uvs) u.f32(uv[0]).f32(uv[1]);
        mesh += chunk3ds(0x4140, u.s);
    }
    Bytes m;
    for (float x : o.matrix) m.f32(x);
    mesh += chunk3ds(0x4160, m.s);
    return chunk3ds(0x4000, Bytes().text(o.name).s + chunk3ds(0x4100, mesh));
}

struct Key3ds {
    int frame;
    std::array<float, 4> value;  // 3 used for position and scale; angle, axis for rotation
};

inline std::string track3ds(int id, const std::vector<Key3ds>& keys) {
    Bytes t;
    t.u16(0).raw(std::string(8, '\0')).u16(static_cast<int>(keys.size())).u16(0);
    for (const Key3ds& k : keys) {
        t.u32(static_cast<std::uint32_t>(k.frame)).u16(1).f32(0.5f);  // one spline value (tension)
        const int n = id == 0xB021 ? 4 : 3;
        for (int i = 0; i < n; ++i) t.f32(k.value[static_cast<std::size_t>(i)]);
    }
    return chunk3ds(id, t.s);
}

struct Node3ds {
    std::string name, instance;
    int id = 0, parent = 0xFFFF;
    std::array<float, 3> pivot{};
    std::vector<Key3ds> positions, rotations;
};

inline std::string node3ds(const Node3ds& n) {
    std::string body = chunk3ds(0xB030, Bytes().u16(n.id).s) +
                       chunk3ds(0xB010, Bytes().text(n.name).u16(0).u16(0).u16(n.parent).s);
    if (!n.instance.empty()) body += chunk3ds(0xB011, Bytes().text(n.instance).s);
    body += chunk3ds(0xB013, Bytes().f32(n.pivot[0]).f32(n.pivot[1]).f32(n.pivot[2]).s);
    if (!n.positions.empty()) body += track3ds(0xB020, n.positions);
    if (!n.rotations.empty()) body += track3ds(0xB021, n.rotations);
    return chunk3ds(0xB002, body);
}

inline std::string file3ds(const std::string& editor, const std::string& keyframer, int length) {
    const std::string header = chunk3ds(0xB00A, Bytes().u16(5).text("scene").u16(length).s);
    return chunk3ds(0x4D4D, chunk3ds(0x0002, Bytes().u32(3).s) + chunk3ds(0x3D3D, editor) +
                                chunk3ds(0xB000, header + keyframer));
}

// The shared ".3ds" model: a textured "Box" triangle with one material, under a
// dummy "Holder" whose keys move it; length 20.
inline std::string sample3ds() {
    Object3ds box;
    box.name = "Box";
    box.vertices = {{0, 0, 0}, {1, 2, 3}, {4, 0, 1}};
    box.faces = {{0, 1, 2}};
    box.material = "Paint";
    box.uvs = {{0, 0}, {1, 0.25f}, {0.5f, 1}};
    Node3ds dummy{"$$$DUMMY", "Holder", 0, 0xFFFF, {}, {{0, {0, 0, 0}}, {10, {0, 0, 4}}}, {}};
    Node3ds node{"Box", "", 1, 0, {0, 0, 0}, {}, {{0, {0, 0, 0, 1}}, {5, {1.5707964f, 0, 0, 1}}}};
    return file3ds(material3ds("Paint", 255, 128, 0, "paint.png") + object3ds(box), node3ds(dummy) + node3ds(node), 20);
}

// ---- ".x" -------------------------------------------------------------------------------

// One model in either encoding: the calls are the same, the bytes differ.
class XWriter {
public:
    explicit XWriter(bool binary) : binary_(binary) { out_.raw(binary ? "xof 0303bin 0032" : "xof 0303txt 0032\n"); }

    XWriter& object(const std::string& type, const std::string& name = "") {
        if (binary_) {
            token(1).u32(static_cast<std::uint32_t>(type.size())).raw(type);
            if (!name.empty()) token(1).u32(static_cast<std::uint32_t>(name.size())).raw(name);
            token(0x0A);
        } else {
            out_.raw(type + (name.empty() ? "" : " " + name) + " {\n");
        }
        return *this;
    }
    XWriter& end() {
        if (binary_) token(0x0B);
        else out_.raw("}\n");
        return *this;
    }
    XWriter& reference(const std::string& name) {
        if (binary_) {
            token(0x0A);
            token(1).u32(static_cast<std::uint32_t>(name.size())).raw(name);
            token(0x0B);
        } else {
            out_.raw("{ " + name + " }\n");
        }
        return *this;
    }
    XWriter& ints(const std::vector<std::uint32_t>& v) {
        if (binary_) {
            token(6).u32(static_cast<std::uint32_t>(v.size()));
            for (std::uint32_t x : v) out_.u32(x);
        } else {
            for (std::uint32_t x : v) out_.raw(std::to_string(x) + ";");
            out_.raw("\n");
        }
        return *this;
    }
    XWriter& floats(const std::vector<float>& v) {
        if (binary_) {
            token(7).u32(static_cast<std::uint32_t>(v.size()));
            for (float x : v) out_.f32(x);
        } else {
            for (float x : v) out_.raw(std::to_string(x) + ",");
            out_.raw(";\n");
        }
        return *this;
    }
    XWriter& string(const std::string& s) {
        if (binary_) {
            token(2).u32(static_cast<std::uint32_t>(s.size())).raw(s);
            token(0x14);
        } else {
            out_.raw("\"" + s + "\";\n");
        }
        return *this;
    }
    // A template declaration, which readers skip.
    XWriter& declaration(const std::string& name) {
        if (binary_) {
            token(0x1F);
            token(1).u32(static_cast<std::uint32_t>(name.size())).raw(name);
            token(0x0A);
            token(0x29);
            token(1).u32(1).raw("n");
            token(0x14);
            token(0x0B);
        } else {
            out_.raw("template " + name + " {\n <3D82AB43-62DA-11cf-AB39-0020AF71E433>\n DWORD n;\n}\n");
        }
        return *this;
    }
    const std::string& bytes() const { return out_.s; }

private:
    Bytes& token(int id) { return out_.u16(id); }
    bool binary_;
    Bytes out_;
};

// The shared ".x" model: a material "Red" at the top; frame "Body" at x = 5
// holding frame "Arm" at y = 2 with a quad (a four-index face, so two
// triangles) and a triangle, the quad in "Red", the triangle in a textured
// material; texture coordinates counted `uvCount` (4 matches the vertices);
// keys moving "Arm" over 10 frames.
inline std::string sampleX(bool binary, std::uint32_t uvCount = 4) {
    XWriter x(binary);
    x.declaration("Header");
    x.object("Material", "Red").floats({1, 0, 0, 1, 10, 0, 0, 0, 0, 0, 0}).end();
    x.object("Frame", "Body");
    x.object("FrameTransformMatrix").floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}).end();
    x.object("Frame", "Arm");
    x.object("FrameTransformMatrix").floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1}).end();
    x.object("Mesh", "ArmMesh");
    x.ints({4}).floats({0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}).ints({2}).ints({4, 0, 1, 2, 3}).ints({3, 0, 2, 3});
    x.object("MeshMaterialList").ints({2, 2, 0, 1}).reference("Red");
    x.object("Material").floats({0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0});
    x.object("TextureFilename").string("skin.png").end();
    x.end().end();
    std::vector<float> uv;
    for (std::uint32_t i = 0; i < uvCount; ++i) {
        uv.push_back(0.25f * static_cast<float>(i));
        uv.push_back(1 - 0.25f * static_cast<float>(i));
    }
    x.object("MeshTextureCoords").ints({uvCount}).floats(uv).end();
    x.object("MeshNormals").ints({4}).floats({0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}).ints({1}).ints({4, 0, 1, 2, 3}).end();
    x.end();  // Mesh
    x.end().end();  // Arm, Body
    x.object("AnimationSet", "Walk").object("Animation").reference("Arm");
    x.object("AnimationKey").ints({2, 2}).ints({0, 3}).floats({0, 2, 0}).ints({10, 3}).floats({0, 4, 0}).end();
    x.end().end();
    return x.bytes();
}

// ---- "t3d" ------------------------------------------------------------------------------

// The shared "t3d" model: texture "skin.png" on brush 0; root "Root" (a mesh
// of one quad in brush 0, read normals, colours, two UV sets) with a keyed
// child pivot "Tip" at (0, 3, 0); 12 frames.
inline t3d::File sampleT3d() {
    t3d::File f;
    f.textures.push_back({"skin.png", 1 | 65536, 3, 0, 0, 2, 2, 0});
    f.brushes.push_back({"skin", 1, 0.5f, 0.25f, 1, 0, 1, 0, {0}});
    t3d::Mesh m;
    m.normals = true;
    m.colors = true;
    m.uvSets = 2;
    for (int i = 0; i < 4; ++i) {
        t3d::Vertex v;
        v.position = {static_cast<float>(i & 1), static_cast<float>(i >> 1), 0};
        v.normal = {0, 0, -1};
        v.color = {1, 0.5f, 0, 1};
        v.uv = {{{static_cast<float>(i & 1), static_cast<float>(i >> 1)}, {0.5f, 0.5f}}};
        m.vertices.push_back(v);
    }
    m.triangles.push_back({0, {{0, 2, 1}, {1, 2, 3}}});
    f.root.name = "Root";
    f.root.mesh = m;
    f.root.frames = 12;
    t3d::Node tip;
    tip.name = "Tip";
    tip.position = {0, 3, 0};
    tip.keys = {{0, std::array<float, 3>{0, 3, 0}, {}, {}}, {12, std::array<float, 3>{0, 6, 0}, {}, {}}};
    f.root.children.push_back(tip);
    return f;
}

}  // namespace trelm::test
