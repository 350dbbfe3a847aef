// powerbar.3ds and powerbar.tga: the shot's power bar. Its children are the
// backing plate (1), the scale of ticks (2) and the textured bar (3), which
// grows from its left end over frames 0 to 100: the frame the animation is
// at is the shot's power.
#include "models/powerbar.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_out.hpp"
#include "data_folder.hpp"
#include "picture.hpp"

namespace assets {

namespace {

// ".3ds" chunks: a 16-bit id and a 32-bit length that counts the header.
std::string chunk(std::uint16_t id, const std::string& body) {
    ByteOut out;
    out.u16(id);
    out.u32(static_cast<std::uint32_t>(body.size() + 6));
    out.s += body;
    return out.s;
}

struct Quad {
    float x0, z0, x1, z1, y;  // in the file's own axes: x across, z up, y depth
};

struct Object {
    std::string name, material;
    std::vector<Quad> quads;
};

std::string trimesh(const Object& o) {
    ByteOut vertices, uvs, faces;
    const auto count = static_cast<int>(o.quads.size() * 4);
    vertices.u16(count);
    uvs.u16(count);
    // Each quad faces both ways: the bar is seen from either side of its plane.
    faces.u16(static_cast<int>(o.quads.size() * 4));
    int base = 0;
    for (const Quad& q : o.quads) {
        const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, zs[4] = {q.z1, q.z1, q.z0, q.z0};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {1, 1, 0, 0};
        for (int i = 0; i < 4; ++i) {
            vertices.f32(xs[i]).f32(q.y).f32(zs[i]);
            uvs.f32(us[i]).f32(vs[i]);
        }
        const int tris[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
        for (const auto& t : tris) faces.u16(base + t[0]).u16(base + t[1]).u16(base + t[2]).u16(7);
        base += 4;
    }
    ByteOut group;
    group.text(o.material);
    group.u16(static_cast<int>(o.quads.size() * 4));
    for (int f = 0; f < static_cast<int>(o.quads.size() * 4); ++f) group.u16(f);
    ByteOut matrix;
    for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f}) matrix.f32(v);
    const std::string mesh = chunk(0x4110, vertices.s) + chunk(0x4140, uvs.s) + chunk(0x4160, matrix.s) +
                             chunk(0x4120, faces.s + chunk(0x4130, group.s));
    ByteOut name;
    name.text(o.name);
    return chunk(0x4000, name.s + chunk(0x4100, mesh));
}

std::string material(const std::string& name, std::uint8_t r, std::uint8_t g, std::uint8_t b, const std::string& map) {
    ByteOut n, colour;
    n.text(name);
    colour.put<std::uint8_t>(r).put<std::uint8_t>(g).put<std::uint8_t>(b);
    std::string body = chunk(0xA000, n.s) + chunk(0xA020, chunk(0x0011, colour.s));
    if (!map.empty()) {
        ByteOut file;
        file.text(map);
        body += chunk(0xA200, chunk(0xA300, file.s));
    }
    return chunk(0xAFFF, body);
}

// A track of keys without spline values: frame, no flags, the values.
std::string track(std::uint16_t id, const std::vector<std::pair<int, std::vector<float>>>& keys) {
    ByteOut t;
    t.u16(0);
    t.u32(0).u32(0);
    t.u32(static_cast<std::uint32_t>(keys.size()));
    for (const auto& [frame, values] : keys) {
        t.i32(frame);
        t.u16(0);
        for (float v : values) t.f32(v);
    }
    return chunk(id, t.s);
}

std::string node(int id, const std::string& name, std::array<float, 3> pivot, const std::string& tracks) {
    ByteOut nodeId, header, pivotBytes;
    nodeId.u16(id);
    header.text(name);
    header.u16(0).u16(0).u16(0xFFFF);
    pivotBytes.f32(pivot[0]).f32(pivot[1]).f32(pivot[2]);
    return chunk(0xB002, chunk(0xB030, nodeId.s) + chunk(0xB010, header.s) + chunk(0xB013, pivotBytes.s) + tracks);
}

constexpr float kHalfLength = 125;
constexpr float kHalfHeight = 14;

Picture barTexture() {
    Picture p(256, 32, {0, 0, 0, 0});
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const double t = (x + 0.5) / p.width();
            // Green through yellow to red as the power grows.
            const Colour low{0.15, 0.85, 0.25, 1}, mid{1.0, 0.85, 0.1, 1}, high{0.95, 0.15, 0.1, 1};
            Colour c = t < 0.5 ? mix(low, mid, t * 2) : mix(mid, high, (t - 0.5) * 2);
            // A glassy highlight along the top and a darker lower edge.
            const double v = (y + 0.5) / p.height();
            const double gloss = std::exp(-std::pow((v - 0.28) / 0.12, 2)) * 0.45;
            c = mix(c, {1, 1, 1, 1}, gloss);
            const double shade = 0.75 + 0.25 * (1 - v);
            c = {c.r * shade, c.g * shade, c.b * shade, 1};
            // A capsule: rounded ends, the outside clear, a soft rim.
            const double radius = p.height() / 2.0 - 1;
            const double px = x + 0.5, py = y + 0.5;
            const double cx = std::clamp(px, radius + 1, p.width() - radius - 1);
            const double d = std::hypot(px - cx, py - p.height() / 2.0);
            c.a = std::clamp((radius - d) / 1.5, 0.0, 1.0);
            p.at(x, y) = c;
        }
    return p;
}

}  // namespace

