// Small writers of ".3ds" and ".x" files (text and binary) for the loader
// tests, and the models the tests share, written with the "t3d" writer too.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// Binary mode keeps every byte as given. The temporary stream truncates any existing file and
// closes at the end of the statement, so the file is complete before the next line reads it.
inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes with a part replaced, for the malformed variants.
inline std::string patched(std::string bytes, const std::string& from, const std::string& to) {
    // Only the first match is replaced. A missing pattern records a non-fatal failure and returns
    // the bytes unchanged, so a case whose pattern no longer occurs fails instead of quietly
    // testing a good file.
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << "nothing to patch";
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

// ---- ".3ds" -----------------------------------------------------------------------------

inline std::string chunk3ds(int id, const std::string& body) {
    // A two-byte id comes first, then a four-byte length that counts those six header bytes as
    // well as the body: an empty body gives 6, a 3-byte body 9.
    return Bytes().u16(id).u32(static_cast<std::uint32_t>(body.size() + 6)).raw(body).s;
}

// A material with a diffuse colour (bytes) and, when given, a texture map.
inline std::string material3ds(const std::string& name, int r, int g, int b, const std::string& map = "") {
    // The colour chunk wraps a three-byte inner chunk, and each component is cast to one byte, so
    // only values from 0 to 255 survive as given. The map chunk is nested the same way around the
    // file name.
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
    // These are written with their own count, which nothing here checks against the vertex count.
    std::vector<std::array<float, 2>> uvs;
    // Twelve floats are written in order. The default puts an identity 3×3 in the first nine and
    // zeros in the last three.
    std::array<float, 12> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

// Builds the vertex list (a count, then x y z per vertex) and the face list (a count, then three
// indices and a fixed fourth word of 7 per face). Counts are written as 16-bit, so they hold at
// most 65,535. The material chunk, when present, goes inside the face chunk after the faces and
// assigns faces 0 to n−1. UVs and the matrix follow, all wrapped in the mesh chunk and the named
// object chunk.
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

// The track header is a zero word, eight zero bytes, the key count and another zero word. Each key
// then carries its frame, one flag word and the tension float. These are followed by four values
// for id 0xB021, the id node3ds uses for rotations, and three otherwise.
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
    // parent holds the id of another node: in the sample, "Box" uses 0, the dummy's id, and the
    // top-level dummy carries the default 0xFFFF.
    int id = 0, parent = 0xFFFF;
    std::array<float, 3> pivot{};
    std::vector<Key3ds> positions, rotations;
};

// The body order is: id, then header (name, two zero words, parent), the optional instance name,
// the pivot, and then the position and rotation tracks if they have keys.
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
    // length is the animation length in frames, which the loader reports back through AnimLength
    // (20 for the sample).
    const std::string header = chunk3ds(0xB00A, Bytes().u16(5).text("scene").u16(length).s);
    // The root chunk holds a version chunk, the editor chunk around the materials and objects, and
    // the keyframer chunk with the header ahead of the node chunks.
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
    // The dummy is found by its instance name "Holder". Its position goes from (0,0,0) at frame 0
    // to (0,0,4) at frame 10, so at frame 5 it is (0,0,2), which reads as (0,2,0) once y and z
    // swap.
    Node3ds dummy{"$$$DUMMY", "Holder", 0, 0xFFFF, {}, {{0, {0, 0, 0}}, {10, {0, 0, 4}}}, {}};
    // Box turns from angle 0 to 1.5707964 radians (90 degrees) about (0,0,1) between frames 0 and
    // 5. Its parent, 0, is the dummy's id.
    Node3ds node{"Box", "", 1, 0, {0, 0, 0}, {}, {{0, {0, 0, 0, 1}}, {5, {1.5707964f, 0, 0, 1}}}};
    return file3ds(material3ds("Paint", 255, 128, 0, "paint.png") + object3ds(box), node3ds(dummy) + node3ds(node), 20);
}

// ---- ".x" -------------------------------------------------------------------------------

// One model in either encoding: the calls are the same, the bytes differ.
// With `doubles` the header says 64-bit floats and binary float lists hold them.
class XWriter {
public:
    // The header is 16 bytes in binary. The text header ends in a newline so that the first object
    // starts a line.
    explicit XWriter(bool binary, bool doubles = false) : binary_(binary), doubles_(doubles) {
        out_.raw(std::string("xof 0303") + (binary ? "bin " : "txt ") + (doubles ? "0064" : "0032") + (binary ? "" : "\n"));
    }

