// A match's frame as the player sees it, on a real scene of the data folder:
// the power bar's fill over its plate, the marks on the ground drawn whole
// (not in stripes with the floor), the target marbles on their shadows, and
// the papão's burst living through the frames drawn while it plays.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/camera_effects.hpp"
#include "effects/particle_presets.hpp"
#include "effects_test_support.hpp"
#include "match_frame.hpp"
#include "rules.hpp"
#include "scene_setup.hpp"

namespace kamiro {
namespace {

using trelm::test::pixelAt;

constexpr int kWidth = 320, kHeight = 240;

int red(std::uint32_t c) { return static_cast<int>((c >> 16) & 255); }
int green(std::uint32_t c) { return static_cast<int>((c >> 8) & 255); }
int blue(std::uint32_t c) { return static_cast<int>(c & 255); }

std::vector<std::uint32_t> frame() {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixels.push_back(pixelAt(x, y));
    return pixels;
}

tplayerball& player(int i) { return *game().players[static_cast<std::size_t>(i)]; }

// Scene 1 as a match has it after its set-up: the common meshes, two players
// with player 1 at the start line, the level (sky box, floor, marks), the
// target marbles on the field.
void setUpMatch(int variant) {
    Game& s = game();
    s.gamemode = variant;
    s.curstage = 1;
    s.frametimer = trelm::CreateTimer(45);
    trelm::CameraRange(s.camera, 0.1f, 5000);
    trelm::ScaleEntity(s.camera, 2, 2, 2);
    loadcommonmeshes();
    test::addPlayers(2);
    initlevel();
    if (variant == 2) createcircles();
    s.config.randomballs = 5;
    setupotherballs();
    randomizeballs();
    showtargets();
    tplayerball& p = player(1);
    p.state = TurnAiming;
    trelm::ShowEntity(p.mesh);
    trelm::ShowEntity(p.pivot);
    trelm::HideEntity(player(2).mesh);
}

void tearDownMatch() {
    Game& s = game();
    for (auto& c : s.circles) freetarget(*c);
    s.circles.clear();
    if (s.gamemode == VariantRings) releasecircles();
    releaselevel();
}

// The camera settles behind the current player, as the frames of its aim bring it.
void settleCamera() {
    for (int i = 0; i < 200 && !game().camstopped; ++i) smoothcam(player(1).aim, 10, 0, 5, -10);
}

TEST(MatchFrame, ThePowerBarsFillShowsOverItsPlateAndGrowsWithThePower) {
    const bool ran = test::inGameData([] {
        setUpMatch(1);
        Game& s = game();
        tplayerball& p = player(1);
        settleCamera();
        p.state = TurnPower;  // the power phase, a person at the controls
        std::vector<int> fills;
        for (const float at : {15.0f, 50.0f, 90.0f}) {
            trelm::SetAnimTime(s.powerbar, at);
            doplayer(p, 1);
            ASSERT_EQ(p.state, 1);
            trelm::RenderWorld();
            // The plate is a dark blue-black panel; inside its box the fill is what is brightly coloured.
            const std::vector<std::uint32_t> pixels = frame();
            int left = kWidth, top = kHeight, right = -1, bottom = -1;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const std::uint32_t c = pixels[static_cast<std::size_t>(y * kWidth + x)];
                    if (red(c) < 40 && green(c) < 40 && blue(c) < 60 && blue(c) > red(c)) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
                }
            ASSERT_GT(right - left, kWidth / 4) << "no plate on show at power " << at;
            int fill = 0;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x) {
                    const std::uint32_t c = pixels[static_cast<std::size_t>(y * kWidth + x)];
                    const int hi = std::max({red(c), green(c), blue(c)}), lo = std::min({red(c), green(c), blue(c)});
                    if (hi > 60 && hi - lo > 45) ++fill;
                }
            fills.push_back(fill);
        }
        EXPECT_GT(fills[0], 20) << "the fill is hidden under the plate";
        EXPECT_GT(fills[1], fills[0] + 20);
        EXPECT_GT(fills[2], fills[1] + 20);
        tearDownMatch();
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// Of the pixels a mark changes when drawn over everything, the share it
// changes drawn as the match draws it: all of them, not one stripe in two.
float shareShown(int mark) {
    auto without = [&] {
        trelm::HideEntity(mark);
        trelm::RenderWorld();
        const auto f = frame();
        trelm::ShowEntity(mark);
        return f;
    }();
    trelm::RenderWorld();
    const auto asDrawn = frame();
    trelm::EntityOrder(mark, -1);
    trelm::RenderWorld();
    const auto onTop = frame();
    trelm::EntityOrder(mark, 0);
    int changed = 0, changedAsDrawn = 0;
    for (std::size_t i = 0; i < onTop.size(); ++i)
        if (onTop[i] != without[i]) {
            ++changed;
            if (asDrawn[i] != without[i]) ++changedAsDrawn;
        }
    return changed > 50 ? static_cast<float>(changedAsDrawn) / static_cast<float>(changed) : 0;
}

TEST(MatchFrame, TheStartLineAndTheRingsLieWholeOnTheFloor) {
    const bool ran = test::inGameData([] {
        for (const int variant : {3, 2}) {
            SCOPED_TRACE("variant " + std::to_string(variant));
            setUpMatch(variant);
            Game& s = game();
            for (auto& c : s.circles) trelm::HideEntity(c->mesh);
            // The start line just before the player; the ring and the rings far ahead.
            settleCamera();
            trelm::HideEntity(player(1).mesh);
            EXPECT_GT(shareShown(s.marca_no_chao), 0.995f);
            if (variant == 3) {
                EXPECT_GT(shareShown(s.marca_no_chao2), 0.995f);
            } else {
                for (int i = 1; i <= 3; ++i) EXPECT_GT(shareShown(s.ecircles[static_cast<std::size_t>(i)]), 0.995f) << "ring " << i;
            }
            tearDownMatch();
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(MatchFrame, TargetMarblesStandOnTheirShadows) {
    const bool ran = test::inGameData([] {
        setUpMatch(1);
        Game& s = game();
        tcircle& c = *s.circles[0];
        for (auto& other : s.circles)
            if (other.get() != &c) {
                other->inplay = 0;
                for (int e : {other->mesh, other->meshmid, other->meshlow, other->shadow}) trelm::HideEntity(e);
            }
        // A marble in front of the player, where the camera looks.
        const tvector& start = currentScene().startpos;
        c.x = start.x + 60 + 20;
        c.z = start.z + 150 + 20;
        rendercircles();
        settleCamera();
        trelm::HideEntity(player(1).mesh);
        trelm::RenderWorld();
        const auto shown = frame();
        trelm::HideEntity(c.shadow);
        trelm::RenderWorld();
        const auto hidden = frame();
        int darker = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (green(shown[i]) + 8 < green(hidden[i])) ++darker;
        EXPECT_GT(darker, 100) << "no shadow under the marble";
        tearDownMatch();
    });
    if (!ran) GTEST_SKIP() << "no display";
}

// The frames drawn while a player becomes a papão step the particles on the
// game's clock: the burst shows, and its particles live out their time.
TEST(MatchFrame, ThePapaoBurstShowsInTheFramesThatFollowIt) {
    const bool ran = test::inGameData([] {
        setUpMatch(2);
        static int mostParticles = 0;
        mostParticles = 0;
        setAnimationFrame([] {
            worldFrame();
            int particles = 0;
            for (int e = 1; e < 1000; ++e)
                if (eps_findemitter(e)) particles += static_cast<int>(eps_particulesof(e).size());
            mostParticles = std::max(mostParticles, particles);
        });
        viroupapao(player(1), true);
        setAnimationFrame(nullptr);
        EXPECT_GT(mostParticles, 3) << "the burst never showed";
        tearDownMatch();
    });
    if (!ran) GTEST_SKIP() << "no display";
}

}  // namespace
}  // namespace kamiro
