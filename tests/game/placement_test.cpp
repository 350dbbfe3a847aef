// Where target marbles are drawn on the real scenes: never in or behind a
// wall, where no shot reaches them and a match could never end.
#include <cmath>

#include "effects_test_support.hpp"
#include "scene_setup.hpp"

namespace kamiro {
namespace {

// The round scenes' wall: 1050 about the middle, 40 thick, drawn as 32 or
// more straight pieces; a marble of radius 20 rests at most this far out.
const float kRoundFieldReach = (1050 - 20) * std::cos(3.14159265f / 32) - 20;

TEST(Placement, NoTargetMarbleIsDrawnInOrBehindTheWallOfARoundScene) {
    const bool ran = test::inGameData([] {
        Game& g = game();
        for (int scene : {1, 2, 4}) {
            g.curstage = scene;
            initlevel();
            for (int variant : {1, 3}) {
                g.gamemode = variant;
                setupotherballs();
                for (int draw = 0; draw < 20; ++draw) {
                    randomizeballs();
                    for (const auto& c : g.circles) {
                        const float reach = std::hypot(c->x - c->radius, c->z - c->radius);
                        EXPECT_LE(reach, kRoundFieldReach) << "scene " << scene << " variant " << variant << " at "
                                                           << c->x << ", " << c->z;
                    }
                }
            }
            for (auto& c : g.circles) freetarget(*c);
            g.circles.clear();
            releaselevel();
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

}  // namespace
}  // namespace kamiro
