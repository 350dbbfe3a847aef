// The engine's vector algebra. The coordinate system is left-handed: +x right,
// +y up, +z forward. A Transform maps a row vector: p' = p.x·row0 + p.y·row1 +
// p.z·row2 + pos, so row i is the i-th axis (with its scale) in the parent's
// space. Quaternions are (w, x, y, z) with the Hamilton product.
#pragma once

#include <array>
#include <cmath>

namespace trelm::e3d {

inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;
inline constexpr float kEpsilon = 1e-6f;

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const Vec3&) const = default;
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
};

inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(const Vec3& v) { return std::sqrt(dot(v, v)); }
inline Vec3 normalized(const Vec3& v) {
    const float l = length(v);
    return l > 0 ? v / l : v;
}
inline Vec3 mulComponents(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

struct Quat {
    float w = 1, x = 0, y = 0, z = 0;
    Vec3 v() const { return {x, y, z}; }
    bool operator==(const Quat&) const = default;
};

inline Quat operator*(const Quat& a, const Quat& b) {
    const Vec3 av = a.v(), bv = b.v();
    const Vec3 v = bv * a.w + av * b.w + cross(av, bv);
    return {a.w * b.w - dot(av, bv), v.x, v.y, v.z};
}
inline float dot(const Quat& a, const Quat& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }
inline Quat conjugate(const Quat& q) { return {q.w, -q.x, -q.y, -q.z}; }
inline Quat normalized(const Quat& q) {
    const float l = std::sqrt(dot(q, q));
    return l > 0 ? Quat{q.w / l, q.x / l, q.y / l, q.z / l} : Quat{};
}
// The inverse of a unit quaternion.
inline Quat inverse(const Quat& q) { return conjugate(q); }

// Pitch about x, yaw about y, roll about z, in radians: roll first, then
// pitch, then yaw about the parent's y axis.
inline Quat quatFromEuler(float pitch, float yaw, float roll) {
    const Quat p{std::cos(-pitch / 2), std::sin(-pitch / 2), 0, 0};
    const Quat y{std::cos(yaw / 2), 0, std::sin(yaw / 2), 0};
    const Quat r{std::cos(-roll / 2), 0, 0, std::sin(-roll / 2)};
    return r * (p * y);
}

struct Mat3 {
    std::array<Vec3, 3> row{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    // Row vector times matrix.
    Vec3 apply(const Vec3& p) const { return row[0] * p.x + row[1] * p.y + row[2] * p.z; }
    bool operator==(const Mat3&) const = default;
};

inline Mat3 operator*(const Mat3& a, const Mat3& b) {  // apply a, then b
    return {{b.apply(a.row[0]), b.apply(a.row[1]), b.apply(a.row[2])}};
}
inline float determinant(const Mat3& m) { return dot(m.row[0], cross(m.row[1], m.row[2])); }
inline Mat3 transposed(const Mat3& m) {
    return {{Vec3{m.row[0].x, m.row[1].x, m.row[2].x}, Vec3{m.row[0].y, m.row[1].y, m.row[2].y},
             Vec3{m.row[0].z, m.row[1].z, m.row[2].z}}};
}
// The cofactor matrix (inverse transpose times the determinant): how normals
// transform without renormalising.
inline Mat3 cofactor(const Mat3& m) {
    return {{cross(m.row[1], m.row[2]), cross(m.row[2], m.row[0]), cross(m.row[0], m.row[1])}};
}
// The full inverse (adjugate over determinant); the identity for a singular matrix.
inline Mat3 inverse(const Mat3& m) {
    const float det = determinant(m);
    if (det == 0) return {};
    const Mat3 t = transposed(cofactor(m));
    return {{t.row[0] / det, t.row[1] / det, t.row[2] / det}};
}

inline Mat3 matFromQuat(const Quat& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    return {{Vec3{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             Vec3{2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             Vec3{2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// Rows must be unit length (a pure rotation).
Quat quatFromMat(const Mat3& m);

// Pitch, yaw, roll in radians of a rotation.
Vec3 eulerFromQuat(const Quat& q);

Quat slerp(const Quat& from, Quat to, float t);

struct Transform {
    Mat3 m;
    Vec3 pos;
    Vec3 apply(const Vec3& p) const { return m.apply(p) + pos; }
    Vec3 applyVector(const Vec3& v) const { return m.apply(v); }
    bool operator==(const Transform&) const = default;
    // Rows then position: the layout the device takes.
    std::array<float, 12> floats() const {
        return {m.row[0].x, m.row[0].y, m.row[0].z, m.row[1].x, m.row[1].y, m.row[1].z,
                m.row[2].x, m.row[2].y, m.row[2].z, pos.x,      pos.y,      pos.z};
    }
};

// parent ∘ child: the child's transform expressed in the parent's parent space.
inline Transform compose(const Transform& parent, const Transform& child) {
    return {child.m * parent.m, parent.apply(child.pos)};
}
inline Transform inverse(const Transform& t) {
    const Mat3 inv = inverse(t.m);
    return {inv, -inv.apply(t.pos)};
}

inline Transform makeTransform(const Quat& rotation, const Vec3& scale, const Vec3& position) {
    Mat3 m = matFromQuat(rotation);
    m.row[0] *= scale.x;
    m.row[1] *= scale.y;
    m.row[2] *= scale.z;
    return {m, position};
}

}  // namespace trelm::e3d
