// Computer players try shots forward before taking them: a trial tells what
// the real shot does, leaves the field, the scores and the random numbers as
// they were, and the searches built on it find the shots that end a stalled
// match of the ring variant and reach a ring a player kept falling short of.
#include <cmath>
#include <string>
#include <vector>

#include "computer_player.hpp"
#include "effects_test_support.hpp"
#include "numbers.hpp"
#include "rules.hpp"
#include "scene_setup.hpp"
#include "shot_planner.hpp"
#include "shot_trial.hpp"

namespace kamiro {
namespace {

tplayerball& player(int i) { return *game().players[static_cast<std::size_t>(i)]; }

// Scene 1 (a round field, the ring at 0, 150) with two players and `targets`
// target marbles, player 1 aiming.
void setUpMatch(int variant, int targets) {
    Game& s = game();
    s.gamemode = variant;
    s.config.randomballs = targets;
    s.curstage = 1;
    initlevel();
    test::addPlayers(2);
    for (int i = 1; i <= 2; ++i) {
        player(i).ai = 1;
        player(i).state = TurnIdle;
    }
    player(1).state = TurnAiming;
    setupotherballs();
    if (variant == 3)
        while (static_cast<int>(s.circles.size()) > targets) {
            freetarget(*s.circles.back());
            s.circles.pop_back();
        }
    // On the field, as a match shows them; the players' marbles meet the walls as at the game's start.
    for (auto& c : s.circles) trelm::ShowEntity(c->mesh);
    trelm::Collisions(kTypePlayer, kTypeScene, 2, 1);
    s.friction = currentScene().friction;
}

// What setUpMatch made, gone.
void tearDownMatch() {
    Game& s = game();
    for (auto& c : s.circles) freetarget(*c);
    s.circles.clear();
    for (int i = 1; i <= 2; ++i)
        for (int e : {player(i).pivot, player(i).shadow, player(i).selring}) trelm::FreeEntity(e);
    s.playerRecords.clear();
    s.players = {};
    releaselevel();
}

// The aim turns to `goal` as a computer player turns it, a twentieth of the way a frame.
void turnAim(tplayerball& p, float goal) {
    for (int guard = 0; guard < 2000; ++guard) {
        const float difference = yawdifference(goal, trelm::EntityYaw(p.aim, 1));
        if (std::fabs(difference) <= kAimSettled) return;
        const float step = aimturnstep(difference);
        trelm::TurnEntity(p.aim, 0, step, 0);
        trelm::TurnEntity(p.mesh, 0, step, 0);
    }
}

// A marble's centre stands at (x, z); its stored position is that plus its radius.
void place(tcircle& c, float x, float z) {
    c.x = x + c.radius;
    c.z = z + c.radius;
    c.vx = c.vz = 0;
    for (int m : {c.mesh, c.meshmid, c.meshlow}) {
        trelm::PositionEntity(m, x, 22, z);
        trelm::ResetEntity(m);
    }
}

void placePlayer(tplayerball& p, float x, float z) {
    trelm::PositionEntity(p.pivot, x, 22, z);
    trelm::ResetEntity(p.pivot);
}

// The shot played for real, frame by frame as the match plays it, to its end.
void playShot(tplayerball& p, float yaw, float frame) {
    Game& s = game();
    shotvelocity(p, yaw, frame, p.vx, p.vz);
    p.state = TurnRolling;
    s.shotpower = shotPowerAt(frame);
    s.terminoujogada = 0;
    for (int guard = 0; guard < 5000 && p.state == TurnRolling; ++guard) {
        for (int i = 1; i <= s.maxplayers; ++i) doplayer(player(i), 1);
        updatecirclephysics();
        // A won marble's break-up keeps the turn open while it runs, on the game's clock.
        eps_update(1.0f / 45);
        update_mesh_explode();
        trelm::UpdateWorld(1);
    }
    ASSERT_EQ(p.state, 3) << "the shot never ended";
}

int inPlay() {
    int n = 0;
    for (const auto& c : game().circles) n += c->inplay;
    return n;
}

struct Field {
    std::vector<float> numbers;
    bool operator==(const Field&) const = default;
};

// Every position, speed, score and flag a shot can change.
Field fieldNow() {
    Field f;
    const Game& s = game();
    for (int i = 1; i <= 2; ++i) {
        const tplayerball& p = player(i);
        for (float v : {trelm::EntityX(p.pivot), trelm::EntityZ(p.pivot), p.vx, p.vz}) f.numbers.push_back(v);
        for (int v : {p.state, p.score, p.hit, p.nextring, p.papao}) f.numbers.push_back(static_cast<float>(v));
    }
    for (const auto& c : s.circles) {
        for (float v : {c->x, c->z, c->vx, c->vz, trelm::EntityX(c->mesh), trelm::EntityZ(c->mesh)}) f.numbers.push_back(v);
        for (int v : {c->inplay, c->hit}) f.numbers.push_back(static_cast<float>(v));
    }
    for (int v : {s.tecos, s.terminoujogada, s.nomoreballs, s.removeubolas, s.curplayer, s.choicefails})
        f.numbers.push_back(static_cast<float>(v));
    return f;
}

TEST(ShotTrial, TellsWhatTheShotWillDoAndLeavesEverythingAsItWas) {
    const bool ran = test::inGameData([] {
        setUpMatch(3, 3);
        Game& s = game();
        tplayerball& p = player(1);
        placePlayer(p, 0, -500);
        placePlayer(player(2), 500, -600);
        place(*s.circles[0], 0, -200);  // straight ahead, between the player and the ring
        place(*s.circles[1], 60, -160);
        place(*s.circles[2], -400, 400);
        const float yaw = trelm::VectorYaw(0, 0, 1);
        for (const float frame : {20.0f, 45.0f, 90.0f}) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const Field before = fieldNow();
            trelm::SeedRnd(77);
            const ShotTrial trial = trialshot(p, yaw, frame, s.circles[0].get());
            const float drawnAfterTrial = trelm::Rnd(0, 1000);
            EXPECT_TRUE(fieldNow() == before) << "the trial left the field changed";
            trelm::SeedRnd(77);
            EXPECT_EQ(trelm::Rnd(0, 1000), drawnAfterTrial) << "the trial drew random numbers";
            EXPECT_GT(trial.frames, 10);

            const int was = inPlay();
            playShot(p, yaw, frame);
            EXPECT_EQ(was - inPlay(), trial.won);
            // A trial does not wait for a won marble's break-up, in which the
            // marbles roll on a little at their slowest.
            const float drift = trial.won ? 3.0f : 0.01f;
            EXPECT_NEAR(trelm::EntityX(p.pivot), trial.shooterX, drift);
            EXPECT_NEAR(trelm::EntityZ(p.pivot), trial.shooterZ, drift);
            EXPECT_EQ(s.circles[0]->inplay == 0, trial.watchedLeft);
            if (!trial.watchedLeft) {
                EXPECT_NEAR(s.circles[0]->x - 20, trial.watchedX, drift);
                EXPECT_NEAR(s.circles[0]->z - 20, trial.watchedZ, drift);
            }
            // The next try starts from the same field.
            for (auto& c : s.circles) {
                c->inplay = 1;
                trelm::EntityType(c->mesh, kTypeTarget);
            }
            place(*s.circles[0], 0, -200);
            place(*s.circles[1], 60, -160);
            place(*s.circles[2], -400, 400);
            placePlayer(p, 0, -500);
            placePlayer(player(2), 500, -600);
            p.state = TurnAiming;
            p.score = 0;
            s.curplayer = 1;
            s.removeubolas = 0;
        }
        tearDownMatch();
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// The stall the ring variant's usual choice cannot break: the last marble by
// the wall, off the line from the player to the ring. The search finds a shot
// that wins it or brings it nearer, and the real shot does what was found.
TEST(ShotTrial, TheRingSearchMovesAMarbleByTheWallTowardsTheRing) {
    const bool ran = test::inGameData([] {
        struct Case {
            float marbleX, marbleZ, playerX, playerZ;
        };
        for (const Case& c : {Case{-900, 420, -500, -300}, Case{700, -700, 100, -200}, Case{0, 950, 300, 500}}) {
            SCOPED_TRACE("marble at " + std::to_string(c.marbleX) + ", " + std::to_string(c.marbleZ));
            setUpMatch(3, 1);
            Game& s = game();
            tplayerball& p = player(1);
            placePlayer(p, c.playerX, c.playerZ);
            placePlayer(player(2), 0, -800);
            tcircle& marble = *s.circles[0];
            place(marble, c.marbleX, c.marbleZ);
            const float before = targetstoring();

            beginringsearch(p);
            ASSERT_TRUE(ringsearching(p));
            bool found = false;
            float aimX = 0, aimZ = 0;
            int frame = 0, frames = 0;
            while (!continueringsearch(p, 8, found, aimX, aimZ, frame)) ++frames;
            EXPECT_FALSE(ringsearching(p));
            EXPECT_LT(frames, 200) << "the search should not keep a player thinking for long";
            ASSERT_TRUE(found);
            turnAim(p, trelm::VectorYaw(aimX - trelm::EntityX(p.pivot), 0, aimZ - trelm::EntityZ(p.pivot)));
            playShot(p, trelm::EntityYaw(p.aim, 1), static_cast<float>(frame));
            if (marble.inplay) {
                EXPECT_LT(targetstoring(), before - 50) << "the marble stayed where it was";
            }
            tearDownMatch();
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(ShotTrial, APlayerShortOfItsRingGetsThePowerThatReachesIt) {
    const bool ran = test::inGameData([] {
        setUpMatch(2, 0);
        tplayerball& p = player(1);
        const tvector& ring = currentScene().circles[1];
        for (const float distance : {300.0f, 600.0f, 900.0f}) {
            SCOPED_TRACE("from " + std::to_string(distance));
            placePlayer(p, ring.x + distance * 0.6f, ring.z - distance * 0.8f);
            p.state = TurnAiming;
            const float goal = trelm::VectorYaw(ring.x - trelm::EntityX(p.pivot), 0, ring.z - trelm::EntityZ(p.pivot));
            int frame = -1;
            ASSERT_TRUE(planringpower(p, goal, 1, frame));
            turnAim(p, goal);
            playShot(p, trelm::EntityYaw(p.aim, 1), static_cast<float>(frame));
            EXPECT_LT(finddistance(trelm::EntityX(p.pivot), trelm::EntityZ(p.pivot), ring.x, ring.z), 160);
        }
        tearDownMatch();
    });
    if (!ran) GTEST_SKIP() << "no display";
}

}  // namespace
}  // namespace kamiro
