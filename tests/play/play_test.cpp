// The game program driven from outside, as a person plays it: pointer moves,
// clicks and keys on its window, checked against what it reports on show and
// the settings file it writes. Every screen visited is also saved with F12.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "play_fixture.hpp"

namespace kamiro::test {
namespace {


// The texts drawn on the row whose letters start at `top`, left to right.
std::vector<Item> row(const Screen& screen, int top) {
    std::vector<Item> texts;
    for (const Item& i : screen.items)
        if (i.kind == "text" && i.top == top) texts.push_back(i);
    std::sort(texts.begin(), texts.end(), [](const Item& a, const Item& b) { return a.left < b.left; });
    return texts;
}

std::string labels(const std::vector<Item>& items) {
    std::string all;
    for (const Item& i : items) all += i.label + "|";
    return all;
}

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
    // Without the blinking cursor for longer than a blink: no longer edited.
    ASSERT_TRUE(steady(game, [&] { return game.screen().find("Zed") != nullptr; }, 1000)) << game.tail(30);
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

// Every menu screen, in each language and at three sizes: reached by its
// item, titled in the language, laid out with nothing running into anything
// (a slot not playing shows the longest kind), saved with F12, and left by
// its back item.
class PlayAtSize : public Play, public ::testing::WithParamInterface<std::pair<int, int>> {};

INSTANTIATE_TEST_SUITE_P(Sizes, PlayAtSize, ::testing::Values(std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

TEST_P(PlayAtSize, EveryMenuScreenInBothLanguages) {
    set("Width", std::to_string(GetParam().first));
    set("Height", std::to_string(GetParam().second));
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
        clickOn(game, "options", say(8));
        ASSERT_TRUE(game.waitForScreen("players")) << game.tail();
        // Slot 1 from human through computer (the first one listed) to not playing.
        clickOn(game, "players", say(26));
        ASSERT_TRUE(game.waitFor([&] { return game.screen().find(say(26)) == nullptr; })) << game.tail();
        clickOn(game, "players", say(25));
        ASSERT_TRUE(game.waitForItem(say(145))) << game.tail();
        shoot(game);
        clickOn(game, "players", say(145));
        ASSERT_TRUE(game.waitForItem(say(26))) << game.tail();
        clickOn(game, "players", say(10));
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
        // Hosting an unlisted game: its level, then the waiting room with its chat console.
        clickOn(game, "network", say(44));
        clickOn(game, "host", say(82));
        ASSERT_TRUE(game.waitForItem(say(83))) << game.tail();
        clickOn(game, "host", say(77));
        ASSERT_TRUE(game.waitForScreen("level")) << game.tail();
        shoot(game);
        clickOn(game, "level", say(48));
        ASSERT_TRUE(game.waitForScreen("lobby")) << game.tail();
        ASSERT_TRUE(game.waitFor([&] {
            return std::any_of(game.screen().items.begin(), game.screen().items.end(), [](const Item& i) { return i.kind == "console"; });
        })) << game.tail();
        shoot(game);
        clickOn(game, "lobby", say(10));
        clickOn(game, "host", say(10));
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
// A Brazilian keyboard types a Brazilian name: ç from its own key, ã from the
// dead tilde and a, as the X server's layout makes them.
TEST_F(Play, ANameTypedOnABrazilianKeyboard) {
    if (std::system("command -v setxkbmap >/dev/null") != 0) GTEST_SKIP() << "setxkbmap is needed";
    ASSERT_EQ(std::system(("setxkbmap -display " + display_.name() + " -layout br -model abnt2").c_str()), 0);
    PlayedProgram game(display_.name(), folder_.data(), folder_.root() / "stderr.txt");
    ASSERT_TRUE(game.waitForScreen("title")) << readText(folder_.root() / "stderr.txt");
    clickOn(game, "title", text(kEnglish, 2));
    clickOn(game, "gametype", text(kEnglish, 41));
    ASSERT_TRUE(game.waitForScreen("players")) << game.tail();
    clickOn(game, "players", "Ana");
    ASSERT_TRUE(game.key("BackSpace BackSpace BackSpace"));
    ASSERT_TRUE(game.type("Concei"));
    ASSERT_TRUE(game.key("ccedilla dead_tilde"));
    ASSERT_TRUE(game.type("ao"));
    ASSERT_TRUE(game.key("Return"));
    ASSERT_TRUE(game.waitForItem("Concei\xC3\xA7\xC3\xA3o")) << game.tail(30);  // as the report writes it, in UTF-8
}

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

// Every value and arrow on every form takes a click at its centre and a few
// pixels in from its left end (where a label's box used to reach), in both
// languages; each form is left as it was found.
TEST_F(Play, EveryValueTakesItsClicksInBothLanguages) {
    for (const int language : {kEnglish, kPortuguese}) {
        SCOPED_TRACE("language " + std::to_string(language));
        set("Language", std::to_string(language));
        set("Width", "800");
        set("Height", "600");
        set("Bpp", "32");
        PlayedProgram game(display_.name(), folder_.data(), folder_.root() / "stderr.txt");
        auto say = [&](int n) { return text(language, n); };
        // The value of a form's row: the text drawn last on it.
        auto valueOn = [&](int top) {
            return [top](const Screen& s) {
                const std::vector<Item> r = row(s, top);
                return r.empty() ? std::string() : r.back().label;
            };
        };
        // Clicks the value until it shows what it showed at first, alternately
        // at its centre and near its left end.
        auto cycle = [&](int top) {
            const std::string first = valueOn(top)(game.screen());
            for (int clicks = 0; clicks < 2 || valueOn(top)(game.screen()) != first; ++clicks) {
                ASSERT_LT(clicks, 12) << first;
                const std::vector<Item> r = row(game.screen(), top);
                ASSERT_GE(r.size(), 2u);
                ASSERT_NO_FATAL_FAILURE(clickAndSee(game, r.back(), clicks % 2 == 1, valueOn(top)));
            }
        };
        // A field: a click puts the cursor in it, Return keeps what it had.
        auto edit = [&](const Item& item, const std::function<std::string(const Screen&)>& look) {
            for (const bool nearItsLeft : {false, true}) {
                const std::string before = look(game.screen());
                ASSERT_NO_FATAL_FAILURE(clickAndSee(game, item, nearItsLeft, look));
                ASSERT_TRUE(game.key("Return"));
                // The cursor blinks (300 ms a phase), so a field still being
                // edited shows its old text between blinks: editing is over
                // once the old text stays for longer than a whole blink.
                ASSERT_TRUE(steady(game, [&] { return look(game.screen()) == before; }, 1000)) << game.tail();
            }
        };
        auto topOf = [&](const std::string& label) {
            const Item* i = game.screen().find(label);
            return i ? i->top : -1;
        };
        ASSERT_TRUE(game.waitForScreen("title")) << readText(folder_.root() / "stderr.txt");
        clickOn(game, "title", say(3));

        // Sound: each volume down twice and up twice by its arrows.
        clickOn(game, "options", say(7));
        ASSERT_TRUE(game.waitForScreen("sound")) << game.tail();
        for (const int label : {33, 34}) {
            const int top = topOf(say(label));
            auto volume = [top](const Screen& s) {
                const std::vector<Item> r = row(s, top);
                return r.size() == 4 ? r[2].label : std::string();
            };
            for (const std::size_t arrow : {1u, 3u})
                for (const bool nearItsLeft : {false, true})
                    ASSERT_NO_FATAL_FAILURE(clickAndSee(game, row(game.screen(), top)[arrow], nearItsLeft, volume));
        }
        clickOn(game, "sound", say(10));

        // Game: the order contest, the marbles, the language (relabelling the
        // screen each time) and the tutorial.
        clickOn(game, "options", say(9));
        ASSERT_TRUE(game.waitForScreen("game")) << game.tail();
        for (const int top : std::vector<int>{topOf(say(28)), topOf(say(29)), topOf(say(109)), topOf(say(144))})
            ASSERT_NO_FATAL_FAILURE(cycle(top));
        clickOn(game, "game", say(10));

        // Players: each slot's kind round, its name edited, its marble changed by both arrows.
        clickOn(game, "options", say(8));
        ASSERT_TRUE(game.waitForScreen("players")) << game.tail();
        for (int slot = 0; slot < 4; ++slot) {
            const Item* frame = game.screen().find("frame.png", static_cast<std::size_t>(slot));
            ASSERT_NE(frame, nullptr);
            const Item f = *frame;
            auto inFrame = [f](const Screen& s, int top) {
                for (const Item& i : row(s, top))
                    if (i.left >= f.left && i.right <= f.right) return i;
                return Item{};
            };
            auto marble = [f](const Screen& s) {
                for (const Item& i : s.items)
                    if (i.label.rfind("marble", 0) == 0 && i.left >= f.left && i.right <= f.right) return i.label;
                return std::string();
            };
            const Item type = inFrame(game.screen(), topOf(say(26)) >= 0 ? topOf(say(26)) : topOf(say(25)));
            ASSERT_FALSE(type.label.empty());
            auto kind = [&, top = type.top](const Screen& s) { return inFrame(s, top).label; };
            const std::string first = kind(game.screen());
            for (int clicks = 0; clicks < 2 || kind(game.screen()) != first; ++clicks) {
                ASSERT_LT(clicks, 4);
                ASSERT_NO_FATAL_FAILURE(clickAndSee(game, inFrame(game.screen(), type.top), clicks % 2 == 1, kind));
            }
            const int nameTop = topOf("Ana");
            ASSERT_GE(nameTop, 0);
            const Item name = inFrame(game.screen(), nameTop);
            ASSERT_NO_FATAL_FAILURE(edit(name, [&, top = nameTop](const Screen& s) { return inFrame(s, top).label; }));
            ASSERT_FALSE(marble(game.screen()).empty()) << "no marble in frame " << slot + 1;
            for (const char* arrow : {"arrow1.png", "arrow2.png"})
                for (const bool nearItsLeft : {false, true})
                    ASSERT_NO_FATAL_FAILURE(
                        clickAndSee(game, *game.screen().find(arrow, static_cast<std::size_t>(slot)), nearItsLeft, marble));
        }
        clickOn(game, "players", say(10));
        clickOn(game, "options", say(10));

        // Level: the scene and the rules round; the preview takes the next scene too.
        clickOn(game, "title", say(2));
        clickOn(game, "gametype", say(41));
        clickOn(game, "players", say(48));
        ASSERT_TRUE(game.waitForScreen("level")) << game.tail();
        const int sceneTop = topOf(say(36));
        ASSERT_NO_FATAL_FAILURE(cycle(sceneTop));
        ASSERT_NO_FATAL_FAILURE(cycle(topOf(say(37))));
        for (const bool nearItsLeft : {false, true}) {
            const auto preview = std::find_if(game.screen().items.begin(), game.screen().items.end(),
                                              [](const Item& i) { return i.label.rfind("scene", 0) == 0; });
            ASSERT_NE(preview, game.screen().items.end());
            ASSERT_NO_FATAL_FAILURE(clickAndSee(game, *preview, nearItsLeft, valueOn(sceneTop)));
        }
        clickOn(game, "level", say(10));
        clickOn(game, "players", say(10));

        // Joining by address: an empty field takes clicks on its label, one with an address on it as well.
        clickOn(game, "gametype", say(42));
        clickOn(game, "network", say(43));
        clickOn(game, "joinmethod", say(84));
        ASSERT_TRUE(game.waitForScreen("join")) << game.tail();
        const int addressTop = topOf("IP");
        auto address = [addressTop](const Screen& s) { return labels(row(s, addressTop)); };
        if (row(game.screen(), addressTop).size() == 1) {
            ASSERT_NO_FATAL_FAILURE(clickAndSee(game, row(game.screen(), addressTop).front(), false, address));
            ASSERT_TRUE(game.type("127"));
            ASSERT_TRUE(game.key("Return"));
            ASSERT_TRUE(steady(game, [&] { return valueOn(addressTop)(game.screen()) == "127"; }, 1000)) << game.tail();
        }
        ASSERT_NO_FATAL_FAILURE(edit(row(game.screen(), addressTop).back(), address));
        ASSERT_NO_FATAL_FAILURE(edit(row(game.screen(), addressTop).front(), address));
        const int passwordTop = topOf(say(47));
        ASSERT_NO_FATAL_FAILURE(edit(row(game.screen(), passwordTop).front(), [passwordTop](const Screen& s) { return labels(row(s, passwordTop)); }));
        clickOn(game, "join", say(10));
        clickOn(game, "joinmethod", say(10));

        // Hosting: the game's name and whether it is listed.
        clickOn(game, "network", say(44));
        ASSERT_TRUE(game.waitForScreen("host")) << game.tail();
        const int nameTop = topOf(say(79));
        ASSERT_NO_FATAL_FAILURE(edit(row(game.screen(), nameTop).back(), valueOn(nameTop)));
        ASSERT_NO_FATAL_FAILURE(cycle(topOf(say(81))));
        clickOn(game, "host", say(10));
        clickOn(game, "network", say(10));
        clickOn(game, "gametype", say(10));

        // Video, last: the display may offer a single size and depth (other
        // than the window's), so those take one click and the graphics restart.
        clickOn(game, "title", say(3));
        clickOn(game, "options", say(6));
        ASSERT_TRUE(game.waitForScreen("video")) << game.tail();
        for (const int label : {12, 13}) {
            const int top = topOf(say(label));
            ASSERT_NO_FATAL_FAILURE(clickAndSee(game, row(game.screen(), top).back(), true, valueOn(top)));
        }
        for (const int label : {14, 15}) ASSERT_NO_FATAL_FAILURE(cycle(topOf(say(label))));
        const std::size_t graphics = game.lines().size();
        clickOn(game, "video", say(10));
        ASSERT_TRUE(game.waitFor([&] {
            return game.screen().name == "title" &&
                   std::any_of(game.lines().begin() + static_cast<std::ptrdiff_t>(graphics), game.lines().end(),
                               [](const std::string& l) { return l.rfind("graphics ", 0) == 0; });
        }, 60000)) << game.tail();
        expectLaidOut(game);
        clickOn(game, "title", say(4));
        EXPECT_EQ(game.exitCode(), 0) << readText(folder_.root() / "stderr.txt");
    }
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
