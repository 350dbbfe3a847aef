#include "engine3d/sweep.hpp"

#include <cmath>

namespace trelm::e3d {

namespace {

// The rule every plane-like contact passes: earlier than what is known,
// moving toward the surface, and not starting more than 0.001 behind it.
bool record(float t, const Vec3& n, const SweepLine& line, CollisionInfo& info) {
    const float nd = dot(n, line.dir);
    if (t > info.time || nd >= 0 || -t * nd < -0.001f) return false;
    info.time = t;
    info.normal = n;
    return true;
}

// The earlier root of a·t² + b·t + c = 0; false without a real root.
bool earlierRoot(float a, float b, float c, float& t) {
    if (a == 0) return false;
    const float disc = b * b - 4 * a * c;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / (2 * a);
    return true;
}

// The sphere of the line's radius around a point.
bool sweepPoint(const SweepLine& line, const Vec3& p, CollisionInfo& info) {
    const Vec3 w = line.origin - p;
    float t;
    if (!earlierRoot(dot(line.dir, line.dir), 2 * dot(line.dir, w), dot(w, w) - line.radius * line.radius, t))
        return false;
    return record(t, normalized(line.at(t) - p), line, info);
}

// An infinite cylinder of the line's radius around the edge from p to q;
// contacts before p go to p's sphere, those past q are left to the next edge.
bool sweepEdge(const SweepLine& line, const Vec3& p, const Vec3& q, CollisionInfo& info) {
    const Vec3 e = q - p;
    const float ee = dot(e, e);
    if (ee == 0) return sweepPoint(line, p, info);
    const Vec3 w = line.origin - p;
    const Vec3 dPerp = line.dir - e * (dot(line.dir, e) / ee);
    const Vec3 wPerp = w - e * (dot(w, e) / ee);
    float t;
    if (!earlierRoot(dot(dPerp, dPerp), 2 * dot(wPerp, dPerp), dot(wPerp, wPerp) - line.radius * line.radius, t))
        return sweepPoint(line, p, info);
    const Vec3 centre = line.at(t);
    const float s = dot(centre - p, e) / ee;
    if (s < 0) return sweepPoint(line, p, info);
    if (s > 1) return false;
    return record(t, normalized(centre - (p + e * s)), line, info);
}

// Whether a line passes through a polygon, with no seam between polygons
// that share an edge or a corner: each corner is carried once into a plane
// across the line (the line at its origin), the same way for every polygon
// that has it, and each edge's side is decided there exactly (the float
// products are exact in double). A shared edge then puts the line on the
// inner side of at least one of its polygons, and one on the edge is inside.
bool lineCrossesPolygon(const SweepLine& line, const Vec3* corners, int count) {
    const Vec3& d = line.dir;
    int kz = 0;
    if (std::fabs(d.y) > std::fabs(d[kz])) kz = 1;
    if (std::fabs(d.z) > std::fabs(d[kz])) kz = 2;
    const int kx = (kz + 1) % 3, ky = (kx + 1) % 3;
    const float sx = d[kx] / d[kz], sy = d[ky] / d[kz];
    const auto across = [&](int i, float& x, float& y) {
        const Vec3 a = corners[i] - line.origin;
        x = a[kx] - sx * a[kz];
        y = a[ky] - sy * a[kz];
    };
    bool below = false, above = false;
    for (int i = 0; i < count; ++i) {
        float ax, ay, bx, by;
        across(i, ax, ay);
        across((i + 1) % count, bx, by);
        const double side = static_cast<double>(ax) * by - static_cast<double>(ay) * bx;
        below = below || side < 0;
        above = above || side > 0;
    }
    return !(below && above);
}

}  // namespace

bool sweepSphere(const SweepLine& line, const Vec3& centre, float radius, CollisionInfo& info) {
    const Vec3 rel = line.origin - centre;
    const float a = dot(line.dir, line.dir);
    const float reach = line.radius + radius;
    float t;
    if (!earlierRoot(a, 2 * dot(line.dir, rel), dot(rel, rel) - reach * reach, t)) return false;
    if (t > info.time) return false;
    const Vec3 n = normalized(rel + line.dir * t);
    if (dot(n, line.dir) >= 0) return false;
    if (dot(n, line.origin) - dot(n, line.at(t)) < -0.001f) return false;
    info.time = t;
    info.normal = n;
    return true;
}

bool sweepPolygon(const SweepLine& line, const Vec3* corners, int count, CollisionInfo& info) {
    return sweepPolygon(line, corners, count, polygonNormal(corners), info);
}

bool sweepPolygon(const SweepLine& line, const Vec3* corners, int count, const Vec3& n, CollisionInfo& info) {
    const float nd = dot(n, line.dir);
    if (!(nd < 0)) return false;
    const float t = (dot(n, corners[0]) + line.radius - dot(n, line.origin)) / nd;
    if (t > info.time) return false;
    if (!(line.radius > 0)) {
        if (!lineCrossesPolygon(line, corners, count)) return false;
        return record(t, n, line, info);
    }
    // Inside every edge plane (through the edge and along the normal)?
    const Vec3 c = line.at(t);
    bool inside = true;
    for (int i = 0; i < count && inside; ++i) {
        const Vec3& a = corners[i];
        const Vec3& b = corners[(i + 1) % count];
        // Clockwise from the front: the inside lies on this side of each edge.
        inside = dot(cross(n, b - a), c - a) >= 0;
    }
    if (inside) return record(t, n, line, info);
    bool hit = false;
    // Each edge from the previous corner, so each corner is tested once, as an edge's start.
    for (int i = 0; i < count; ++i) hit |= sweepEdge(line, corners[(i + count - 1) % count], corners[i], info);
    return hit;
}

bool sweepBox(const SweepLine& line, const Transform& t, const std::array<float, 6>& box, CollisionInfo& info) {
    const Vec3 ax = normalized(t.m.row[0]), ay = normalized(t.m.row[1]), az = normalized(t.m.row[2]);
    auto toLocal = [&](const Vec3& v) { return Vec3{dot(v, ax), dot(v, ay), dot(v, az)}; };
    SweepLine local{toLocal(line.origin - t.pos), toLocal(line.dir), line.radius};
    // Faces with outward fronts, corners clockwise from outside (0 is min, 1 max).
    static const int faces[6][4][3] = {
        {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {{1, 1, 0}, {1, 1, 1}, {1, 0, 1}, {1, 0, 0}},
        {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}}, {{0, 1, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}},
        {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
    };
    bool hit = false;
    for (const auto& face : faces) {
        Vec3 corners[4];
        for (int c = 0; c < 4; ++c)
            for (int a = 0; a < 3; ++a) corners[c][a] = box[static_cast<std::size_t>(face[c][a] ? a + 3 : a)];
        hit |= sweepPolygon(local, corners, 4, info);
    }
    if (hit) {
        const Vec3 n = info.normal;
        info.normal = ax * n.x + ay * n.y + az * n.z;
    }
    return hit;
}

}  // namespace trelm::e3d
