// A view frustum: nine points (near rectangle, far rectangle, eye) and the six
// planes through them, inside on the positive side. Transforming moves the
// points and builds the planes again.
#pragma once

#include <array>
#include <span>

#include "engine3d/math3d.hpp"

namespace trelm::e3d {

struct PlaneEq {
    Vec3 n;
    float d = 0;
    float distance(const Vec3& p) const { return dot(n, p) + d; }
};

struct Frustum {
    std::array<Vec3, 9> points;
    std::array<PlaneEq, 6> planes;

    // Camera space: width and height at the near distance.
    static Frustum make(float width, float height, float nearZ, float farZ);
    Frustum transformed(const Transform& t) const;
    // Outside when every point lies behind one plane.
    bool outside(std::span<const Vec3> pts) const;

private:
    void buildPlanes();
};

}  // namespace trelm::e3d
