// A loader matrix as the ".3ds" and ".x" parsers apply it: only when it
// differs from the identity; positions by the matrix, normals by its cofactor
// (normalised), node transforms conjugated, rotation axes turned (and angles
// negated when it mirrors).
#pragma once

#include <cmath>

#include "engine3d/math3d.hpp"

namespace trelm::e3d::model {

class LoaderMatrix {
public:
    explicit LoaderMatrix(const Mat3& m) : m_(m), cofactor_(cofactor(m)), inverse_(inverse(m)) {
        const Mat3 identity;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (std::fabs(m.row[static_cast<std::size_t>(r)][c] - identity.row[static_cast<std::size_t>(r)][c]) > 1e-6f)
                    applies_ = true;
        mirrors_ = determinant(m) < 0;
    }

    bool applies() const { return applies_; }
    bool mirrors() const { return applies_ && mirrors_; }

    Vec3 point(const Vec3& p) const { return applies_ ? m_.apply(p) : p; }
    Vec3 normal(const Vec3& n) const { return applies_ ? normalized(cofactor_.apply(n)) : n; }
    Vec3 scale(const Vec3& s) const {
        if (!applies_) return s;
        const Vec3 t = m_.apply(s);
        return {std::fabs(t.x), std::fabs(t.y), std::fabs(t.z)};
    }
    Transform conjugate(const Transform& t) const {
        if (!applies_) return t;
        return compose(Transform{m_, {}}, compose(t, Transform{inverse_, {}}));
    }
    Quat rotation(const Quat& q) const {
        if (!applies_) return q;
        const float s = length(q.v());
        if (std::fabs(std::fabs(q.w) - 1) <= 1e-6f || !(s > 0)) return {};
        Vec3 axis = normalized(m_.apply(q.v())) * s;
        if (mirrors_) axis = -axis;
        return {q.w, axis.x, axis.y, axis.z};
    }

private:
    Mat3 m_, cofactor_, inverse_;
    bool applies_ = false;
    bool mirrors_ = false;
};

}  // namespace trelm::e3d::model
