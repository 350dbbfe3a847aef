// The scene-tree tests need no device: each test has a world of its own, made
// the open one, and calls the commands through the public C++ face.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/math3d.hpp"
#include "engine3d/world.hpp"
#include "runtime_error_of.hpp"
#include "trelm/commands.hpp"

namespace trelm::test {

using e3d::Vec3;

class Scene : public ::testing::Test {
protected:
    Scene() { e3d::World::setActive(&world_); }
    ~Scene() override { e3d::World::setActive(nullptr); }

    // The names of all entities in hierarchy order.
    std::vector<std::string> hierarchyNames() const {
        std::vector<std::string> names;
        world_.forEachInHierarchy([&](e3d::Entity& e) { names.push_back(e.name); });
        return names;
    }

    std::int32_t namedPivot(const std::string& name, std::int32_t parent = 0) {
        const std::int32_t e = CreatePivot(parent);
        NameEntity(e, name);
        return e;
    }

    e3d::World world_{nullptr, nullptr};
};

inline Vec3 worldPosition(std::int32_t e) { return {EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1)}; }
inline Vec3 localPosition(std::int32_t e) { return {EntityX(e), EntityY(e), EntityZ(e)}; }
inline Vec3 worldAngles(std::int32_t e) { return {EntityPitch(e, 1), EntityYaw(e, 1), EntityRoll(e, 1)}; }
inline Vec3 localAngles(std::int32_t e) { return {EntityPitch(e), EntityYaw(e), EntityRoll(e)}; }
// Row 0..2 of the world matrix (an axis with its scale), or 3, the position.
inline Vec3 matrixRow(std::int32_t e, std::int32_t row) {
    return {GetMatElement(e, row, 0), GetMatElement(e, row, 1), GetMatElement(e, row, 2)};
}
inline Vec3 tformed() { return {TFormedX(), TFormedY(), TFormedZ()}; }

inline void place(std::int32_t e, Vec3 position, Vec3 angles, Vec3 scale = {1, 1, 1}) {
    PositionEntity(e, position.x, position.y, position.z);
    RotateEntity(e, angles.x, angles.y, angles.z);
    ScaleEntity(e, scale.x, scale.y, scale.z);
}

inline ::testing::AssertionResult near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                   << expected.x << ", " << expected.y << ", " << expected.z << ") within " << tolerance;
    return ::testing::AssertionSuccess();
}

}  // namespace trelm::test
