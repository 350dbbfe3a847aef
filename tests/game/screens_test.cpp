// The menu screens driven by synthetic clicks, frame by frame: the way from
// the title to a match, and an option saved in the settings.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "display/bitmap_font.hpp"
#include "effects_test_support.hpp"
#include "game_test_support.hpp"
#include "synthetic_input.hpp"
#include "menus/gui.hpp"
#include "menus/menu_loop.hpp"
#include "profile.hpp"
#include "scene_setup.hpp"
#include "screens/menu_screen.hpp"
#include "screens/screens.hpp"
#include "settings.hpp"

namespace kamiro {
namespace {

// What the test does on a screen: click the text with this message (or the
// literal text), and the screens seen so far.
struct Walk {
    // Each pair is a screen name and the exact text to click on it, taken in order; `next` indexes
    // the pair still to be done.
    std::vector<std::pair<std::string, std::string>> steps;  // screen, text to click
    std::size_t next = 0;
    std::vector<std::string> seen;
    int frames = 0;
};

// A global, because the menu frame hook is a plain function with no arguments; each test points it
// at its own walk before gametitle runs.
Walk* walk = nullptr;

// The 0.03 and 0.02 move the click off the text's corner and onto its first letter. For example,
// with resx 640 a text at menu x 0.5 is clicked at pixel (0.5 + 0.03) × 320 = 169.
void click(float menuX, float menuY) {
    const Gui& g = gui();
    // Menu units to pixels: x and y both scale with the width.
    test::clickAt(static_cast<int>((menuX + 0.03f) * static_cast<float>(g.resx) / 2),
                  static_cast<int>((menuY + 0.02f) * static_cast<float>(g.resx) / 2));
}

// Each frame: on the expected screen, click the expected item, every fourth frame
// (so the pointer has moved there and the click is seen once).
void step() {
    Walk& w = *walk;
    ++w.frames;
    const std::string screen = currentscreen();
    // A screen is recorded only when it differs from the last one seen, so `seen` lists changes of
    // screen, not frames.
    if (w.seen.empty() || w.seen.back() != screen) w.seen.push_back(screen);
    // After 2000 frames the walk stops clicking, so a wrong screen ends in a failed count of steps
    // rather than in stray clicks.
    if (w.next >= w.steps.size() || w.frames % 4 != 0 || w.frames > 2000) return;
    const auto& [where, what] = w.steps[w.next];
    if (screen != where) return;
    // The first text equal to the expected one is clicked. When none matches, the step is tried
    // again four frames later.
    for (const ttext& t : gui().texts)
        if (t.text == what) {
            click(t.x, t.y);
            ++w.next;
            return;
        }
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The menus over a copy of the data folder (they save their settings in it).
bool inGameMenus(const std::filesystem::path& copy, const std::function<void()>& body) {
    // Any copy left by an earlier run is removed before the data folder is copied afresh, so every
    // test starts from the shipped settings.
    std::filesystem::remove_all(copy);
    std::filesystem::copy(trelm::test::gameDataDir(), copy, std::filesystem::copy_options::recursive);
    return test::inEffectsScene([&] {
        Game& g = game();
        // The working folder and the ini path point at the copy before loadconfig runs, so
        // settings are read from the copy and saved back into it. The frame hook is set just
        // around the body.
        trelm::ChangeDir(copy.string());
        g.inipath = g.appdir = trelm::CurrentDir();
        loadGameLibraries();
        loadconfig();
        loadscenes();
        getlanguage();
        loadballtextures();
        g.frametimer = trelm::CreateTimer(200);
        trelm::CameraRange(g.camera, 0.1f, 5000);
        setmenuframehook(step);
        body();
        setmenuframehook(nullptr);
    });
}

// The process id in the folder name keeps runs going side by side from sharing one copy.
std::filesystem::path scratch(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("kamiro-menus-") + name + "-" + std::to_string(::getpid()));
}

TEST(Screens, FromTheTitleThroughPlayersAndLevelToAMatch) {
    const std::filesystem::path folder = scratch("play");
    Walk w;
    const bool ran = inGameMenus(folder, [&] {
        Game& g = game();
        w.steps = {{"title", pmsgtext(2)},    {"gametype", pmsgtext(41)}, {"players", pmsgtext(48)},
                   {"level", pmsgtext(61 + 0)}, {"level", pmsgtext(38)},  {"level", pmsgtext(48)}};
        walk = &w;
        // The scene starts at 1 and the variant at VariantKnock, so the clicks on the scene name
        // and on the rules are checked by the values that follow them.
        g.curstage = 1;
        g.gamemode = VariantKnock;
        gametitle();
        EXPECT_EQ(g.exitgame, 0);
        EXPECT_EQ(g.gametype, 0);
        EXPECT_EQ(g.curstage, 2) << "a click on the scene's name takes the next";
        EXPECT_EQ(g.gamemode, 2) << "a click on the rules takes the next variant";
    });
    if (!ran) GTEST_SKIP() << "no display";
    EXPECT_EQ(w.next, w.steps.size()) << "stopped on " << w.seen.back();
    EXPECT_EQ(w.seen, (std::vector<std::string>{"title", "gametype", "players", "level"}));
    std::filesystem::remove_all(folder);
}

TEST(Screens, SoundVolumeIsSavedAndExitEndsTheProgram) {
    const std::filesystem::path folder = scratch("sound");
    Walk w;
    const bool ran = inGameMenus(folder, [&] {
        Game& g = game();
        // `before` is used only in the failure message. The saved value is the volume times ten,
        // cut to a whole number: a volume of 8 lowered to 7 must appear as "MusicVol=70".
        const std::string before = "MusicVol=" + std::to_string(static_cast<int>(g.config.musicvol * 10));
        w.steps = {{"title", pmsgtext(3)}, {"options", pmsgtext(7)}, {"sound", "<"}, {"sound", pmsgtext(10)},
                   {"options", pmsgtext(10)}, {"title", pmsgtext(4)}};
        walk = &w;
        const float music = g.config.musicvol;
        gametitle();
        EXPECT_EQ(g.exitgame, 1);
        EXPECT_FLOAT_EQ(g.config.musicvol, music - 1);
        // The option is read back from the ini file in the copied folder, which shows that the
        // menus wrote it there.
        const std::string saved = readText(folder / "mirk.ini");
        EXPECT_NE(saved.find("MusicVol=" + std::to_string(static_cast<int>((music - 1) * 10))), std::string::npos) << before;
    });
    if (!ran) GTEST_SKIP() << "no display";
    EXPECT_EQ(w.next, w.steps.size()) << "stopped on " << w.seen.back();
    std::filesystem::remove_all(folder);
}

TEST(Screens, BackStepsReturnToThePreviousScreen) {
    const std::filesystem::path folder = scratch("back");
    Walk w;
    const bool ran = inGameMenus(folder, [&] {
        w.steps = {{"title", pmsgtext(2)},     {"gametype", pmsgtext(41)}, {"players", pmsgtext(10)},
                   {"gametype", pmsgtext(10)}, {"title", pmsgtext(4)}};
        walk = &w;
        gametitle();
        EXPECT_EQ(game().exitgame, 1);
    });
    if (!ran) GTEST_SKIP() << "no display";
    EXPECT_EQ(w.next, w.steps.size()) << "stopped on " << w.seen.back();
    EXPECT_EQ(w.seen, (std::vector<std::string>{"title", "gametype", "players", "gametype", "title"}));
    std::filesystem::remove_all(folder);
}

TEST(Screens, AnotherLanguageRelabelsTheMenusAtOnce) {
    const std::filesystem::path folder = scratch("language");
    Walk w;
    const bool ran = inGameMenus(folder, [&] {
        Game& g = game();
        // A language of -1 followed by getlanguage sets the starting labels; the assertion then
        // makes sure they differ from the Lang1 texts, or the check of relabelling would prove
        // nothing.
        g.config.language = -1;
        getlanguage();
        const std::string lang = folder.string() + "/lang.ini";
        auto portuguese = [&](int n) { return readfromini(lang, "Lang1", std::to_string(n)); };
        ASSERT_NE(portuguese(10), pmsgtext(10)) << "the test starts in another language";
        // Automatic, then the first language; back and out in it.
        w.steps = {{"title", pmsgtext(3)},     {"options", pmsgtext(9)},   {"game", pmsgtext(146)},
                   {"game", portuguese(10)}, {"options", portuguese(10)}, {"title", portuguese(4)}};
        // The last three steps are written in the Lang1 texts, so the walk can only go on if the
        // labels change as soon as the language is chosen.
        walk = &w;
        gametitle();
        EXPECT_EQ(g.config.language, 1);
        EXPECT_EQ(pmsgtext(2), portuguese(2));
        // The chosen language is also read back from the ini file in the copied folder.
        EXPECT_NE(readText(folder / "mirk.ini").find("Language=1"), std::string::npos);
    });
    if (!ran) GTEST_SKIP() << "no display";
    EXPECT_EQ(w.next, w.steps.size()) << "stopped on " << w.seen.back();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kamiro