    // In binary, the type and the optional name are each a token 1 with a length and the bytes,
    // followed by token 0x0A, the token templates() gives '{'.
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
        // 0x0B is the token templates() gives '}'.
        if (binary_) token(0x0B);
        else out_.raw("}\n");
        return *this;
    }
    // `{ name }`, or `{ name <guid> }`.
    XWriter& reference(const std::string& name, bool withGuid = false) {
        if (binary_) {
            token(0x0A);
            token(1).u32(static_cast<std::uint32_t>(name.size())).raw(name);
            if (withGuid) token(5).raw(std::string(16, '\x11'));
            token(0x0B);
        } else {
            out_.raw("{ " + name + (withGuid ? " <11111111-1111-1111-1111-111111111111>" : "") + " }\n");
        }
        return *this;
    }
    // In binary, one list token with a count covers the whole vector. Text writes each number
    // followed by ';' with no spaces, so ints({2, 2, 0, 1}) gives "2;2;0;1;", the kind of string
    // the loader tests patch.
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
    // In binary, the list count is a count of values, and each value takes 4 or 8 bytes depending
    // on doubles_. Text uses std::to_string with six decimals, each value followed by ',' and the
    // list by ';', so {0, 2} gives "0.000000,2.000000,;".
    XWriter& floats(const std::vector<float>& v) {
        if (binary_) {
            token(7).u32(static_cast<std::uint32_t>(v.size()));
            for (float x : v) {
                if (doubles_) out_.put(static_cast<double>(x));
                else out_.f32(x);
            }
        } else {
            for (float x : v) out_.raw(std::to_string(x) + ",");
            out_.raw(";\n");
        }
        return *this;
    }
    // Binary follows the string token with token 0x14, the ';' of the marks table, matching the
    // text form's trailing ';'.
    XWriter& string(const std::string& s) {
        if (binary_) {
            token(2).u32(static_cast<std::uint32_t>(s.size())).raw(s);
            token(0x14);
        } else {
            out_.raw("\"" + s + "\";\n");
        }
        return *this;
    }
    // Template declarations given in the text encoding; in binary each word,
    // number, GUID and punctuation mark becomes its token.
    XWriter& templates(const std::string& text) {
        if (!binary_) {
            out_.raw(text);
            return *this;
        }
        // Words listed here get their own token; any other word becomes a name token 1 with its
        // length and bytes.
        static const std::vector<std::pair<std::string, int>> keywords = {
            {"template", 0x1F}, {"WORD", 0x28},  {"DWORD", 0x29}, {"FLOAT", 0x2A},   {"DOUBLE", 0x2B},
            {"CHAR", 0x2C},     {"UCHAR", 0x2D}, {"SWORD", 0x2E}, {"SDWORD", 0x2F},  {"VOID", 0x30},
            {"STRING", 0x31},   {"UNICODE", 0x32}, {"CSTRING", 0x33}, {"array", 0x34}};
        const std::string marks = "{}[].,;";
        // This runs parallel to marks: the position of a character in marks picks its token, so
        // '{' gives 0x0A and ';' gives 0x14. The "[...]" of an open template becomes 0x0E, three
        // 0x12 and 0x0F.
        const int markTokens[] = {0x0A, 0x0B, 0x0E, 0x0F, 0x12, 0x13, 0x14};
        for (std::size_t i = 0; i < text.size();) {
            const char c = text[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '<') {
                // Every GUID becomes the same 16 bytes of 0x22. The hex text is not converted, and
                // reading resumes after '>'.
                token(5).raw(std::string(16, '\x22'));
                i = text.find('>', i) + 1;
            } else if (marks.find(c) != std::string::npos) {
                token(markTokens[marks.find(c)]);
                ++i;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                std::size_t end = i;
                while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
                // A run of digits becomes an integer token 3, as in "matrix[16]".
                token(3).u32(static_cast<std::uint32_t>(std::stoul(text.substr(i, end - i))));
                i = end;
            } else {
                std::size_t end = i;
                while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
                const std::string word = text.substr(i, end - i);
                const auto k = std::find_if(keywords.begin(), keywords.end(), [&](const auto& kw) { return kw.first == word; });
                if (k != keywords.end()) token(k->second);
                else token(1).u32(static_cast<std::uint32_t>(word.size())).raw(word);
                i = end;
            }
        }
        return *this;
    }
    const std::string& bytes() const { return out_.s; }

