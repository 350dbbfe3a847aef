/*
 * Converts between rotation matrices, quaternions and Euler angles, and interpolates quaternions,
 * using the inline helpers of math3d.hpp.
 */
#include "engine3d/math3d.hpp"

namespace trelm::e3d {

Quat quatFromMat(const Mat3& r) {
    const float m00 = r.row[0].x, m01 = r.row[0].y, m02 = r.row[0].z;
    const float m10 = r.row[1].x, m11 = r.row[1].y, m12 = r.row[1].z;
    const float m20 = r.row[2].x, m21 = r.row[2].y, m22 = r.row[2].z;
    const float t = m00 + m11 + m22;
    // The branch builds on the largest of w and the diagonal terms so that s stays well away from
    // zero. A trace above kEpsilon gives w above 0.5; for the identity, t = 3 and s = 4, which
    // gives (1, 0, 0, 0).
    if (t > kEpsilon) {
        const float s = 2 * std::sqrt(t + 1);
        return {s / 4, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s};
    }
    if (m00 > m11 && m00 > m22) {
        const float s = 2 * std::sqrt(1 + m00 - m11 - m22);
        return {(m21 - m12) / s, s / 4, (m01 + m10) / s, (m02 + m20) / s};
    }
    if (m11 > m22) {
        const float s = 2 * std::sqrt(1 + m11 - m00 - m22);
        return {(m02 - m20) / s, (m01 + m10) / s, s / 4, (m12 + m21) / s};
    }
    const float s = 2 * std::sqrt(1 + m22 - m00 - m11);
    return {(m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, s / 4};
}

Vec3 eulerFromQuat(const Quat& q) {
    const Mat3 m = matFromQuat(q);
    const Vec3& X = m.row[0];
    const Vec3& Y = m.row[1];
    const Vec3& Z = m.row[2];
    // Pitch comes from the z row's height against its horizontal length, so it lies within ±pi/2.
    // Yaw comes from that row's x and z, and roll from the y parts of the x and y rows.
    return {-std::atan2(Z.y, std::sqrt(Z.x * Z.x + Z.z * Z.z)), -std::atan2(Z.x, Z.z), std::atan2(X.y, Y.y)};
}

Quat slerp(const Quat& from, Quat to, float t) {
    float d = dot(from, to);
    // q and -q are the same rotation; flipping the target makes the blend take the shorter arc.
    if (d < 0) {
        d = -d;
        to = {-to.w, -to.x, -to.y, -to.z};
    }
    float a = 1 - t, b = t;
    // Near d = 1, sin(theta) is close to zero, so the linear weights are kept and normalising
    // repairs the length.
    if (d < 0.999999f) {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        a = std::sin((1 - t) * theta) / s;
        b = std::sin(t * theta) / s;
    }
    return normalized(Quat{from.w * a + to.w * b, from.x * a + to.x * b, from.y * a + to.y * b, from.z * a + to.z * b});
}

}  // namespace trelm::e3d
