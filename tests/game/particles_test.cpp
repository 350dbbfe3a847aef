// The particle system: how many particles emitters make, where they start,
// how they age and when emitters go away.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/particle_presets.hpp"
#include "effects_test_support.hpp"
#include "game_test_support.hpp"

namespace kamiro {
namespace {

using test::inEffectsScene;
using test::plainEmitter;

TEST(Particles, ContinuousEmitterCarriesTheFractionToTheNextFrame) {
    const bool ran = inEffectsScene([] {
        const int e = plainEmitter(0, 437);
        eps_update_emitter(0.022f);
        EXPECT_EQ(eps_numparticule(e), 9);
        EXPECT_NEAR(eps_findemitter(e)->carry, 0.614f, 1e-4f);
        eps_update_emitter(0.022f);  // 9.614 + 0.614
        EXPECT_EQ(eps_numparticule(e), 19);
        EXPECT_NEAR(eps_findemitter(e)->carry, 0.228f, 1e-4f);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// The burst emitter has rate 21 and burst time 0.3; the steady one makes 100 per second, so 2 per
// 0.02 s step.
TEST(Particles, BurstEmitterMakesHalfItsRateOncePerBurstTime) {
    const bool ran = inEffectsScene([] {
        const int burst = plainEmitter(0, 21, 0, 0, 1, 0.3f);
        const int steady = plainEmitter(0, 100);
        eps_update_emitter(0.02f);
        EXPECT_EQ(eps_numparticule(burst), 10);  // 10.5, rounded to even
        EXPECT_EQ(eps_numparticule(steady), 2);
        // Five more steps add 0.1 s, 0.12 s in all, short of the 0.3 s burst time. The steady
        // emitter goes on to 2 + 5 × 2 = 12.
        for (int frame = 0; frame < 5; ++frame) eps_update_emitter(0.02f);
        EXPECT_EQ(eps_numparticule(burst), 10) << "nothing between bursts";
        EXPECT_EQ(eps_numparticule(steady), 12) << "a quiet burst emitter does not hold back the others";
        // The steps summed here reach only 0.14 s, so the second burst comes from the 350 ms real
        // wait, which is longer than the burst time; the burst clock follows real time, not the
        // steps given to the update.
        trelm::Delay(350);
        eps_update_emitter(0.02f);
        EXPECT_EQ(eps_numparticule(burst), 20);
        // The kill is checked after a further wait that would have been long enough for a third
        // burst.
        eps_killemitter(burst);
        trelm::Delay(350);
        eps_update_emitter(0.02f);
        EXPECT_EQ(eps_numparticule(burst), 20) << "a killed emitter bursts no more";
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// The stopped emitter is given a life of 0.05 s and then a 0.1 s step, so it makes nothing and
// passes its life in that one step.
TEST(Particles, StoppedAndKilledEmittersMakeNoneAndLifeSpansKill) {
    const bool ran = inEffectsScene([] {
        const int stopped = plainEmitter(0, 100);
        eps_stopemitter(stopped);
        eps_emitterlivespan(stopped, 0.05f);
        eps_update_emitter(0.1f);
        EXPECT_EQ(eps_numparticule(stopped), 0);
        EXPECT_EQ(eps_findemitter(stopped)->killed, 1) << "a stopped emitter still ages";
        // Starting it again does not bring it back: it is killed and has no particles, so the next
        // update removes it.
        eps_startemitter(stopped);
        eps_update_emitter(0.1f);
        EXPECT_EQ(eps_findemitter(stopped), nullptr) << "killed and empty: deleted";

        // At 100 per second, each 0.03 s step makes 3. The second step takes its age to 0.06, past
        // 0.05, and the kill comes after that step's particles are made.
        const int living = plainEmitter(0, 100);
        eps_emitterlivespan(living, 0.05f);
        eps_update_emitter(0.03f);  // makes 3, ages to 0.03
        eps_update_emitter(0.03f);  // makes 3, then its life is over
        EXPECT_EQ(eps_numparticule(living), 6);
        EXPECT_EQ(eps_findemitter(living)->killed, 1);
        eps_update_emitter(0.03f);
        EXPECT_EQ(eps_numparticule(living), 6) << "a killed emitter keeps its particles but makes none";
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(Particles, ParticlesAgeFadeAndDie) {
    const bool ran = inEffectsScene([] {
        const int pivot = trelm::CreatePivot();
        // One particle per 0.01 s step at this rate, so the single update below makes exactly one
        // particle to follow through its life.
        const int e = eps_init_emitter(100, 0, 0, 0, 90, pivot, 1, 0, 1, game().camera, 1, 0, 0, 0, 0, 0, 0);
        eps_init_particule(e, 0.5f, 0, 10, 0, 0, 1, 0, 3, 1, 1, 0, 0, 4, 0, 2, 0, 0);
        eps_init_particulecolor(e, 100, 0, 0, 0, 0, 0, 200, 0, 0);
        eps_init_emitterwind(e, 0, 1, 0);
        eps_update_emitter(0.01f);
        ASSERT_EQ(eps_numparticule(e), 1);
        const int handle = eps_particulesof(e).front();
        // This reference into the particle store is read only while eps_findparticule still finds
        // the handle; once the particle dies, the test looks it up only by handle.
        const eps_particule& p = *eps_findparticule(handle);
        EXPECT_EQ(p.velocity.y, 0) << "velocity switches off";
        EXPECT_NEAR(p.gravity, 9.8f, 1e-4f);

        eps_killemitter(e);
        // After 0.25 s, alpha has fallen to 0.5 and red has gone halfway from 100 to 200 (150),
        // which fits a particle life of 0.5 s. The next 0.25 s step ends that life.
        eps_update(0.25f);
        ASSERT_NE(eps_findparticule(handle), nullptr);
        EXPECT_NEAR(p.age, 0.25f, 1e-5f);
        EXPECT_NEAR(p.alpha, 0.5f, 1e-5f);
        EXPECT_NEAR(p.size, 3, 1e-4f);
        EXPECT_NEAR(p.color.r, 150, 1e-3f);
        EXPECT_NEAR(p.velocity.y, 0.1f + 9.8f * 0.25f, 1e-4f) << "wind / 10 and gravity × step";
        EXPECT_EQ(p.timestep, 0);
        EXPECT_NE(eps_findemitter(e), nullptr) << "killed, but its particle still lives";

        eps_update(0.25f);
        EXPECT_EQ(eps_numparticule(e), 0);
        EXPECT_EQ(eps_findparticule(handle), nullptr);
        // The emitter is checked again only after one more update following the death of its last
        // particle; by then it has been removed.
        eps_update(0.01f);
        EXPECT_EQ(eps_findemitter(e), nullptr);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(Particles, EachEmitterTypeStartsItsParticlesInItsShape) {
    struct Case {
        int type;
        float inner, outer;
    };
    // The third case has its outer ray below the inner one, so `highest` falls back to the inner
    // ray and every particle must sit at radius 15.
    const Case cases[] = {{1, 10, 20}, {1, 0, 0}, {1, 15, 5}, {2, 10, 20}, {3, 10, 20}, {4, 10, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " rays " << c.inner << ".." << c.outer);
        const bool ran = inEffectsScene([&] {
            const int pivot = trelm::CreatePivot();
            trelm::PositionEntity(pivot, 100, 50, -30);
            // At 1000 per second, one 0.05 s step makes 50 particles. Positions are taken back to
            // the pivot at (100, 50, -30), so each particle's offset from the emitter is what gets
            // checked.
            const int e = plainEmitter(pivot, 1000, c.inner, c.outer, c.type);
            eps_update_emitter(0.05f);
            ASSERT_EQ(eps_numparticule(e), 50);
            for (int handle : eps_particulesof(e)) {
                const eps_particule& p = *eps_findparticule(handle);
                const float x = trelm::EntityX(p.pivot, 1) - 100, y = trelm::EntityY(p.pivot, 1) - 50,
                            z = trelm::EntityZ(p.pivot, 1) + 30;
                const float horizontal = std::sqrt(x * x + z * z);
                const float lowest = c.inner, highest = std::fmax(c.inner, c.outer);
                switch (c.type) {
                case 1:
                    EXPECT_GE(std::sqrt(x * x + y * y + z * z), lowest - 1e-3f);
                    EXPECT_LE(std::sqrt(x * x + y * y + z * z), highest + 1e-3f);
                    break;
                case 2:
                case 3:
                    EXPECT_NEAR(y, 0, 1e-3f);
                    EXPECT_GE(horizontal, lowest - 1e-3f);
                    EXPECT_LE(horizontal, highest + 1e-3f);
                    if (c.type == 2) {
                        EXPECT_NEAR(p.velocity.y, 5, 1e-4f);
                    } else {
                        EXPECT_EQ(p.velocity.y, 0);
                        // A zero cross product of the horizontal velocity with the horizontal
                        // offset means the velocity points along the radius, out from the middle.
                        EXPECT_NEAR(p.velocity.x * z - p.velocity.z * x, 0, 1e-2f) << "outward";
                    }
                    break;
                default:
                    EXPECT_NEAR(y, 0, 1e-3f);
                    // Type 4 spreads its particles over a flat rectangle: the inner ray is its
                    // full width in x and the outer ray its full depth in z.
                    EXPECT_LE(std::fabs(x), c.inner / 2 + 1e-3f);
                    EXPECT_LE(std::fabs(z), c.outer / 2 + 1e-3f);
                    EXPECT_NEAR(p.velocity.y, 5, 1e-4f);
                    break;
                }
            }
        });
        // The skip is inside the loop, so with no display the test stops at the first case.
        if (!ran) GTEST_SKIP() << "no display";
    }
}

// The first burst gives 10 particles. After a 60 ms wait, more than the 0.05 s between bursts, the
// count is 20. The loop then waits up to 30 × 60 ms, well past the burst's 0.4 s and the life of
// its particles, and stops early once the emitter is gone.
TEST(Particles, PapaoBurstRepeatsUntilItsTimeIsUp) {
    const bool ran = inEffectsScene([] {
        const int marble = trelm::CreatePivot();
        const int e = papaoburst(marble);
        eps_update(0.02f);
        EXPECT_EQ(eps_numparticule(e), 10);
        trelm::Delay(60);
        eps_update(0.1f);
        EXPECT_EQ(eps_numparticule(e), 20) << "the next burst 0.05 s later";
        for (int frame = 0; frame < 30 && eps_findemitter(e); ++frame) {
            trelm::Delay(60);
            eps_update(0.1f);
        }
        EXPECT_EQ(eps_findemitter(e), nullptr) << "its 0.4 s ran out, its particles died, it went away";
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(Particles, TimersAndUnknownHandles) {
    test::GameFolder folder;
    test::inGame(folder, [] {
        // An id that was never made reads as timed out, so a timer deleted after it ends still
        // answers 1 when asked again.
        EXPECT_EQ(eps_timeout(123456), 1);
        const int running = eps_settimer(60000);
        EXPECT_EQ(eps_timeout(running), 0);
        const int over = eps_settimer(0);
        EXPECT_EQ(eps_timeout(over), 1);
        EXPECT_EQ(eps_timeout(over), 1) << "deleted once it has ended";

        // Each call gets a handle that was never made; none of them fails, and the lookups find
        // nothing.
        eps_speed(987654, 3);
        eps_colorstart(987654, 1, 2, 3);
        eps_killemitter(987654);
        eps_init_particule(987654, 1, 1, 1, 1, 0, 1, 0, 3, 1, 1, 0, 0, 1, 0, 0, 0, 0);
        EXPECT_EQ(eps_numparticule(987654), 0);
        EXPECT_EQ(eps_findemitter(987654), nullptr);
        eps_update(0.1f);  // nothing to do, nothing to fail
    });
}

}  // namespace
}  // namespace kamiro