private:
    // Writes the 16-bit token id and returns the buffer, so the caller can chain the token's
    // payload.
    Bytes& token(int id) { return out_.u16(id); }
    bool binary_, doubles_;
    // Holds the header and everything written so far; bytes() returns it as is.
    Bytes out_;
};

// Templates as exporters declare them: open, restricted, arrays sized by a
// number or an earlier member, members of template types.
inline const char* kExporterTemplates = R"(template KeyValuePair {
 <26e6b1c3-3d4d-4a1d-a437-b33668ffa1c2>
 STRING key;
 STRING value;
}
template Frame {
 <3d82ab46-62da-11cf-ab39-0020af71e433>
 [...]
}
template Matrix4x4 {
 <f6f23f45-7686-11cf-8f52-0040333594a3>
 array FLOAT matrix[16];
}
template SkinWeights {
 <6f0d123b-bad2-4167-a0d0-80224f25fabb>
 STRING transformNodeName;
 DWORD nWeights;
 array DWORD vertexIndices[nWeights];
 array FLOAT weights[nWeights];
 Matrix4x4 matrixOffset;
}
template XSkinMeshHeader {
 <3cf169ce-ff7c-44ab-93c0-f78f62d172e2>
 WORD nMaxSkinWeightsPerVertex;
 WORD nMaxSkinWeightsPerFace;
 WORD nBones;
}
template MeshMaterialList {
 <f6f23f42-7686-11cf-8f52-0040333594a3>
 DWORD nMaterials;
 DWORD nFaceIndexes;
 array DWORD faceIndexes[nFaceIndexes];
 [Material <3d82ab4d-62da-11cf-ab39-0020af71e433>, TextureFilename]
}
template AnimationSet {
 <3d82ab50-62da-11cf-ab39-0020af71e433>
 [Animation <3d82ab4f-62da-11cf-ab39-0020af71e433>]
}
)";

struct XSample {
    bool binary = false, doubles = false;
    // Declared templates and data objects the loader does not use, as exporters write them.
    bool exporterObjects = false;
    std::uint32_t uvCount = 4;  // texture coordinates given; 4 matches the vertices
};

