// The game program driven from outside, as a person plays it: pointer moves,
// clicks and keys on its window, checked against what it reports on show and
// the settings file it writes. Every screen visited is also saved with F12.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "play_fixture.hpp"

namespace kamiro::test {
namespace {

TEST_F(Play, ALocalMatchFromTheTitleAndBackThenOptionsAndExit) {
    PlayedProgram game(display_.name(), folder_.data(), folder_.root() / "stderr.txt");
    ASSERT_TRUE(game.waitForScreen("title")) << readText(folder_.root() / "stderr.txt");
    EXPECT_EQ(game.last("graphics"), "graphics 800 600");
    shoot(game);
    clickOn(game, "title", text(kEnglish, 2));
    clickOn(game, "gametype", text(kEnglish, 41));

    // Players: slot 1 renamed and given the next marble; slot 4 from computer to off.
    ASSERT_TRUE(game.waitForScreen("players")) << game.tail();
    shoot(game);
    clickOn(game, "players", "Ana");
    ASSERT_TRUE(game.key("BackSpace BackSpace BackSpace"));
    ASSERT_TRUE(game.type("Zed"));
    ASSERT_TRUE(game.key("Return"));
    ASSERT_TRUE(game.waitForItem("Zed")) << game.tail(30);
    clickOn(game, "players", "arrow2.png");
    clickOn(game, "players", text(kEnglish, 25), 2);  // the third computer slot is slot 4
    ASSERT_TRUE(game.waitForItem(text(kEnglish, 145)));
    clickOn(game, "players", text(kEnglish, 48));

    // Level: the next scene and the next rule variant, then confirm.
    ASSERT_TRUE(game.waitForScreen("level")) << game.tail();
    shoot(game);
    clickOn(game, "level", text(kEnglish, 61));
    ASSERT_TRUE(game.waitForItem(text(kEnglish, 62)));
    clickOn(game, "level", text(kEnglish, 38));
    ASSERT_TRUE(game.waitForItem(text(kEnglish, 39)));
    clickOn(game, "level", text(kEnglish, 48));

    // The tutorial of variant 2 first; a click ends it.
    ASSERT_TRUE(game.waitForScreen("tutorial", 60000)) << game.tail();
    shoot(game);
    ASSERT_TRUE(game.click({"", 400, 300, ""}));
    ASSERT_TRUE(game.waitFor([&] { return !game.last("match").empty(); }, 60000));
    EXPECT_EQ(game.last("match"), "match variant 2 scene 2 players Zed:human:2,CPU1:computer:5,CPU2:computer:9");
    const std::string saved = settings();
    EXPECT_NE(saved.find("Name=Zed"), std::string::npos);
    EXPECT_NE(saved.find("BallTexture=2"), std::string::npos);
    EXPECT_NE(saved.find("P4Play=0"), std::string::npos);

    // The drawn order waits for a click; then Escape pauses, and Escape again ends the match.
    ASSERT_TRUE(game.waitForScreen("order", 60000)) << game.tail();
    shoot(game);
    ASSERT_TRUE(game.click({"", 400, 300, ""}));
    ASSERT_NO_FATAL_FAILURE(leaveTheMatch(game));

    // Options: the music one step down, saved.
    clickOn(game, "title", text(kEnglish, 3));
    ASSERT_TRUE(game.waitForScreen("options")) << game.tail();
    shoot(game);
    clickOn(game, "options", text(kEnglish, 7));
    ASSERT_TRUE(game.waitForScreen("sound")) << game.tail();
    clickOn(game, "sound", "<");
    ASSERT_TRUE(game.waitForItem("060%"));
    shoot(game);
    clickOn(game, "sound", text(kEnglish, 10));
    ASSERT_TRUE(game.waitForScreen("options")) << game.tail();
    EXPECT_NE(settings().find("MusicVol=60"), std::string::npos);

    // Options, game: the language from English through automatic to Portuguese, at once.
    clickOn(game, "options", text(kEnglish, 9));
    ASSERT_TRUE(game.waitForScreen("game")) << game.tail();
    shoot(game);
    clickOn(game, "game", text(kEnglish, 148));
    ASSERT_TRUE(game.waitForItem(text(kEnglish, 146)));
    clickOn(game, "game", text(kEnglish, 146));
    ASSERT_TRUE(game.waitForItem(text(kPortuguese, 10)))
        << "no Portuguese \"" << text(kPortuguese, 10) << "\"";
    EXPECT_NE(game.screen().find(text(kPortuguese, 147)), nullptr);
    shoot(game);
    EXPECT_NE(settings().find("Language=1"), std::string::npos);
    clickOn(game, "game", text(kPortuguese, 10));
    clickOn(game, "options", text(kPortuguese, 10));
    ASSERT_TRUE(game.waitForScreen("title")) << game.tail();
    ASSERT_NE(game.screen().find(text(kPortuguese, 2)), nullptr);
    shoot(game);
    clickOn(game, "title", text(kPortuguese, 4));
    EXPECT_EQ(game.exitCode(), 0) << readText(folder_.root() / "stderr.txt");
}

// Every menu screen, in each language: reached by its item, titled in the
// language, saved with F12, and left by its back item.
TEST_F(Play, EveryMenuScreenInBothLanguages) {
    for (const int language : {kEnglish, kPortuguese}) {
        SCOPED_TRACE("language " + std::to_string(language));
        set("Language", std::to_string(language));
        PlayedProgram game(display_.name(), folder_.data(), folder_.root() / "stderr.txt");
        auto say = [&](int n) { return text(language, n); };
        // From `from`, the item `item` leads to `screen`, titled `title` (0: untitled); back returns.
        auto visit = [&](const std::string& from, int item, const std::string& screen, int title) {
            clickOn(game, from, say(item));
            ASSERT_TRUE(game.waitForScreen(screen)) << game.tail();
            if (title) {
                EXPECT_NE(game.screen().find(say(title)), nullptr) << screen;
            }
            shoot(game);
            clickOn(game, screen, say(10));
            ASSERT_TRUE(game.waitForScreen(from)) << game.tail();
        };
        ASSERT_TRUE(game.waitForScreen("title")) << readText(folder_.root() / "stderr.txt");
        shoot(game);
        clickOn(game, "title", say(3));
        ASSERT_TRUE(game.waitForScreen("options")) << game.tail();
        shoot(game);
        visit("options", 6, "video", 11);
        visit("options", 7, "sound", 32);
        visit("options", 8, "players", 0);
        visit("options", 9, "game", 27);
        clickOn(game, "options", say(10));
        clickOn(game, "title", say(2));
        ASSERT_TRUE(game.waitForScreen("gametype")) << game.tail();
        EXPECT_NE(game.screen().find(say(40)), nullptr);
        shoot(game);
        visit("gametype", 42, "network", 42);
        clickOn(game, "gametype", say(42));
        visit("network", 43, "joinmethod", 43);
        clickOn(game, "network", say(43));
        visit("joinmethod", 84, "join", 43);
        clickOn(game, "joinmethod", say(10));
        visit("network", 44, "host", 80);
        clickOn(game, "network", say(10));
        clickOn(game, "gametype", say(41));
        ASSERT_TRUE(game.waitForScreen("players")) << game.tail();
        clickOn(game, "players", say(48));
        ASSERT_TRUE(game.waitForScreen("level")) << game.tail();
        EXPECT_NE(game.screen().find(say(35)), nullptr);
        shoot(game);
        // And into a match: the tutorial, the drawn order, the match and its pause.
        clickOn(game, "level", say(48));
        for (const char* screen : {"tutorial", "order"}) {
            ASSERT_TRUE(game.waitForScreen(screen, 60000)) << game.tail();
            shoot(game);
            ASSERT_TRUE(game.click({"", 400, 300, ""}));
        }
        ASSERT_NO_FATAL_FAILURE(leaveTheMatch(game));
        clickOn(game, "title", say(4));
        EXPECT_EQ(game.exitCode(), 0) << readText(folder_.root() / "stderr.txt");
    }
}

// Computer players finish a match of one marble; the result table shows, and
// a click goes on to the next scene with the same players.
TEST_F(Play, TheResultTableLeadsToTheNextScene) {
    set("RandomBalls", "1");
    set("Tutorial", "0");
    set("AI1", "1");
    set("Width", "400");
    set("Height", "300");
    PlayedProgram game(display_.name(), folder_.data(), folder_.root() / "stderr.txt", {"--fast", "--seed", "5"});
    const Item middle{"", 200, 150, ""};
    clickOn(game, "title", text(kEnglish, 2));
    clickOn(game, "gametype", text(kEnglish, 41));
    clickOn(game, "players", text(kEnglish, 48));
    clickOn(game, "level", text(kEnglish, 48));
    ASSERT_TRUE(game.waitForScreen("order", 60000)) << game.tail();
    EXPECT_EQ(game.last("match"), "match variant 1 scene 1 players CPU1:computer:1,CPU2:computer:5,CPU3:computer:9,CPU4:computer:14");
    ASSERT_TRUE(game.click(middle));
    ASSERT_TRUE(game.waitForScreen("result", 300000)) << game.tail();
    shoot(game);
    ASSERT_TRUE(game.click(middle));
    ASSERT_TRUE(game.waitFor([&] { return game.last("match").find("scene 2") != std::string::npos; }, 60000)) << game.tail();
    // The same players, in the order of play the first scene settled.
    const std::string next = game.last("match");
    ASSERT_EQ(next.rfind("match variant 1 scene 2 players ", 0), 0u) << next;
    std::set<std::string> players;
    std::istringstream list(next.substr(next.find("players ") + 8));
    for (std::string p; std::getline(list, p, ',');) players.insert(p);
    EXPECT_EQ(players, (std::set<std::string>{"CPU1:computer:1", "CPU2:computer:5", "CPU3:computer:9", "CPU4:computer:14"}));
    ASSERT_NO_FATAL_FAILURE(leaveTheMatch(game));
    clickOn(game, "title", text(kEnglish, 4));
    EXPECT_EQ(game.exitCode(), 0) << readText(folder_.root() / "stderr.txt");
}

// A match left in the middle of a shot that hit something: the next match's
// table shows nothing of it (the last shot's "Nice hit!").
TEST_F(Play, NothingOfTheLastShotShowsOnTheNextMatch) {
    set("AI1", "1");
    set("Tutorial", "0");
    set("gameMode", "1");
    set("Width", "400");
    set("Height", "300");
    PlayedProgram game(display_.name(), folder_.data(), folder_.root() / "stderr.txt", {"--seed", "3"});
    const Item middle{"", 200, 150, ""};
    auto startMatch = [&] {
        clickOn(game, "title", text(kEnglish, 2));
        clickOn(game, "gametype", text(kEnglish, 41));
        clickOn(game, "players", text(kEnglish, 48));
        clickOn(game, "level", text(kEnglish, 48));
        ASSERT_TRUE(game.waitForScreen("order", 60000)) << game.tail();
    };
    ASSERT_NO_FATAL_FAILURE(startMatch());
    EXPECT_TRUE(game.screen().said.empty()) << game.screen().said.front();
    ASSERT_TRUE(game.click(middle));
    // Real time: a shot rolls for seconds after its first touch.
    ASSERT_TRUE(game.waitFor([&] { return game.screen().name == "match" && !game.screen().said.empty(); }, 240000))
        << game.tail();
    ASSERT_TRUE(game.key("Escape"));
    ASSERT_TRUE(game.waitForScreen("pause")) << game.tail();
    ASSERT_TRUE(game.key("Escape"));
    ASSERT_NO_FATAL_FAILURE(startMatch());
    EXPECT_TRUE(game.screen().said.empty()) << "the order table says \"" << game.screen().said.front() << "\"";
    ASSERT_TRUE(game.click(middle));
    ASSERT_NO_FATAL_FAILURE(leaveTheMatch(game));
    clickOn(game, "title", text(kEnglish, 4));
    EXPECT_EQ(game.exitCode(), 0) << readText(folder_.root() / "stderr.txt");
}

// A new video mode restarts the graphics in it, and the title with them.
TEST_F(Play, AnotherVideoModeRestartsTheGraphics) {
    PlayedProgram game(display_.name(), folder_.data(), folder_.root() / "stderr.txt");
    ASSERT_TRUE(game.waitForScreen("title")) << readText(folder_.root() / "stderr.txt");
    clickOn(game, "title", text(kEnglish, 3));
    clickOn(game, "options", text(kEnglish, 6));
    ASSERT_TRUE(game.waitForScreen("video")) << game.tail(30);
    shoot(game);
    clickOn(game, "video", "800x600");
    ASSERT_TRUE(game.waitFor([&] { return game.screen().find("800x600") == nullptr; }, 10000));
    std::string chosen;
    for (const Item& i : game.screen().items)
        if (std::regex_match(i.label, std::regex("[0-9]+x[0-9]+"))) chosen = i.label;
    ASSERT_FALSE(chosen.empty());
    clickOn(game, "video", text(kEnglish, 10));
    const std::string width = chosen.substr(0, chosen.find('x')), height = chosen.substr(chosen.find('x') + 1);
    ASSERT_TRUE(game.waitFor([&] { return game.last("graphics") == "graphics " + width + " " + height; }, 60000))
        << game.last("graphics");
    ASSERT_TRUE(game.waitForScreen("title")) << game.tail();
    shoot(game);
    EXPECT_NE(settings().find("Width=" + width), std::string::npos);
    clickOn(game, "title", text(kEnglish, 4));
    EXPECT_EQ(game.exitCode(), 0) << readText(folder_.root() / "stderr.txt");
}

}  // namespace
}  // namespace kamiro::test
