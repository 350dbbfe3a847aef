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

#include "demo/demo_support.hpp"
#include "played_program.hpp"
#include "utf8.hpp"

namespace kamiro::test {
namespace {

// A message of the language file: section [LangN], key n, as the report prints it.
std::string message(const std::filesystem::path& data, int language, int n) {
    std::ifstream in(data / "lang.ini", std::ios::binary);
    const std::string section = "[Lang" + std::to_string(language) + "]";
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') inside = line == section;
        else if (inside && line.rfind(std::to_string(n) + "=", 0) == 0) return toutf8(line.substr(line.find('=') + 1));
    }
    return {};
}

constexpr int kPortuguese = 1, kEnglish = 2;

class Play : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "Xvfb and xdotool are needed";
        if (display_.name().empty()) GTEST_SKIP() << "no X server could start";
    }

    // English, no order contest (so nobody has to shoot before the match), the tutorial on.
    DemoFolder folder_{{{"Width", "800"}, {"Height", "600"}, {"Language", "2"}, {"GameStart", "0"}, {"Tutorial", "1"}}};
    PrivateDisplay display_;
    int shots_ = 0;

    std::string text(int language, int n) const { return message(folder_.data(), language, n); }
    std::string settings() const { return readText(folder_.data() / "mirk.ini"); }
    void set(const std::string& key, const std::string& value) const {
        const std::string ini = std::regex_replace(settings(), std::regex("(^|\n)" + key + "=[^\r\n]*"), "$1" + key + "=" + value);
        std::ofstream(folder_.data() / "mirk.ini", std::ios::binary) << ini;
    }

    // On `screen`, clicks the item labelled `label` (the nth such item).
    void clickOn(PlayedProgram& game, const std::string& screen, const std::string& label, std::size_t nth = 0) {
        ASSERT_TRUE(game.waitForScreen(screen)) << "expected " << screen << ", on " << game.screen().name << ":\n" << game.tail();
        const Item* item = game.screen().find(label, nth);
        ASSERT_NE(item, nullptr) << "no \"" << label << "\" on " << screen;
        ASSERT_TRUE(game.click(*item));
    }

    // From the match: Escape to the pause screen, Escape again back to the
    // title; both screens saved on the way.
    void leaveTheMatch(PlayedProgram& game) {
        ASSERT_TRUE(game.waitForScreen("match", 60000)) << game.tail();
        shoot(game);
        ASSERT_TRUE(game.key("Escape"));
        ASSERT_TRUE(game.waitForScreen("pause")) << game.tail();
        shoot(game);
        ASSERT_TRUE(game.key("Escape"));
        ASSERT_TRUE(game.waitForScreen("title", 60000)) << game.tail();
    }

    // F12 on the screen on show; the file appears in the shots folder.
    void shoot(PlayedProgram& game) {
        ASSERT_TRUE(game.key("F12"));
        const std::filesystem::path file = folder_.data() / "shots" / ("SHOT" + std::to_string(++shots_) + ".bmp");
        // A 24-bit picture of the whole window.
        int width = 0, height = 0;
        std::istringstream(game.last("graphics").substr(8)) >> width >> height;
        const auto size = static_cast<std::uintmax_t>(width * height * 3);
        ASSERT_TRUE(game.waitFor([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) >= size; }, 10000))
            << file << " on " << game.screen().name;
        if (const char* keep = std::getenv("KAMIRO_PLAY_KEEP")) {
            std::filesystem::create_directories(keep);
            std::filesystem::copy_file(file, std::filesystem::path(keep) / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                                                                            std::to_string(shots_) + "-" + game.screen().name + ".bmp"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
};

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

// A click the match left unread does not choose a title item: the match is
// left through its pause (a click resumes it, Escape ends it) with the pointer
// resting over each title item in turn; the title stays until clicked again.
TEST_F(Play, TheTitleTakesNoClickLeftFromTheMatch) {
    set("Tutorial", "0");
    PlayedProgram game(display_.name(), folder_.data(), folder_.root() / "stderr.txt");
    ASSERT_TRUE(game.waitForScreen("title")) << readText(folder_.root() / "stderr.txt");
    const Screen title = game.screen();
    const std::string play = text(kEnglish, 2), options = text(kEnglish, 3);
    for (const int resting : {2, 3, 4}) {
        const Item* over = title.find(text(kEnglish, resting));
        ASSERT_NE(over, nullptr) << resting;
        SCOPED_TRACE("resting over " + over->label);
        clickOn(game, "title", play);
        clickOn(game, "gametype", text(kEnglish, 41));
        clickOn(game, "players", text(kEnglish, 48));
        clickOn(game, "level", text(kEnglish, 48));
        ASSERT_TRUE(game.waitForScreen("order", 60000)) << game.tail();
        ASSERT_TRUE(game.click({"", 400, 300, ""}));
        ASSERT_TRUE(game.waitForScreen("match", 60000)) << game.tail();
        ASSERT_TRUE(game.key("Escape"));
        ASSERT_TRUE(game.waitForScreen("pause")) << game.tail();
        ASSERT_TRUE(game.click(*over));
        ASSERT_TRUE(game.waitForScreen("match")) << game.tail();
        ASSERT_TRUE(game.key("Escape"));
        ASSERT_TRUE(game.waitForScreen("pause")) << game.tail();
        ASSERT_TRUE(game.key("Escape"));
        ASSERT_TRUE(game.waitForScreen("title", 60000)) << game.tail();
        // The next screen is the one clicked now, not the one under the pointer.
        const std::size_t from = game.lines().size();
        const std::string other = resting == 2 ? options : play;
        clickOn(game, "title", other);
        std::string next;
        game.waitFor([&] {
            for (std::size_t i = from; i < game.lines().size() && next.empty(); ++i)
                if (game.lines()[i].rfind("screen ", 0) == 0 && game.lines()[i] != "screen title") next = game.lines()[i].substr(7);
            return !next.empty();
        });
        ASSERT_EQ(next, other == play ? "gametype" : "options") << game.tail(30);
        clickOn(game, next, text(kEnglish, 10));
        ASSERT_TRUE(game.waitForScreen("title")) << game.tail();
    }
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