// The shared ".x" model: a material "Red" at the top; frame "Body" at x = 5
// holding frame "Arm" at y = 2 with a quad (a four-index face, so two
// triangles) and a triangle, the quad in "Red", the triangle in a textured
// material; keys moving "Arm" over 10 frames. With exporter objects, a frame
// "Hidden" inside an object of another type is not part of the model.
inline std::string sampleX(const XSample& o) {
    XWriter x(o.binary, o.doubles);
    // The Header template is declared in every variant, in whichever encoding was chosen.
    x.templates("template Header {\n <3D82AB43-62DA-11cf-AB39-0020AF71E433>\n DWORD n;\n}\n");
    const std::vector<float> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (o.exporterObjects) {
        x.templates(kExporterTemplates);
        // The braces inside this quoted path are string content; in the text encoding they must
        // not be taken as an object's opening or closing.
        x.object("KeyValuePair").string("File").string("C:\\models\\{arm}.max").end();
        // Opens Comment and, inside it, frame "Hidden". The Mesh on the next line is closed at
        // once, and the two end() calls after it close Hidden and then Comment.
        x.object("Comment").string("kept out").object("Frame", "Hidden");
        x.object("Mesh").ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1}).ints({3, 0, 1, 2}).end();
        x.end().end();
    }
    x.object("Material", "Red").floats({1, 0, 0, 1, 10, 0, 0, 0, 0, 0, 0}).end();
    x.object("Frame", "Body");
    if (o.exporterObjects) x.object("ObjectMatrixComment", "object").floats(identity).end();
    // The matrix is given as 16 floats with the translation in the 13th to 15th, here (5, 0, 0).
    x.object("FrameTransformMatrix").floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}).end();
    x.object("Frame", "Arm");
    x.object("FrameTransformMatrix").floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1}).end();
    x.object("Mesh", "ArmMesh");
    // Four vertices, (0,0,0), (0,1,0), (1,1,0) and (1,0,0), then two faces: the quad 0 1 2 3 and
    // the triangle 0 2 3. In text, the face count and quad come out as "2;\n4;0;1;2;3;" and the
    // triangle as "3;0;2;3;", which the loader tests patch.
    x.ints({4}).floats({0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}).ints({2}).ints({4, 0, 1, 2, 3}).ints({3, 0, 2, 3});
    if (o.exporterObjects) {
        x.object("XSkinMeshHeader").ints({1, 1, 1}).end();
        x.object("SkinWeights").string("Arm").ints({2}).ints({0, 1}).floats({1, 0.5f}).floats(identity).end();
    }
    // Two materials over two faces: face 0 uses material 0 and face 1 uses material 1. The first
    // material is a reference to the top-level "Red", which carries a GUID only with exporter
    // objects. The list object stays open for the inline second material.
    x.object("MeshMaterialList").ints({2, 2, 0, 1}).reference("Red", o.exporterObjects);
    x.object("Material").floats({0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0});
    x.object("TextureFilename").string("skin.png").end();
    // Closes the inline Material, then the MeshMaterialList.
    x.end().end();
    std::vector<float> uv;
    // Coordinate i is (0.25i, 1 − 0.25i), giving (0,1), (0.25,0.75), (0.5,0.5) and (0.75,0.25) for
    // the default four. A uvCount other than 4 gives a list whose count disagrees with the four
    // vertices.
    for (std::uint32_t i = 0; i < o.uvCount; ++i) {
        uv.push_back(0.25f * static_cast<float>(i));
        uv.push_back(1 - 0.25f * static_cast<float>(i));
    }
    x.object("MeshTextureCoords").ints({o.uvCount}).floats(uv).end();
    // One face of four indices, with every normal (0, 0, -1).
    x.object("MeshNormals").ints({4}).floats({0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}).ints({1}).ints({4, 0, 1, 2, 3}).end();
    x.end();  // Mesh
    x.end().end();  // Arm, Body
    if (o.exporterObjects) x.object("AnimTicksPerSecond").ints({24}).end();
    x.object("AnimationSet", "Walk").object("Animation").reference("Arm");
    if (o.exporterObjects) x.object("AnimationOptions").ints({1, 0}).end();
    // Each key is a time and a value count, then the values, so "Arm" moves from (0, 2, 0) at 0 to
    // (0, 4, 0) at 10.
    x.object("AnimationKey").ints({2, 2}).ints({0, 3}).floats({0, 2, 0}).ints({10, 3}).floats({0, 4, 0}).end();
    // Closes Animation and then AnimationSet.
    x.end().end();
    return x.bytes();
}

// Shorthand for the plain variant, with no doubles and no exporter objects.
inline std::string sampleX(bool binary, std::uint32_t uvCount = 4) {
    XSample o;
    o.binary = binary;
    o.uvCount = uvCount;
    return sampleX(o);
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
        // Corner i sits at (i & 1, i >> 1), giving (0,0), (1,0), (0,1) and (1,1), the same values
        // as its first UV set.
        v.position = {static_cast<float>(i & 1), static_cast<float>(i >> 1), 0};
        v.normal = {0, 0, -1};
        // A green of 0.5 reads back as 127 in the loader test: 0.5 × 255 = 127.5, truncated to
        // 127.
        v.color = {1, 0.5f, 0, 1};
        v.uv = {{{static_cast<float>(i & 1), static_cast<float>(i >> 1)}, {0.5f, 0.5f}}};
        m.vertices.push_back(v);
    }
    // Brush 0, then the two triangles (0,2,1) and (1,2,3) covering the quad.
    m.triangles.push_back({0, {{0, 2, 1}, {1, 2, 3}}});
    f.root.name = "Root";
    f.root.mesh = m;
    f.root.frames = 12;
    t3d::Node tip;
    tip.name = "Tip";
    tip.position = {0, 3, 0};
    // Tip goes from y = 3 at frame 0 to y = 6 at frame 12, so at frame 6 it is at y = 4.5.
    tip.keys = {{0, std::array<float, 3>{0, 3, 0}, {}, {}}, {12, std::array<float, 3>{0, 6, 0}, {}, {}}};
    f.root.children.push_back(tip);
    return f;
}

}  // namespace trelm::test
