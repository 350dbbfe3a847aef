// The sweep tests shared by collisions, picking and line of sight: a sphere
// of radius r moving along a line (origin O, direction d, time 0..1) against
// a sphere, a one-sided convex polygon (triangles, box faces) or a box. A
// test succeeds only when it finds a contact earlier than the info's time,
// and then lowers the time and sets the normal.
#pragma once

#include <array>
#include <cstdint>

#include "engine3d/math3d.hpp"

namespace trelm::e3d {

struct SweepLine {
    Vec3 origin, dir;
    float radius = 0;
    Vec3 at(float t) const { return origin + dir * t; }
};

struct CollisionInfo {
    float time = 1;
    Vec3 normal;
    std::int32_t surface = 0;  // the surface handle of a polygon contact with a mesh
    int triangle = 65535;
};

// A static sphere of `radius` around `centre`.
bool sweepSphere(const SweepLine& line, const Vec3& centre, float radius, CollisionInfo& info);
// For sifting many spheres against one line: false only when the line
// clearly never comes within reach of the centre, so that sweepSphere, whose
// first test this is, could not find a root however it rounds.
struct SphereSieve {
    explicit SphereSieve(const SweepLine& l) : line(l), a(dot(l.dir, l.dir)) {}
    bool mayHit(const Vec3& centre, float radius) const {
        const Vec3 rel = line.origin - centre;
        const float reach = line.radius + radius;
        const float rr = dot(rel, rel), b = 2 * dot(line.dir, rel), c = rr - reach * reach;
        // b², 4ac and their rounding errors are bounded by 4a(rr + reach²); 1e-5 of it is room to spare.
        return a != 0 && !(b * b - 4 * a * c < -1e-5f * (4 * a * (rr + reach * reach)));
    }
    const SweepLine& line;
    float a;
};
// A convex polygon whose corners appear clockwise from its front (the side
// its right-hand normal points to); hit from the front only.
bool sweepPolygon(const SweepLine& line, const Vec3* corners, int count, CollisionInfo& info);
// The normal sweepPolygon takes from the first three corners; a caller that
// keeps it may pass it in.
inline Vec3 polygonNormal(const Vec3* corners) {
    return normalized(cross(corners[1] - corners[0], corners[2] - corners[0]));
}
bool sweepPolygon(const SweepLine& line, const Vec3* corners, int count, const Vec3& normal, CollisionInfo& info);
inline bool sweepTriangle(const SweepLine& line, const Vec3& a, const Vec3& b, const Vec3& c, CollisionInfo& info) {
    const Vec3 corners[3] = {a, b, c};
    return sweepPolygon(line, corners, 3, info);
}
// A box (min x, y, z, max x, y, z in the entity's own axes) placed by the
// normalised axes and the position of `t`, not scaled.
bool sweepBox(const SweepLine& line, const Transform& t, const std::array<float, 6>& box, CollisionInfo& info);

}  // namespace trelm::e3d
