// The rules' arithmetic: shot power, the computer's power windows, the ring
// order of variant 2, area tests with corners either way, and the line and
// sphere intersections the computer aims with.
#include <gtest/gtest.h>

#include "computer_player.hpp"
#include "game.hpp"
#include "rules.hpp"
#include "scene_setup.hpp"

namespace kamiro {
namespace {

TEST(Shot, PowerAtFrameZeroIsTheMinimumAndGrowsWithTheFrame) {
    game() = Game{};
    EXPECT_FLOAT_EQ(shotPowerAt(0), 0.025f);
    EXPECT_FLOAT_EQ(shotPowerAt(60), 0.03f + 0.025f + 0.06f);
    EXPECT_LT(shotPowerAt(50), shotPowerAt(51));
}

TEST(ComputerPlayer, PowerWindowsFollowTheDistance) {
    struct Case {
        float distance;
        int min, max;
    };
    const Case cases[] = {{2000, 80, 100}, {1200.5f, 80, 100}, {1200, 70, 80}, {1100, 52, 65}, {1050, 48, 56},
                          {900, 35, 45},   {700, 20, 25},      {550, 15, 20}, {500, 10, 15},  {400, 5, 10},
                          {350, 0, 5},     {0, 0, 5}};
    for (const Case& c : cases) {
        int min = -1, max = -1;
        powerWindow(c.distance, min, max);
        EXPECT_EQ(min, c.min) << c.distance;
        EXPECT_EQ(max, c.max) << c.distance;
    }
}

TEST(Rings, TheThirdRingIsFollowedByTheSecondThenTheFirst) {
    EXPECT_EQ(ringOf(1), 1);
    EXPECT_EQ(ringOf(2), 2);
    EXPECT_EQ(ringOf(3), 3);
    EXPECT_EQ(ringOf(4), 2);
    EXPECT_EQ(ringOf(5), 1);
    EXPECT_EQ(ringOf(6), 0);  // a papão has no ring left
}

TEST(Areas, CornersInEitherOrderRejectTheSamePlaces) {
    const tarea forward{-50, 100, 50, 200, 1}, backward{50, 200, -50, 100, 1};
    for (float x = -400; x <= 400; x += 25)
        for (float z = -200; z <= 500; z += 25) {
            tcircle c;
            c.x = x;
            c.z = z;
            EXPECT_EQ(circlerectcollision(c, forward), circlerectcollision(c, backward)) << x << ", " << z;
        }
    tcircle inside;
    inside.x = 0;
    inside.z = 150;
    EXPECT_EQ(circlerectcollision(inside, forward), 1);
    tcircle edge;
    edge.x = 50;
    edge.z = 200;  // edges included
    EXPECT_EQ(circlerectcollision(edge, forward), 1);
    tcircle far;
    far.x = 600;
    far.z = 900;
    EXPECT_EQ(circlerectcollision(far, forward), 0);
    // Within ten radii of the near corner, measured from the marble's corner point.
    tcircle near;
    near.x = 50 + 20 + 150;
    near.z = 200 + 20 + 100;
    EXPECT_EQ(circlerectcollision(near, forward), 1);
}

TEST(ComputerPlayer, LinesMeetSpheresInNoneOneOrTwoPoints) {
    game() = Game{};
    EXPECT_EQ(sphere_line_intersection(0, 0, 0, 10, 0, 0, 5, 50, 0, 10), 0);
    ASSERT_EQ(sphere_line_intersection(0, 0, 0, 10, 0, 0, 50, 0, 0, 10), 2);
    const float a = game().p1.x, b = game().p2.x;
    EXPECT_FLOAT_EQ(std::max(a, b), 60);
    EXPECT_FLOAT_EQ(std::min(a, b), 40);
    ASSERT_EQ(sphere_line_intersection(0, 10, 0, 10, 10, 0, 50, 0, 0, 10), 1);  // touching
    EXPECT_NEAR(game().p1.x, 50, 0.01);
}

}  // namespace
}  // namespace kamiro
