// A turn's edge cases, played on a field of the test's making: the snap of a
// slow target marble, the ring of variant 3 at its border, scoring a touch
// once per turn and only for the shooter, and who plays next.
#include "effects_test_support.hpp"
#include "rules.hpp"
#include "scene_setup.hpp"

namespace kamiro {
namespace {

using test::inEffectsScene;

// Two players far from the middle, player 1 to play, the ring at (0, 150).
void setUpField(int variant) {
    // Builds a field without a settings file. Scenes are counted from 1, so two entries give scene
    // 1, and the scene's friction is also copied into game().friction.
    Game& s = game();
    s.gamemode = variant;
    s.scenes.resize(2);
    s.curstage = 1;
    tscene& scene = s.scenes[1];
    scene.friction = 0.985f;
    scene.circlepos = {0, 0, 150};
    scene.startpos = {0, 0, -750};
    s.friction = scene.friction;
    test::addPlayers(2);
    for (int i = 1; i <= 2; ++i) {
        tplayerball& p = *s.players[static_cast<std::size_t>(i)];
        p.state = TurnIdle;
        // Player 1 stands at x -600 and player 2 at x 600, both at z -600. That keeps them well
        // away from the ring and from targets placed near the middle.
        trelm::PositionEntity(p.pivot, i == 1 ? -600.0f : 600.0f, 22, -600);
    }
    s.arrowspr = trelm::CreatePivot();
    trelm::ResetEntity(s.players[1]->pivot);
    trelm::ResetEntity(s.players[2]->pivot);
}

tplayerball& player(int i) { return *game().players[static_cast<std::size_t>(i)]; }

// The target's stored x and z are its mesh position plus its radius of 20, the offset the ring
// test below subtracts. All three detail meshes start at the same spot.
tcircle& addTarget(float x, float z, float vx = 0, float vz = 0) {
    auto c = std::make_unique<tcircle>();
    c->x = x;
    c->y = 42;
    c->z = z;
    c->vx = vx;
    c->vz = vz;
    c->radius = 20;
    c->mass = 50;
    c->inplay = 1;
    c->lod = 3;
    c->mesh = trelm::CreateSphere(8);
    c->meshmid = trelm::CreateSphere(6);
    c->meshlow = trelm::CreateSphere(4);
    c->shadow = trelm::CreatePivot();
    trelm::EntityType(c->mesh, kTypeTarget);
    trelm::EntityRadius(c->mesh, 20);
    for (int m : {c->mesh, c->meshmid, c->meshlow}) trelm::PositionEntity(m, x - 20, 22, z - 20);
    game().circles.push_back(std::move(c));
    return *game().circles.back();
}

// Friction is 0.985 per step. A component whose size is under 0.2 before the step is set to zero:
// 0.19 stops, while 0.2 becomes 0.197 and keeps going even though it is now below 0.2.
TEST(Turn, ATargetMarbleComponentBelowPointTwoStopsInTheSameFrame) {
    const bool ran = inEffectsScene([] {
        setUpField(1);
        struct Case {
            float v;
            bool stops;
        };
        const Case cases[] = {{0.19f, true}, {-0.19f, true}, {0.2f, false}, {-0.2f, false}, {0.5f, false}};
        for (const Case& c : cases) {
            game().circles.clear();
            tcircle& t = addTarget(0, -200, c.v, 3);
            updatecirclephysics();
            EXPECT_EQ(t.vx == 0, c.stops) << c.v;
            // vz starts at 3, well above the limit, so it shows plain friction: 3 times 0.985 is
            // 2.955.
            EXPECT_FLOAT_EQ(t.vz, 3 * 0.985f) << "the other component only slows";
            if (!c.stops) {
                EXPECT_FLOAT_EQ(t.vx, c.v * 0.985f);
            }
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(Turn, Variant3WinsAMarbleAtRestExactly200FromTheRingNot200Point5) {
    const bool ran = inEffectsScene([] {
        setUpField(3);
        // The stored position less the radius is what is measured.
        tcircle& border = addTarget(20 + 200, 20 + 150);
        tcircle& outside = addTarget(20 - 200.5f, 20 + 150);
        updatecirclephysics();
        EXPECT_EQ(border.inplay, 0);
        EXPECT_EQ(outside.inplay, 1);
        // The win scores for player 1 only and raises removeubolas.
        EXPECT_EQ(player(1).score, 1);
        EXPECT_EQ(player(2).score, 0);
        EXPECT_EQ(game().removeubolas, 1);
        EXPECT_EQ(game().terminoujogada, 0) << "the break-up keeps the turn open";
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(Turn, ATouchedTargetScoresOnceAndOnlyForTheShooter) {
    const bool ran = inEffectsScene([] {
        struct Case {
            int variant, papao;
            int points;
        };
        // Each case is variant, papao flag and expected points. A touch scores in variant 1, in
        // variant 2 only once papao is set, and never in variant 3; tecos counts it every time.
        for (const Case& c : {Case{1, 0, 1}, Case{2, 0, 0}, Case{2, 1, 1}, Case{3, 0, 0}}) {
            // Each case gets a fresh Game and camera, so one case's score, tecos and marbles do
            // not carry into the next.
            game() = Game{};
            game().camera = trelm::CreateCamera();
            setUpField(c.variant);
            player(1).papao = c.papao;
            player(1).state = TurnRolling;
            // Player 2's marble against one target, the shooter's against another, for three frames.
            trelm::PositionEntity(player(1).pivot, -220, 22, -20);
            trelm::PositionEntity(player(2).pivot, 180, 22, -20);
            // A target's mesh sits at its stored x less 20, so each player's centre is 38 from its
            // target along x and level with it along z.
            tcircle& shooters = addTarget(-200 + 38, 0);
            tcircle& waiting = addTarget(200 + 38, 0);
            // The marbles keep moving, so the turn is not over and no touched marble leaves yet.
            for (int frame = 0; frame < 3; ++frame) {
                // Everything is put back each frame, so the marbles stay touching for all three
                // frames. Only the once-per-turn rule keeps the count at one.
                trelm::PositionEntity(player(1).pivot, -220, 22, -20);
                trelm::PositionEntity(player(2).pivot, 180, 22, -20);
                player(1).vx = player(2).vx = 1;
                shooters.x = -200 + 38;
                shooters.z = 0;
                waiting.x = 200 + 38;
                waiting.z = 0;
                updatecirclephysics();
            }
            const std::string what = "variant " + std::to_string(c.variant) + " papao " + std::to_string(c.papao);
            EXPECT_EQ(player(1).score, c.points) << what;
            EXPECT_EQ(game().tecos, 1) << what << ": a touch counts once";
            EXPECT_EQ(shooters.hit, 1) << what;
            EXPECT_EQ(player(2).score, 0) << what << ": a waiting player's touch scores nothing";
            EXPECT_EQ(waiting.hit, 0) << what;
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(Turn, TheShooterScoresAnotherPlayersMarbleOnceAndNeverItsOwn) {
    const bool ran = inEffectsScene([] {
        setUpField(1);
        tplayerball& shooter = player(1);
        tplayerball& other = player(2);
        shooter.state = TurnRolling;
        shooter.ai = 0;
        // The other marble stands 45 ahead along z and the shooter moves 4 a frame towards it, so
        // they meet within the four frames stepped below.
        trelm::PositionEntity(shooter.pivot, 0, 22, 0);
        trelm::PositionEntity(other.pivot, 0, 22, 45);
        trelm::ResetEntity(shooter.pivot);
        trelm::ResetEntity(other.pivot);
        shooter.vz = 4;
        game().terminoujogada = 0;
        for (int frame = 0; frame < 4; ++frame) {
            doplayer(shooter, 1);
            trelm::UpdateWorld(1);
        }
        EXPECT_EQ(shooter.score, 1);
        EXPECT_EQ(game().tecos, 1);
        EXPECT_EQ(other.hit, 1);
        EXPECT_EQ(other.score, 0);
        EXPECT_EQ(shooter.hit, 0) << "the shooter's own marble is never counted";
        EXPECT_GT(other.vz, 0) << "the struck marble takes the shooter's speed";
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// With every marble at rest, the shooter's turn ends (state 3) and is logged as P1 with its two
// touches and score 4, then tecos is cleared. In variant 3 a win gives the turn back to player 1;
// every other case passes it to player 2.
TEST(Turn, Variant3KeepsTheTurnAfterAWinAndOtherwisePassesIt) {
    const bool ran = inEffectsScene([] {
        struct Case {
            int variant, won, next;
        };
        for (const Case& c : {Case{3, 1, 1}, Case{3, 0, 2}, Case{1, 1, 2}, Case{2, 0, 2}}) {
            game() = Game{};
            game().camera = trelm::CreateCamera();
            setUpField(c.variant);
            tplayerball& shooter = player(1);
            shooter.state = TurnRolling;
            shooter.score = 4;
            game().tecos = 2;
            game().removeubolas = c.won;
            game().terminoujogada = 1;  // everything at rest
            doplayer(shooter, 1);
            const std::string what = "variant " + std::to_string(c.variant) + " won " + std::to_string(c.won);
            EXPECT_EQ(shooter.state, 3) << what;
            EXPECT_EQ(game().curplayer, c.next) << what;
            ASSERT_EQ(game().turnlog.size(), 1u) << what;
            EXPECT_EQ(game().turnlog[0].player, "P1");
            EXPECT_EQ(game().turnlog[0].hits, 2);
            EXPECT_EQ(game().turnlog[0].score, 4);
            EXPECT_EQ(game().tecos, 0);
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(Turn, RingsGoOneTwoThreeTwoOneAndTheLastMakesAPapao) {
    const bool ran = inEffectsScene([] {
        setUpField(2);
        tscene& scene = game().scenes[1];
        // Index 0 is unused; rings 1 to 3 are the three placed entries.
        scene.circles = {tvector{}, tvector{-400, 0, 250}, tvector{400, 0, 250}, tvector{0, 0, -320}};
        tplayerball& p = player(1);
        const int order[] = {1, 2, 3, 2, 1};
        for (int step = 0; step < 5; ++step) {
            const tvector& ring = scene.circles[static_cast<std::size_t>(order[step])];
            // Just outside the ring first: 160 away does not count.
            trelm::PositionEntity(p.pivot, ring.x + 160, 22, ring.z);
            ringcheck(p);
            EXPECT_EQ(p.nextring, step + 1);
            // One step nearer, at 159, the ring counts: nextring advances and a point is added, so
            // a ring needs a distance under 160.
            trelm::PositionEntity(p.pivot, ring.x + 159, 22, ring.z);
            ringcheck(p);
            EXPECT_EQ(p.nextring, step + 2);
            EXPECT_EQ(p.score, step + 1);
            // papao is set only by the fifth ring, the return to ring 1.
            EXPECT_EQ(p.papao, step == 4 ? 1 : 0) << "after ring " << step + 1;
        }
        // A further check, standing where ring 1 just counted, adds neither a ring nor a point.
        ringcheck(p);
        EXPECT_EQ(p.nextring, 6) << "a papao has no ring left";
        EXPECT_EQ(p.score, 5);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

}  // namespace
}  // namespace kamiro
