// The demo as a person or a script runs it: its options, its screenshots, and
// one seed giving one match.
#include "demo/demo_support.hpp"

namespace kamiro::test {
namespace {

TEST(Demo, OneSeedPlaysOneMatch) {
    DemoFolder folder(DemoFolder::Settings{{"RandomBalls", "3"}});
    const DemoRun first = runDemo(folder, "--seed 11 --players 3");
    expectWholeMatch(first, {1, 1, 11, 3, 3});
    const DemoRun second = runDemo(folder, "--seed 11 --players 3");
    EXPECT_EQ(first.out, second.out);
    // Neither the window's size nor how many frames are drawn is part of the rules.
    DemoFolder larger(DemoFolder::Settings{{"RandomBalls", "3"}, {"Width", "400"}, {"Height", "300"}});
    EXPECT_EQ(runDemo(larger, "--seed 11 --players 3").out, first.out);
    EXPECT_EQ(runDemo(folder, "--seed 11 --players 3 --draw-every 7").out, first.out);
    // Another seed, another match.
    EXPECT_NE(runDemo(folder, "--seed 12 --players 3").report["turns"], first.report["turns"]);
}

TEST(Demo, ShotsEvery45thFrameAndAFrameLimit) {
    DemoFolder folder;
    // A folder name with a space is one argument, as the shell gave it.
    const std::filesystem::path shots = folder.root() / "my shots";
    std::filesystem::create_directories(shots);
    const DemoRun run = runDemo(folder, "--seed 2 --max-frames 100 --shots '" + shots.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(run.report.is_object()) << run.out;
    EXPECT_EQ(run.report["frames"], 100);
    EXPECT_EQ(run.report["marbles_left"], 15) << "a hundred frames are still the order contest";
    EXPECT_EQ(run.report["final"].size(), 4u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shots)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame45.bmp", "frame90.bmp"}));
    const std::string bmp = readText(shots / "frame45.bmp");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    auto field = [&](std::size_t at) {
        return static_cast<int>(static_cast<unsigned char>(bmp[at]) | static_cast<unsigned char>(bmp[at + 1]) << 8);
    };
    EXPECT_EQ(field(18), 160);
    EXPECT_EQ(field(22), 120);
}

// The player's settings are the player's: a demo, and the variant a command
// line chose, leave the file as it was, byte for byte.
TEST(Demo, LeavesThePlayersSettingsAsTheyWere) {
    DemoFolder folder(DemoFolder::Settings{{"RandomBalls", "3"}, {"gameMode", "1"}});
    const std::string before = readText(folder.data() / "mirk.ini");
    const DemoRun run = runDemo(folder, "--seed 3 --variant 3 --max-frames 200");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.report["variant"], 3);
    EXPECT_EQ(readText(folder.data() / "mirk.ini"), before);
}

// Without the order contest the camera glides to the first player and the
// drawn order shows as soon as it has arrived, not after ten seconds of a
// still field. The trace tells what every 50th frame showed.
TEST(Demo, TheDrawnOrderFollowsTheCamerasGlide) {
    DemoFolder folder(DemoFolder::Settings{{"GameStart", "0"}, {"RandomBalls", "3"}});
    const DemoRun run = runDemo(folder, "--seed 4 --trace --max-frames 400");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream trace(run.err);
    int orderAt = -1;
    for (std::string line; std::getline(trace, line) && orderAt < 0;)
        if (line.find(" order ") != std::string::npos) orderAt = std::stoi(line.substr(1));
    ASSERT_GE(orderAt, 0) << "no order table in 400 frames:\n" << run.err;
    EXPECT_LE(orderAt, 200) << "the camera glided for " << orderAt << " frames";
}

TEST(Demo, BadOptionsAreRefusedWithAReason) {
    DemoFolder folder;
    struct Case {
        std::string args, message;
    };
    for (const Case& c : {Case{"--players 1", "--players takes a whole number from 2 to 4, not 1"},
                          Case{"--players 5", "--players takes a whole number from 2 to 4, not 5"},
                          Case{"--variant 0", "--variant takes a whole number from 1 to 3, not 0"},
                          Case{"--variant two", "--variant takes a whole number from 1 to 3, not two"},
                          Case{"--seed 12x", "--seed takes a whole number from 0 to 2147483647, not 12x"},
                          Case{"--max-frames 0", "--max-frames takes a whole number"},
                          Case{"--draw-every 0", "--draw-every takes a whole number from 1 to 1000, not 0"},
                          Case{"--scene", "--scene needs a value"},
                          Case{"--shots", "--shots needs a folder"},
                          Case{"--sed 3", "there is no option --sed"},
                          Case{"--seed 3 4", "unexpected word 4"}}) {
        const DemoRun run = runDemo(folder, c.args, 60);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        EXPECT_EQ(run.err.rfind("kamiro: " + c.message, 0), 0u) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find("\nusage: kamiro"), std::string::npos) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
    }
    const DemoRun help = runKamiro(folder, "--help", 60);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: kamiro", 0), 0u) << help.out;
    EXPECT_TRUE(help.err.empty()) << help.err;
    // Which scenes exist the game knows once it read its settings.
    const DemoRun run = runDemo(folder, "--scene 5", 60);
    EXPECT_NE(run.err.find("There is no scene 5: the game has 4"), std::string::npos) << run.err;
    EXPECT_FALSE(run.report.is_object());
    const DemoRun missing = runKamiro(folder, "--data /nonexistent/kamiro --demo", 60);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no data folder /nonexistent/kamiro"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace kamiro::test
