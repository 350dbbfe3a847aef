// Placing, turning, scaling and measuring entities, in their parent's space and
// in world space.
#include <cmath>
#include <vector>

#include "engine3d/scene_fixture.hpp"

namespace trelm {
namespace {

using test::localAngles;
using test::localPosition;
using test::matrixRow;
using test::near;
using test::place;
using test::tformed;
using test::worldAngles;
using test::worldPosition;
using e3d::Vec3;
using EntityTransforms = test::Scene;

// Multiplying degrees by this gives radians, so 90 * kDeg is about 1.5708 and std::cos of it is
// close to 0.
constexpr float kDeg = 3.14159265f / 180;

// Axis 0, 1 or 2 of the rotation made of these angles, worked out turn by turn:
// roll about z (+x toward +y), then pitch about x (+z toward -y), then yaw about
// the parent's y (+z toward -x).
Vec3 eulerAxis(int axis, Vec3 angles) {
    Vec3 v;
    // Setting one component to 1 picks the basis vector that the three turns below carry. The test
    // at the end of the first case compares the result with the engine's matrix rows, so this
    // order of turns must match the engine's.
    v[axis] = 1;
    const float p = angles.x * kDeg, y = angles.y * kDeg, r = angles.z * kDeg;
    // Roll about z. With v = (1, 0, 0) and r = 90°, this gives (cos 90°, sin 90°, 0) = (0, 1, 0).
    v = {v.x * std::cos(r) - v.y * std::sin(r), v.x * std::sin(r) + v.y * std::cos(r), v.z};
    // Pitch about x. With v = (0, 0, 1) and p = 90°, this gives (0, -sin 90°, cos 90°) = (0, -1,
    // 0).
    v = {v.x, v.y * std::cos(p) - v.z * std::sin(p), v.y * std::sin(p) + v.z * std::cos(p)};
    // Yaw about y. With v = (0, 0, 1) and y = 90°, this gives (-1, 0, 0). With v = (1, 0, 0) it
    // gives (0, 0, 1). These are the rows the yaw-ninety test expects.
    return {v.x * std::cos(y) - v.z * std::sin(y), v.y, v.x * std::sin(y) + v.z * std::cos(y)};
}

// Divides by the length, so rows scaled by a parent, such as (0, 0, 2), compare as directions,
// here (0, 0, 1).
Vec3 unit(Vec3 v) { return v / std::sqrt(e3d::dot(v, v)); }

// Covers 6 × 7 × 6 = 252 angle triples. Pitch stays inside ±89 because at ±90 yaw and roll only
// fix their sum or difference. Yaw and roll stop at ±179, where the readback sign is still
// unambiguous.
TEST_F(EntityTransforms, EulerAnglesReadBackAsWrittenLocallyAndInWorldSpace) {
    const std::int32_t parent = CreatePivot();
    // The parent is moved, turned and scaled, so the child's world angles can only read back right
    // if the parent's turn is undone when they are set.
    place(parent, {3, -2, 7}, {20, -130, 45}, {2, 2, 2});
    // Has no parent, so its local and world angles are the same rotation.
    const std::int32_t local = CreatePivot();
    const std::int32_t child = CreatePivot(parent);
    for (float pitch : {-89.0f, -45.0f, -10.0f, 0.0f, 30.0f, 89.0f})
        for (float yaw : {-179.0f, -90.0f, -30.0f, 0.0f, 45.0f, 120.0f, 179.0f})
            for (float roll : {-179.0f, -60.0f, 0.0f, 20.0f, 90.0f, 179.0f}) {
                const Vec3 angles{pitch, yaw, roll};
                RotateEntity(local, pitch, yaw, roll);
                EXPECT_TRUE(near(localAngles(local), angles, 0.02f)) << "local " << pitch << " " << yaw << " " << roll;
                // The trailing 1 gives the angles in world space. The engine must find the local
                // rotation that, inside the parent's, yields them.
                RotateEntity(child, pitch, yaw, roll, 1);
                EXPECT_TRUE(near(worldAngles(child), angles, 0.02f)) << "world " << pitch << " " << yaw << " " << roll;
                // The world matrix agrees with the world rotation.
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_TRUE(near(unit(matrixRow(child, axis)), eulerAxis(axis, angles), 1e-4f))
                        << "axis " << axis << " of " << pitch << " " << yaw << " " << roll;
            }
}

// Pins the axis convention: yaw +90 takes +x to +z and +z to -x.
TEST_F(EntityTransforms, YawNinetyGivesTheDocumentedAxes) {
    const std::int32_t e = CreatePivot();
    RotateEntity(e, 0, 90, 0);
    EXPECT_TRUE(near(matrixRow(e, 0), {0, 0, 1}));
    EXPECT_TRUE(near(matrixRow(e, 1), {0, 1, 0}));
    EXPECT_TRUE(near(matrixRow(e, 2), {-1, 0, 0}));
}

TEST_F(EntityTransforms, AChildsWorldAnglesComposeItsTurnInsideItsParents) {
    // Pitched 45 under a parent yawed 90: nose down while facing -x.
    const std::int32_t parent = CreatePivot();
    RotateEntity(parent, 0, 90, 0);
    const std::int32_t child = CreatePivot(parent);
    // The child's z is pitched to (0, -0.707, 0.707). The parent's yaw of 90 then maps x' = -z and
    // z' = x, which gives (-0.707, -0.707, 0).
    RotateEntity(child, 45, 0, 0);
    EXPECT_TRUE(near(worldAngles(child), {45, 90, 0}, 1e-3f));
    EXPECT_TRUE(near(matrixRow(child, 2), {-0.70710678f, -0.70710678f, 0}));
    EXPECT_TRUE(near(localAngles(child), {45, 0, 0}, 1e-3f));
}

// Each case turns, then scales by 3, then moves. The expected position equals the move carried by
// the rotation alone, not tripled. For example, yaw 90 with a move of (0, 0, 1) ends at (-1, 0,
// 0), not (-3, 0, 0).
TEST_F(EntityTransforms, MoveEntityFollowsTheEntitysOwnFacingNotItsScale) {
    struct Case {
        Vec3 angles, move, expected;
    };
    // The last case has no turn, so the move is added unchanged.
    for (const Case& c : std::vector<Case>{{{0, 90, 0}, {0, 0, 1}, {-1, 0, 0}},
                                           {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                                           {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
                                           {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}}}) {
        const std::int32_t e = CreatePivot();
        RotateEntity(e, c.angles.x, c.angles.y, c.angles.z);
        ScaleEntity(e, 3, 3, 3);
        MoveEntity(e, c.move.x, c.move.y, c.move.z);
        EXPECT_TRUE(near(localPosition(e), c.expected)) << c.angles.x << " " << c.angles.y << " " << c.angles.z;
    }
}

TEST_F(EntityTransforms, AScaledTurnedParentCarriesItsChild) {
    const std::int32_t parent = CreatePivot();
    ScaleEntity(parent, 2, 2, 2);
    RotateEntity(parent, 0, 90, 0);
    const std::int32_t child = CreatePivot(parent);
    PositionEntity(child, 0, 0, 1);
    // Yaw 90 sends local z to -x, and the parent's scale of 2 doubles it to (-2, 0, 0). The scale
    // is uniform, so the order of scaling and turning does not matter here.
    EXPECT_TRUE(near(worldPosition(child), {-2, 0, 0}));
    // The second argument picks the space: 1 reads the world value (-2), and 0 reads the local
    // value, which stays at what PositionEntity set.
    EXPECT_FLOAT_EQ(EntityX(child, 1), -2);
    EXPECT_FLOAT_EQ(EntityX(child, 0), 0);
    EXPECT_FLOAT_EQ(EntityZ(child, 0), 1);
}

TEST_F(EntityTransforms, WorldPositionsHoldUnderAScaledTurnedParent) {
    const std::int32_t parent = CreatePivot();
    // The parent's scale is uneven, so world placement must invert a non-orthogonal parent matrix.
    place(parent, {3, -1, 2}, {20, 70, -35}, {2, 0.5f, 3});
    const std::int32_t child = CreatePivot(parent);
    // The last point equals the parent's position, so the child's local position becomes the
    // origin.
    for (const Vec3& p : std::vector<Vec3>{{0, 0, 0}, {5, 6, 7}, {-10, 0.25f, 3}, {3, -1, 2}}) {
        PositionEntity(child, p.x, p.y, p.z, 1);
        EXPECT_TRUE(near(worldPosition(child), p)) << p.x << " " << p.y << " " << p.z;
        // With the flag 1, the step is added in world space, whatever the parent's turn and scale.
        TranslateEntity(child, 1, -2, 0.5f, 1);
        EXPECT_TRUE(near(worldPosition(child), p + Vec3{1, -2, 0.5f}));
    }
    // Locally, translation is in the parent's space.
    PositionEntity(child, 1, 2, 3);
    TranslateEntity(child, 1, 1, 1);
    // The local step (1, 1, 1) adds straight to the local position, unscaled by the parent's (2,
    // 0.5, 3).
    EXPECT_TRUE(near(localPosition(child), {2, 3, 4}));
}

TEST_F(EntityTransforms, TurnEntityTurnsAboutTheEntitysAxesOrTheWorlds) {
    struct Case {
        float parentYaw, childYaw;
        int global;
        Vec3 expected;
    };
    // Facing -x, a pitch about its own x tips the nose; about the world's x it rolls.
    for (const Case& c : std::vector<Case>{{0, 90, 0, {30, 90, 0}},
                                           {0, 90, 1, {0, 90, -30}},
                                           {90, 0, 0, {30, 90, 0}},
                                           {90, 0, 1, {0, 90, -30}}}) {
        const std::int32_t parent = CreatePivot();
        RotateEntity(parent, 0, c.parentYaw, 0);
        const std::int32_t child = CreatePivot(parent);
        RotateEntity(child, 0, c.childYaw, 0);
        // The last argument picks the axes: 0 pitches about the entity's own x, and 1 about the
        // world's x.
        TurnEntity(child, 30, 0, 0, c.global);
        EXPECT_TRUE(near(worldAngles(child), c.expected, 1e-3f))
            << c.parentYaw << " " << c.childYaw << " " << c.global;
    }
}

TEST_F(EntityTransforms, ScaleEntityGlobalUndoesTheParentsScale) {
    const std::int32_t parent = CreatePivot();
    ScaleEntity(parent, 2, 4, 0.5f);
    const std::int32_t child = CreatePivot(parent);
    // With the flag 1, the world scale becomes (1, 3, 1), so the child's local scale must be (1/2,
    // 3/4, 1/0.5) = (0.5, 0.75, 2). The rows below show the product.
    ScaleEntity(child, 1, 3, 1, 1);
    EXPECT_TRUE(near(matrixRow(child, 0), {1, 0, 0}));
    EXPECT_TRUE(near(matrixRow(child, 1), {0, 3, 0}));
    EXPECT_TRUE(near(matrixRow(child, 2), {0, 0, 1}));
}

TEST_F(EntityTransforms, GetMatElementReadsRowsAndPositionAndZeroOutside) {
    const std::int32_t e = CreatePivot();
    // Yaw 90 moves the axes, and each row keeps its own scale. Row 0 is (0, 0, 1) × 2, and row 2
    // is (-1, 0, 0) × 4.
    place(e, {4, 5, 6}, {0, 90, 0}, {2, 3, 4});
    EXPECT_TRUE(near(matrixRow(e, 0), {0, 0, 2}));
    EXPECT_TRUE(near(matrixRow(e, 1), {0, 3, 0}));
    EXPECT_TRUE(near(matrixRow(e, 2), {-4, 0, 0}));
    // Row 3 holds the position.
    EXPECT_TRUE(near(matrixRow(e, 3), {4, 5, 6}));
    // These pairs include a negative row, a negative column, a row past 3, column 3 of row 3 and
    // large indices. Each must read 0 rather than index outside the matrix.
    for (auto [row, column] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {3, 3}, {1000, 1000}})
        EXPECT_EQ(GetMatElement(e, row, column), 0.0f) << row << " " << column;
}

TEST_F(EntityTransforms, AWorldValueReadAfterAnAncestorChangedIsCurrent) {
    // Two branches, so that marking must pass from one subtree to the next.
    const std::int32_t root = CreatePivot();
    const std::int32_t a = CreatePivot(root);
    const std::int32_t ga = CreatePivot(a);
    const std::int32_t b = CreatePivot(root);
    const std::int32_t gb = CreatePivot(b);
    PositionEntity(ga, 0, 0, 1);
    PositionEntity(gb, 0, 0, 2);
    // These first reads fill any cached world values, so the moves below must invalidate them.
    EXPECT_FLOAT_EQ(EntityX(ga, 1), 0);
    EXPECT_FLOAT_EQ(EntityX(gb, 1), 0);

    PositionEntity(root, 5, 0, 0);
    // Reads gb before ga, so a change at the root must reach both branches, whichever is read
    // first.
    EXPECT_FLOAT_EQ(EntityX(gb, 1), 5);
    EXPECT_FLOAT_EQ(EntityX(ga, 1), 5);

    // Only the middle is read, then the root moves again: the grandchild below stays stale-marked.
    PositionEntity(root, 6, 0, 0);
    EXPECT_FLOAT_EQ(EntityX(a, 1), 6);
    PositionEntity(root, 7, 0, 0);
    // a was last read at root x = 6, and ga under it was not read since. ga's world value must
    // still follow the root to 7 and a's new yaw: (0, 0, 1) turned to (-1, 0, 0), plus 7, gives
    // (6, 0, 0).
    RotateEntity(a, 0, 90, 0);
    EXPECT_TRUE(near(worldPosition(ga), {6, 0, 0}));
    EXPECT_TRUE(near(worldPosition(gb), {7, 0, 2}));

    ScaleEntity(root, 2, 2, 2);
    // The root's scale of 2 doubles ga's offset to -2 and gb's to 4.
    EXPECT_TRUE(near(worldPosition(ga), {5, 0, 0}));
    EXPECT_TRUE(near(worldPosition(gb), {7, 0, 4}));

    // Relinking moves the cached world along with the new parent.
    EntityParent(gb, a, 0);
    EXPECT_TRUE(near(worldPosition(gb), {3, 0, 0}));
}

TEST_F(EntityTransforms, PointEntityFacesTheTarget) {
    const std::int32_t parent = CreatePivot();
    // The parent is turned and scaled, so the facing must be worked out in world space and the z
    // row normalised before comparing.
    place(parent, {1, 1, 1}, {10, 40, -20}, {2, 2, 2});
    const std::int32_t e = CreatePivot(parent);
    PositionEntity(e, 1, 2, 3);
    const std::int32_t target = CreatePivot();
    for (const Vec3& at : std::vector<Vec3>{{10, 0, 0}, {-5, 20, 3}, {0, -7, -9}}) {
        PositionEntity(target, at.x, at.y, at.z);
        // The third argument is the roll kept after facing the target, checked below as the world
        // roll.
        PointEntity(e, target, 25);
        EXPECT_TRUE(near(unit(matrixRow(e, 2)), unit(at - worldPosition(e)))) << at.x << " " << at.y << " " << at.z;
        EXPECT_NEAR(EntityRoll(e, 1), 25, 1e-3);
    }
}

TEST_F(EntityTransforms, AlignToVectorTurnsTheChosenAxisTowardTheVector) {
    struct Case {
        Vec3 angles, vector;
        int axis;
        float rate;
        // x, y and z are the expected world axes after the call.
        Vec3 x, y, z;  // the world axes after, unscaled
    };
    const float h = 0.70710678f;
    for (const Case& c : std::vector<Case>{
             // Nothing to align with, or aligned already.
             {{0, 0, 0}, {0, 0, 0}, 3, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
             {{0, 0, 0}, {0, 0, 4}, 3, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
             // Opposite: half a turn about the entity's x (aligning z) or y (aligning x).
             {{0, 0, 0}, {0, 0, -1}, 3, 1, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
             {{0, 0, 0}, {-2, 0, 0}, 1, 1, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
             // Part of the way.
             {{0, 0, 0}, {1, 0, 0}, 3, 0.5f, {h, 0, -h}, {0, 1, 0}, {h, 0, h}},
             {{0, 0, 0}, {0, 5, 0}, 1, 1, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
             {{0, 0, 0}, {0, 0, 1}, 2, 1, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}) {
        const std::int32_t e = CreatePivot();
        RotateEntity(e, c.angles.x, c.angles.y, c.angles.z);
        // The axis argument counts from 1 (x) to 3 (z), and the rate is the fraction of the turn
        // taken. For example, 0.5 toward +x turns z 45° of the 90°, to (h, 0, h).
        AlignToVector(e, c.vector.x, c.vector.y, c.vector.z, c.axis, c.rate);
        EXPECT_TRUE(near(matrixRow(e, 0), c.x)) << c.axis << " " << c.rate;
        EXPECT_TRUE(near(matrixRow(e, 1), c.y)) << c.axis << " " << c.rate;
        EXPECT_TRUE(near(matrixRow(e, 2), c.z)) << c.axis << " " << c.rate;
    }
}

TEST_F(EntityTransforms, AlignToVectorWorksInWorldSpaceUnderATurnedParent) {
    const std::int32_t parent = CreatePivot();
    // The parent is rotated and scaled by 3, so the vector must be taken in world space and the
    // rows normalised.
    place(parent, {0, 0, 0}, {-25, 45, 70}, {3, 3, 3});
    const std::int32_t e = CreatePivot(parent);
    RotateEntity(e, 30, 60, 10);
    // Each pass realigns from where the last one left the entity, and checks only the axis it
    // aligned.
    for (int axis : {1, 2, 3}) {
        const Vec3 v{1, 2, -3};
        AlignToVector(e, v.x, v.y, v.z, axis);
        EXPECT_TRUE(near(unit(matrixRow(e, axis - 1)), unit(v))) << axis;
    }
}

TEST_F(EntityTransforms, DeltaYawAndPitchAreTheTurnsThatFaceTheTarget) {
    struct Case {
        Vec3 angles, scale, toTarget;
        float yaw, pitch;
    };
    // An unturned source faces +z, and yaw +90 faces -x, so a target at +x needs a yaw of -90.
    // Pitch turns the nose down, so a target above needs a negative pitch. In the last case, the
    // source faces yaw 170 and the target lies at yaw 190 (that is, -170), so the turn is +20, not
    // -340.
    for (const Case& c : std::vector<Case>{
             {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, -90, 0},
             {{0, 0, 0}, {1, 1, 1}, {-1, 0, 0}, 90, 0},
             {{0, 0, 0}, {1, 1, 1}, {0, 0, 5}, 0, 0},
             {{0, 0, 0}, {1, 1, 1}, {0, 1, 1}, 0, -45},
             {{0, 90, 0}, {1, 1, 1}, {-1, 0, 0}, 0, 0},
             {{30, 0, 0}, {1, 1, 1}, {0, 0, 1}, 0, -30},
             // Scale does not change the angles.
             {{0, 90, 0}, {3, 1, 0.5f}, {-1, 0, 0}, 0, 0},
             // Wrapped to the shorter way round.
             {{0, 170, 0}, {1, 1, 1}, {0.17364818f, 0, -0.98480775f}, 20, 0}}) {
        const std::int32_t from = CreatePivot();
        // Every source sits at (2, 3, 4), and the target is placed relative to it.
        place(from, {2, 3, 4}, c.angles, c.scale);
        const std::int32_t to = CreatePivot();
        PositionEntity(to, 2 + c.toTarget.x, 3 + c.toTarget.y, 4 + c.toTarget.z);
        EXPECT_NEAR(DeltaYaw(from, to), c.yaw, 1e-3) << c.angles.y;
        EXPECT_NEAR(DeltaPitch(from, to), c.pitch, 1e-3) << c.angles.x;
        // Turning by them (about the world's axes, as these sources only yaw or only pitch) faces the target.
        TurnEntity(from, DeltaPitch(from, to), DeltaYaw(from, to), 0, 1);
        EXPECT_NEAR(DeltaYaw(from, to), 0, 1e-3);
        EXPECT_NEAR(DeltaPitch(from, to), 0, 1e-3);
    }
}

TEST_F(EntityTransforms, VectorYawAndPitch) {
    struct Case {
        Vec3 v;
        float yaw, pitch;
    };
    for (const Case& c : std::vector<Case>{{{1, 0, 0}, -90, 0},
                                           {{-1, 0, 0}, 90, 0},
                                           {{0, 0, 1}, 0, 0},
                                           {{1, 0, 1}, -45, 0},
                                           {{0, 1, 0}, 0, -90},
                                           {{0, -1, 0}, 0, 90},
                                           {{0, 1, 1}, 0, -45}}) {
        // Follows the DeltaYaw convention: +x is yaw -90, and straight up is pitch -90.
        EXPECT_NEAR(VectorYaw(c.v.x, c.v.y, c.v.z), c.yaw, 1e-4) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_NEAR(VectorPitch(c.v.x, c.v.y, c.v.z), c.pitch, 1e-4) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

TEST_F(EntityTransforms, EntityDistanceIsBetweenWorldPositions) {
    const std::int32_t parent = CreatePivot();
    place(parent, {1, 0, 0}, {0, 90, 0}, {2, 2, 2});
    const std::int32_t a = CreatePivot(parent);
    PositionEntity(a, 0, 0, 1);  // world (-1, 0, 0)
    const std::int32_t b = CreatePivot();
    PositionEntity(b, 2, 4, 0);
    // a in world space is (-1, 0, 0), so the offset to b is (3, 4, 0), a 3-4-5 triangle.
    EXPECT_FLOAT_EQ(EntityDistance(a, b), 5);
    EXPECT_FLOAT_EQ(EntityDistance(b, b), 0);
}

TEST_F(EntityTransforms, TFormMapsBetweenSpaces) {
    const std::int32_t e = CreatePivot();
    place(e, {10, 0, 0}, {0, 90, 0}, {2, 2, 2});
    // Entity 0 stands for world space. Local (0, 0, 1) turns to (-1, 0, 0), scales by 2 and shifts
    // by 10, giving (8, 0, 0).
    TFormPoint(0, 0, 1, e, 0);
    EXPECT_TRUE(near(tformed(), {8, 0, 0}));
    // A vector skips the position but keeps the scale.
    TFormVector(0, 0, 1, e, 0);
    EXPECT_TRUE(near(tformed(), {-2, 0, 0}));
    // A normal comes back at unit length, so the scale of 2 drops out.
    TFormNormal(0, 0, 1, e, 0);
    EXPECT_TRUE(near(tformed(), {-1, 0, 0}));
    // Mapping the world point back into e's space inverts the first mapping.
    TFormPoint(8, 0, 0, 0, e);
    EXPECT_TRUE(near(tformed(), {0, 0, 1}));
    TFormPoint(1, 2, 3, 0, 0);
    EXPECT_TRUE(near(tformed(), {1, 2, 3}));
}

TEST_F(EntityTransforms, TFormRoundTripsAndKeepsNormalsPerpendicular) {
    const std::int32_t a = CreatePivot();
    // a's scale (1, 4, 0.5) is uneven, and b sits under a scaled, turned parent, so the round
    // trips must invert full non-orthogonal matrices.
    place(a, {3, -4, 5}, {25, -60, 15}, {1, 4, 0.5f});
    const std::int32_t parent = CreatePivot();
    place(parent, {-2, 1, 0}, {-40, 10, 80}, {2, 2, 2});
    const std::int32_t b = CreatePivot(parent);
    place(b, {1, 1, 1}, {5, 5, 5}, {0.5f, 1, 3});
    for (const Vec3& p : std::vector<Vec3>{{0, 0, 0}, {1, 2, 3}, {-7, 0.5f, 2}}) {
        TFormPoint(p.x, p.y, p.z, a, b);
        const Vec3 there = tformed();
        TFormPoint(there.x, there.y, there.z, b, a);
        EXPECT_TRUE(near(tformed(), p, 1e-3f));
        TFormVector(p.x, p.y, p.z, a, b);
        const Vec3 v = tformed();
        TFormVector(v.x, v.y, v.z, b, a);
        EXPECT_TRUE(near(tformed(), p, 1e-3f));
    }
    // A surface's tangents and normal, taken from a's space to world space and to b's.
    const Vec3 t1{1, 2, 0}, t2{0, 1, -1};
    // n = (-2, 1, 1). Its dot product with t1 is -2 + 2 = 0, and with t2 it is 1 - 1 = 0.
    const Vec3 n = e3d::cross(t1, t2);
    // A 0 in a pair stands for world space.
    for (auto [from, to] : {std::pair{a, 0}, {a, b}, {0, b}}) {
        TFormVector(t1.x, t1.y, t1.z, from, to);
        const Vec3 u1 = tformed();
        TFormVector(t2.x, t2.y, t2.z, from, to);
        const Vec3 u2 = tformed();
        TFormNormal(n.x, n.y, n.z, from, to);
        const Vec3 m = tformed();
        // Under a's uneven scale, n carried as a plain vector would in general not stay
        // perpendicular to the carried tangents. These checks therefore need TFormNormal's result
        // to be both unit length and perpendicular.
        EXPECT_NEAR(e3d::length(m), 1, 1e-5);
        EXPECT_NEAR(e3d::dot(m, unit(u1)), 0, 1e-4) << from << " " << to;
        EXPECT_NEAR(e3d::dot(m, unit(u2)), 0, 1e-4) << from << " " << to;
        TFormNormal(m.x, m.y, m.z, to, from);
        // Mapping back returns a unit normal, so it compares with n normalised.
        EXPECT_TRUE(near(tformed(), unit(n), 1e-4f));
    }
}

}  // namespace
}  // namespace trelm
