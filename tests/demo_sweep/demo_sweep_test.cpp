// Matches of computer players on every rule variant and scene, several seeds
// each, played to the result table and checked against the rules, and each
// compared byte for byte with the match as it was last meant to be played
// (tests/data/demo_golden). A deliberate change of play rewrites those files
// with KAMIRO_WRITE_GOLDEN=1, in the commit that changes play, saying why.
#include <cstdlib>
#include <fstream>

#include "demo/demo_support.hpp"
#include "test_paths.hpp"

namespace kamiro::test {
namespace {

struct SweepCase {
    int variant, scene, seed;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << "variant " << c.variant << ", scene " << c.scene << ", seed " << c.seed;
}

class DemoSweep : public testing::TestWithParam<SweepCase> {};

// Fifteen minutes of frames at 45 a second.
constexpr int kFifteenMinutes = 15 * 60 * 45;

TEST_P(DemoSweep, PlaysToTheResultTable) {
    const SweepCase& c = GetParam();
    // Few target marbles keep a match short (variant 3 always plays with 12),
    // and one frame in 15 drawn: the rules step every frame all the same. A
    // match not over in fifteen minutes of game time is one that does not end
    // for a player.
    const int marbles = c.variant == 3 ? 12 : 4;
    const int players = 2 + c.seed % 3;
    DemoFolder folder(DemoFolder::Settings{{"RandomBalls", "4"}});
    const DemoRun run = runDemo(folder, "--seed " + std::to_string(c.seed) + " --variant " + std::to_string(c.variant) +
                                            " --scene " + std::to_string(c.scene) + " --players " + std::to_string(players) +
                                            " --max-frames " + std::to_string(kFifteenMinutes) + " --draw-every 15");
    expectWholeMatch(run, {c.variant, c.scene, c.seed, players, marbles});
    const std::filesystem::path golden = std::filesystem::path(trelm::test::dataDir()) / "demo_golden" /
                                         ("variant" + std::to_string(c.variant) + "_scene" + std::to_string(c.scene) +
                                          "_seed" + std::to_string(c.seed) + ".json");
    if (std::getenv("KAMIRO_WRITE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << run.out;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
    // The whole report: every turn, its shooter, hits and scores, frame counts.
    EXPECT_EQ(run.out, readText(golden)) << "the match played differently from " << golden;
}

std::vector<SweepCase> sweep() {
    std::vector<SweepCase> cases;
    for (int variant = 1; variant <= 3; ++variant)
        for (int scene = 1; scene <= 4; ++scene)
            for (int seed : {scene * 10 + variant, scene * 10 + variant + 4}) cases.push_back({variant, scene, seed});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Variants, DemoSweep, testing::ValuesIn(sweep()), [](const auto& info) {
    return "variant" + std::to_string(info.param.variant) + "_scene" + std::to_string(info.param.scene) + "_seed" +
           std::to_string(info.param.seed);
});

}  // namespace
}  // namespace kamiro::test