std::string powerBarModel() {
    const Object frame{"frame", "plate",
                       {{-kHalfLength - 8, -kHalfHeight - 8, kHalfLength + 8, kHalfHeight + 8, 2}}};
    Object ticks{"scale", "ticks", {}};
    for (int i = 0; i <= 10; ++i) {
        const float x = -kHalfLength + 2 * kHalfLength * static_cast<float>(i) / 10;
        const float tall = i % 5 == 0 ? 10.f : 6.f;
        ticks.quads.push_back({x - 1.2f, kHalfHeight + 10, x + 1.2f, kHalfHeight + 10 + tall, 0});
    }
    const Object bar{"bar", "power", {{-kHalfLength, -kHalfHeight, kHalfLength, kHalfHeight, -1}}};

    const std::string editor =
        chunk(0x3D3E, std::string("\x03\x00\x00\x00", 4)) + material("plate", 24, 30, 48, "") +
        material("ticks", 240, 240, 240, "") + material("power", 255, 255, 255, "powerbar.tga") + trimesh(frame) +
        trimesh(ticks) + trimesh(bar);

    ByteOut header;
    header.u16(5).text("powerbar").u32(kPowerBarFrames);
    ByteOut frames;
    frames.u32(0).u32(kPowerBarFrames);
    // The bar grows from its left end: the pivot sits there.
    const std::string barKeys =
        track(0xB020, {{0, {-kHalfLength, 0, 0}}}) +
        track(0xB022, {{0, {0.02f, 1, 1}}, {kPowerBarFrames, {1, 1, 1}}});
    const std::string keyframer = chunk(0xB00A, header.s) + chunk(0xB008, frames.s) +
                                  node(0, "frame", {0, 0, 0}, "") + node(1, "scale", {0, 0, 0}, "") +
                                  node(2, "bar", {-kHalfLength, 0, 0}, barKeys);
    return chunk(0x4D4D, chunk(0x0002, std::string("\x03\x00\x00\x00", 4)) + chunk(0x3D3D, editor) +
                             chunk(0xB000, keyframer));
}

void makePowerBar(DataFolder& out) {
    out.write("powerbar.3ds", powerBarModel());
    save(out, "powerbar.tga", barTexture(), PictureFile::Tga);
}

}  // namespace assets
