// Keyframe animation through the commands: keys and sequences, sampling,
// playback modes stepped by UpdateWorld, transitions, extracting sequences,
// copies of animated groups and the errors.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine3d/object.hpp"
#include "engine3d/scene_fixture.hpp"

namespace trelm {
namespace {

using test::errorOf;
using test::localPosition;
using test::near;
using e3d::Vec3;
using Animation = test::Scene;

// Pending keys that put the entity at `axis` times the frame at frames 0 and
// `length`, so its position shows where the pose was taken.
void keyAlong(std::int32_t e, std::int32_t length, Vec3 axis) {
    // SetAnimKey records the pose the entity has at that moment, so the position is set before
    // each key; the entity is left standing at the end pose until a sequence or sample poses it
    // again.
    PositionEntity(e, 0, 0, 0);
    SetAnimKey(e, 0);
    const Vec3 end = axis * static_cast<float>(length);
    PositionEntity(e, end.x, end.y, end.z);
    SetAnimKey(e, length);
}

// An animated pivot whose x is its frame.
std::int32_t framePivot(std::int32_t length) {
    // The keys stay pending until AddAnimSeq gathers them into sequence 0 of the given length;
    // with length 10, frame 4 poses x = 4, which lets the tests read AnimTime back through
    // EntityX.
    const std::int32_t e = CreatePivot();
    keyAlong(e, length, {1, 0, 0});
    AddAnimSeq(e, length);
    return e;
}

// With the default elapsed of 1, each UpdateWorld moves an animating entity by its speed in
// frames, so the case tables below count frames directly.
void updates(int count, float elapsed = 1) {
    for (int i = 0; i < count; ++i) UpdateWorld(elapsed);
}

TEST_F(Animation, PlaybackModesStepByElapsedTimeAndPoseEachStep) {
    // Modes follow the case names: 1 loops, 2 ping-pongs, 3 plays once; time is the expected
    // AnimTime after the steps.
    struct Case {
        const char* what;
        std::int32_t mode, length;
        float speed;
        int steps;
        float time;
        bool animating;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Traces: looping 25 steps at speed 1 over length 10 gives 25 mod 10 = 5; ping-pong at speed 3
    // goes 3, 6, 9, then 12 reflects to 8, then 5, 2, then -1 reflects to 1, then 4; one-shot at
    // speed 4 goes 4, 8, then 12 clamps to 10 and stops.
    for (const Case& c : std::vector<Case>{
             {"loop wraps", 1, 10, 1, 25, 5, true},
             {"loop backwards wraps below 0", 1, 10, -1, 12, 8, true},
             {"ping-pong reflects at the end", 2, 10, 3, 4, 8, true},
             {"ping-pong comes back", 2, 10, 3, 5, 5, true},
             {"ping-pong reflects at 0", 2, 10, 3, 8, 4, true},
             {"one-shot runs to the end", 3, 10, 4, 2, 8, true},
             {"one-shot stops at the end", 3, 10, 4, 3, 10, false},
             {"one-shot backwards reaches 0 still playing", 3, 3, -1, 3, 0, true},
             {"one-shot backwards stops after", 3, 3, -1, 4, 0, false},
             {"loop of length 0 stays at 0", 1, 0, 1, 3, 0, true},
             {"ping-pong of length 0 stays at 0", 2, 0, 2, 3, 0, true},
             {"a speed that is no number stands still", 1, 10, nan, 3, 0, true},
             {"an endless speed loops to 0", 1, 10, inf, 3, 0, true},
             {"an endless speed ends a one-shot", 3, 10, inf, 1, 10, false},
         }) {
        // A fresh pivot per case, freed at the end, so no case inherits another's time or mode.
        const std::int32_t e = framePivot(c.length);
        Animate(e, c.mode, c.speed);
        updates(c.steps);
        EXPECT_FLOAT_EQ(AnimTime(e), c.time) << c.what;
        EXPECT_FLOAT_EQ(EntityX(e), c.time) << c.what;
        EXPECT_EQ(Animating(e), c.animating ? 1 : 0) << c.what;
        EXPECT_EQ(AnimLength(e), c.length) << c.what;
        FreeEntity(e);
    }
}

TEST_F(Animation, AnimateStartsAtTheEndBackwardsAndIgnoresUnknownSequences) {
    // In one-shot with a negative speed the time starts at the sequence's end, 3, and the pose is
    // applied within Animate itself, before any update.
    const std::int32_t e = framePivot(3);
    Animate(e, 3, -1);
    EXPECT_FLOAT_EQ(AnimTime(e), 3);
    EXPECT_FLOAT_EQ(EntityX(e), 3);  // posed at once
    Animate(e, 1, 1, 5);             // no sequence 5: nothing changes
    EXPECT_FLOAT_EQ(AnimTime(e), 3);
    // A sequence of -1 leaves the entity on sequence 0, and the next step still moves the time
    // down from 3 to 2.
    Animate(e, 1, 1, -1);
    EXPECT_EQ(AnimSeq(e), 0);
    updates(1);
    EXPECT_FLOAT_EQ(AnimTime(e), 2);
}

TEST_F(Animation, ModeZeroSpeedZeroStopsWithoutMoving) {
    const std::int32_t e = framePivot(10);
    Animate(e, 1, 1);
    updates(4);
    // Mode 0 stops where the time stands: after four steps the pivot stays at time 4 and x = 4
    // through further updates.
    Animate(e, 0, 0);
    EXPECT_EQ(Animating(e), 0);
    EXPECT_FLOAT_EQ(AnimTime(e), 4);
    EXPECT_FLOAT_EQ(EntityX(e), 4);
    updates(3);
    EXPECT_FLOAT_EQ(AnimTime(e), 4);
    EXPECT_FLOAT_EQ(EntityX(e), 4);

    // Speed 0 in a playing mode poses the start and stops there.
    Animate(e, 1, 0);
    EXPECT_EQ(Animating(e), 0);
    EXPECT_FLOAT_EQ(EntityX(e), 0);
}

// Keys at frames 2 and 6 only, so sampling outside them holds the nearest key and sampling between
// them interpolates linearly.
TEST_F(Animation, SamplingHoldsOutsideTheKeysAndInterpolatesBetween) {
    const std::int32_t e = CreatePivot();
    PositionEntity(e, 2, 0, 0);
    ScaleEntity(e, 1, 1, 1);
    // The 0 among the key flags leaves rotation unkeyed, so the yaw set after the sequence
    // survives every sample.
    SetAnimKey(e, 2, 1, 0, 1);
    PositionEntity(e, 6, 0, 0);
    ScaleEntity(e, 3, 1, 1);
    SetAnimKey(e, 6, 1, 0, 1);
    AddAnimSeq(e, 10);
    RotateEntity(e, 0, 40, 0);  // no rotation keys: stays as it is
    struct Case {
        float time;
        float x, scale;
    };
    // Time 2.5 is an eighth of the way from frame 2 to frame 6: x = 2 + 4/8 = 2.5 and scale = 1 +
    // 2/8 = 1.25; scale is read as the length of the first matrix row.
    for (const Case& c : std::vector<Case>{{0, 2, 1}, {2, 2, 1}, {2.5f, 2.5f, 1.25f}, {5.75f, 5.75f, 2.875f},
                                           {6, 6, 3}, {9, 6, 3}}) {
        SetAnimTime(e, c.time);
        EXPECT_FLOAT_EQ(EntityX(e), c.x) << c.time;
        EXPECT_FLOAT_EQ(e3d::length(test::matrixRow(e, 0)), c.scale) << c.time;
        EXPECT_NEAR(EntityYaw(e), 40, 1e-3) << c.time;
    }
}

TEST_F(Animation, RotationsTurnTheShortWay) {
    // The keys 170 and -170 are 20 degrees apart through 180, so time 2.5 is a quarter of the way,
    // 175; time 7.5 reaches 185, which reads as -175; time 9 reaches 188, read as -172.
    const std::int32_t e = CreatePivot();
    RotateEntity(e, 0, 170, 0);
    SetAnimKey(e, 0, 0, 1, 0);
    RotateEntity(e, 0, -170, 0);
    SetAnimKey(e, 10, 0, 1, 0);
    AddAnimSeq(e, 10);
    struct Case {
        float time, yaw;
    };
    // Through 180, not through 0.
    for (const Case& c : std::vector<Case>{{0, 170}, {2.5f, 175}, {7.5f, -175}, {9, -172}}) {
        SetAnimTime(e, c.time);
        EXPECT_NEAR(EntityYaw(e), c.yaw, 1e-2) << c.time;
    }
    SetAnimTime(e, 5);
    EXPECT_NEAR(std::abs(EntityYaw(e)), 180, 1e-2);
}

TEST_F(Animation, SetAnimTimeWrapsIntoTheSequenceAndStops) {
    const std::int32_t e = framePivot(10);
    Animate(e, 1, 1);
    struct Case {
        float time, expected;
    };
    // Times wrap into 0..10: -1 becomes 9, 25 becomes 5, 10 and -20 both become 0; each call also
    // stops the playback started above.
    for (const Case& c : std::vector<Case>{{-1, 9}, {25, 5}, {10, 0}, {-20, 0}, {3.5f, 3.5f}}) {
        SetAnimTime(e, c.time);
        EXPECT_FLOAT_EQ(AnimTime(e), c.expected) << c.time;
        EXPECT_FLOAT_EQ(EntityX(e), c.expected) << c.time;
        EXPECT_EQ(Animating(e), 0);
    }
    SetAnimTime(e, 2, 4);  // no sequence 4: ignored
    EXPECT_FLOAT_EQ(AnimTime(e), 3.5f);
}

TEST_F(Animation, TransitionBlendsFromWhereTheGroupStandsThenPlays) {
    const std::int32_t e = framePivot(10);
    PositionEntity(e, 50, 0, 0);
    // The last argument asks for a ten-frame blend from the current pose, x = 50, to frame 0's
    // pose, x = 0.
    Animate(e, 1, 1, 0, 10);
    EXPECT_EQ(Animating(e), 1);
    EXPECT_FLOAT_EQ(EntityX(e), 50);
    // During the blend AnimTime holds at 0 and x falls by 50/10 = 5 each step.
    for (int step = 1; step <= 9; ++step) {
        updates(1);
        EXPECT_FLOAT_EQ(AnimTime(e), 0) << step;
        EXPECT_NEAR(EntityX(e), 50 - 5 * static_cast<float>(step), 1e-3) << step;
    }
    updates(2);  // the blend is over: the sequence plays from 0
    EXPECT_GE(AnimTime(e), 1);
    EXPECT_LE(AnimTime(e), 2);
    EXPECT_FLOAT_EQ(EntityX(e), AnimTime(e));
    EXPECT_EQ(Animating(e), 1);

    // A transition into a stopped pose counts as animating until it ends.
    Animate(e, 0, 1, 0, 2);
    EXPECT_EQ(Animating(e), 1);
    updates(2);
    EXPECT_EQ(Animating(e), 0);
    EXPECT_FLOAT_EQ(EntityX(e), 0);
}

TEST_F(Animation, AddAnimSeqAnimatesTheGroupFromItsPendingKeys) {
    const std::int32_t root = CreatePivot();
    const std::int32_t child = CreatePivot(root);
    // The keys are set on the child, but AddAnimSeq on the root collects the group's pending keys
    // into the root's animator.
    keyAlong(child, 4, {0, 2, 0});
    EXPECT_EQ(AnimSeq(root), -1);
    EXPECT_EQ(AddAnimSeq(root, 4), 0);
    EXPECT_EQ(AddAnimSeq(root, 6), 1);  // the pending keys went to sequence 0
    SetAnimTime(root, 2);
    // At frame 2 the child, keyed along y at twice the frame, sits at y = 4.
    EXPECT_TRUE(near(localPosition(child), {0, 4, 0}));
    SetAnimTime(root, 3, 1);  // sequence 1 has no keys: nothing moves
    EXPECT_TRUE(near(localPosition(child), {0, 4, 0}));
    EXPECT_EQ(AnimSeq(root), 1);
    EXPECT_EQ(AnimLength(root), 6);
    EXPECT_EQ(AnimSeq(child), -1);  // the animator is the root's
}

TEST_F(Animation, ExtractAnimSeqRenumbersAPartOfASequence) {
    // Keyed at every frame, and keyed only at the ends: both parts play as
    // they did inside the whole.
    for (const int step : {1, 20}) {
        const std::int32_t e = CreatePivot();
        for (int f = 0; f <= 20; f += step) {
            PositionEntity(e, 2 * static_cast<float>(f), 0, 0);
            SetAnimKey(e, f);
        }
        AddAnimSeq(e, 20);
        // Frames 5..15 of the source become sequence 1, of length 10, returned as the new index.
        EXPECT_EQ(ExtractAnimSeq(e, 5, 15), 1) << step;
        Animate(e, 3, 1, 1);
        EXPECT_EQ(AnimLength(e), 10) << step;
        // The source keys x = 2·frame, so frame 5 shows x = 10, frame 15 shows 30, and time 2.5 of
        // the part, source frame 7.5, shows 15.
        EXPECT_FLOAT_EQ(EntityX(e), 10) << step;  // frame 5 of the source
        updates(10);
        EXPECT_FLOAT_EQ(EntityX(e), 30) << step;  // frame 15
        SetAnimTime(e, 2.5f, 1);
        EXPECT_FLOAT_EQ(EntityX(e), 15) << step;
        EXPECT_EQ(ExtractAnimSeq(e, 0, 5, 7), -1) << step;  // no sequence 7
        FreeEntity(e);
    }
    EXPECT_EQ(ExtractAnimSeq(CreatePivot(), 0, 5), -1);
}

TEST_F(Animation, CopiesOfAnAnimatedGroupAnimateThemselves) {
    const std::int32_t root = CreatePivot();
    NameEntity(root, "root");
    const std::int32_t arm = CreatePivot(root);
    NameEntity(arm, "arm");
    keyAlong(arm, 10, {0, 1, 0});
    AddAnimSeq(root, 10);
    Animate(root, 1, 1);
    updates(3);

    // The copy gets its own animator, carrying the root's mode and time 3.
    const std::int32_t copy = CopyEntity(root);
    const std::int32_t armCopy = FindChild(copy, "arm");
    ASSERT_NE(armCopy, 0);
    EXPECT_EQ(Animating(copy), 1);
    EXPECT_FLOAT_EQ(AnimTime(copy), 3);
    // Animate restarts the copy at time 0, so two steps at speed 2 bring it to 4 while the root
    // reaches 5.
    Animate(copy, 1, 2);
    updates(2);
    EXPECT_FLOAT_EQ(AnimTime(root), 5);
    EXPECT_FLOAT_EQ(EntityY(arm), 5);
    EXPECT_FLOAT_EQ(AnimTime(copy), 4);
    EXPECT_FLOAT_EQ(EntityY(armCopy), 4);

    // The copy lives on alone.
    FreeEntity(root);
    // After the original is freed, the copy alone steps on, from 4 to 6.
    updates(1);
    EXPECT_FLOAT_EQ(EntityY(armCopy), 6);
}

TEST_F(Animation, UpdateWorldAnimatesOnlyEnabledGroupsAndSurvivesFreedMembers) {
    const std::int32_t root = CreatePivot();
    const std::int32_t a = CreatePivot(root);
    const std::int32_t b = CreatePivot(root);
    for (const std::int32_t e : {a, b}) keyAlong(e, 10, {0, 0, 1});
    AddAnimSeq(root, 10);
    Animate(root);
    // A hidden group is not stepped: its time stays 0 through three updates.
    HideEntity(root);
    updates(3);
    EXPECT_FLOAT_EQ(AnimTime(root), 0);
    ShowEntity(root);
    updates(3);
    EXPECT_FLOAT_EQ(EntityZ(b), 3);
    // Freeing one animated child leaves the other on the same sequence, still advancing.
    FreeEntity(a);
    updates(2);
    EXPECT_FLOAT_EQ(EntityZ(b), 5);
    const std::int32_t copy = CopyEntity(root);
    updates(1);
    // The copy starts at the root's time 5; after one step its only child, b's copy, sits at z =
    // 6.
    EXPECT_FLOAT_EQ(EntityZ(GetChild(copy, 1)), 6);
}

TEST_F(Animation, ErrorsAndQueriesWithoutAnAnimator) {
    const std::int32_t plain = CreatePivot();
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {"Animate", [&] { Animate(plain); }, "Entity has no animation"},
             {"SetAnimTime", [&] { SetAnimTime(plain, 1); }, "Entity has not animation"},
             {"Animate bad handle", [] { Animate(12345678); }, "Entity does not exist"},
             {"SetAnimKey bad handle", [] { SetAnimKey(12345678, 0); }, "Entity does not exist"},
             {"AddAnimSeq bad handle", [] { AddAnimSeq(12345678, 1); }, "Entity does not exist"},
             {"AnimTime bad handle", [] { AnimTime(12345678); }, "Entity does not exist"},
             {"Animating of 0", [] { Animating(0); }, "Entity does not exist"},
         })
        EXPECT_EQ(errorOf(c.call), c.error) << c.what;
    // On an entity that exists but has no animator, the queries return -1 or 0 instead of raising
    // an error.
    EXPECT_EQ(AnimSeq(plain), -1);
    EXPECT_FLOAT_EQ(AnimTime(plain), -1);
    EXPECT_EQ(AnimLength(plain), -1);
    EXPECT_EQ(Animating(plain), 0);
}

}  // namespace
}  // namespace trelm
