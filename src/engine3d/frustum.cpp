/*
 * Builds camera frustums and tests point sets against them. make puts the near rectangle at nearZ
 * and the eye at the origin, and scales the near corners by farZ/nearZ to get the far ones.
 * buildPlanes then fits six planes through these points and flips each one toward the centre of
 * the eight corners. transformed moves all nine points and builds the planes again. outside
 * rejects a set only when a single plane has every point behind it.
 */
#include "engine3d/frustum.hpp"

namespace trelm::e3d {

namespace {

// The plane through a, b, c, turned so that `inside` is on its positive side.
PlaneEq planeThrough(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& inside) {
    // The sign of the cross product depends on the winding of a, b, c, so the check below sets the
    // final orientation.
    Vec3 n = normalized(cross(b - a, c - a));
    PlaneEq p{n, -dot(n, a)};
    if (p.distance(inside) < 0) p = {-n, dot(n, a)};
    return p;
}

}  // namespace

Frustum Frustum::make(float width, float height, float nearZ, float farZ) {
    Frustum f;
    const float hw = width / 2, hh = height / 2, k = farZ / nearZ;
    f.points[0] = {-hw, hh, nearZ};
    f.points[1] = {hw, hh, nearZ};
    f.points[2] = {hw, -hh, nearZ};
    f.points[3] = {-hw, -hh, nearZ};
    // Far corners lie on the rays from the eye through the near corners: width 2, height 2, near
    // 1, far 100 gives near (-1, 1, 1) and far (-100, 100, 100).
    for (int i = 0; i < 4; ++i) f.points[static_cast<std::size_t>(i + 4)] = f.points[static_cast<std::size_t>(i)] * k;
    f.points[8] = {};
    f.buildPlanes();
    return f;
}

void Frustum::buildPlanes() {
    const auto& p = points;
    // A point strictly inside orients every plane.
    Vec3 centre;
    for (int i = 0; i < 8; ++i) centre += p[static_cast<std::size_t>(i)];
    // The eye is left out, so the centre lies between the two rectangles and strictly inside.
    centre = centre / 8;
    planes[0] = planeThrough(p[8], p[4], p[5], centre);  // top
    planes[1] = planeThrough(p[8], p[4], p[7], centre);  // left
    planes[2] = planeThrough(p[8], p[7], p[6], centre);  // bottom
    planes[3] = planeThrough(p[8], p[6], p[5], centre);  // right
    planes[4] = planeThrough(p[0], p[1], p[2], centre);  // near
    planes[5] = planeThrough(p[4], p[5], p[6], centre);  // far
}

Frustum Frustum::transformed(const Transform& t) const {
    Frustum f;
    for (std::size_t i = 0; i < points.size(); ++i) f.points[i] = t.apply(points[i]);
    f.buildPlanes();
    return f;
}

bool Frustum::outside(std::span<const Vec3> pts) const {
    for (const PlaneEq& plane : planes) {
        bool allOut = true;
        for (const Vec3& p : pts)
            if (plane.distance(p) >= 0) {
                allOut = false;
                break;
            }
        // A set that is partly behind one plane and partly behind another is kept, so this can
        // answer false for a set that lies outside.
        if (allOut) return true;
    }
    return false;
}

}  // namespace trelm::e3d
