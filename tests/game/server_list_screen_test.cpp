// The join-by-list screens driven by synthetic input, frame by frame, over a
// stand-in list service: selecting, scrolling, the password prompt, refreshing,
// an empty list and the ways back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "network/server_list.hpp"
#include "screens/menu_screen.hpp"
#include "screens/screens.hpp"
#include "server_list_test_support.hpp"
#include "synthetic_input.hpp"

namespace kamiro {
namespace {

// One step of a walk: done on `screen`, true once it acted.
struct Step {
    std::string screen;
    // `act` returns false when the thing to click is not there yet; the step is then tried again
    // on a later frame.
    std::function<bool()> act;
};

struct Walk {
    std::vector<Step> steps;
    std::size_t next = 0;
    int frames = 0;
    // Set when 2000 frames pass, so that every test can fail on it.
    bool lost = false;  // it backed out after too many frames
    // Called on each frame while a download's message is up; a test uses it to press keys in the
    // middle of a download.
    std::function<void()> downloading{};  // each frame of a download, when set
};

// A global, because the menu frame hook takes no arguments; `walking` points it at the test's
// walk.
Walk* walk = nullptr;

// Each frame: on the step's screen, try the step every fourth frame (so the
// pointer has moved and a click is seen once), not while a download shows its progress.
void stepWalk() {
    Walk& w = *walk;
    // Frames are counted during downloads too, so a download that hangs also runs toward the
    // 2000-frame limit.
    ++w.frames;
    if (gui().msginfo) {
        if (w.downloading) w.downloading();
        return;
    }
    if (w.frames % 4 != 0) return;
    // A walk that lost its way backs out, so the test fails instead of waiting for ever.
    if (w.frames > 2000) {
        w.lost = true;
        test::tap(SDL_SCANCODE_ESCAPE);
        return;
    }
    // A walk with every step done does nothing more; the screen then has to end through its own
    // last step.
    if (w.next >= w.steps.size()) return;
    const Step& s = w.steps[w.next];
    if (currentscreen() == s.screen && s.act()) ++w.next;
}

void clickMenu(float x, float y) {
    // Menu units become pixels by half the width on both axes. No offset is added here: each
    // caller chooses the point it clicks.
    const float pixels = static_cast<float>(gui().resx) / 2;
    test::clickAt(static_cast<int>(x * pixels), static_cast<int>(y * pixels));
}

// Only enabled texts can be clicked, and the click lands on the first letter, past the text's
// corner.
Step clickText(const std::string& screen, const std::string& text) {
    return {screen, [text] {
                for (const ttext& t : gui().texts)
                    if (t.enabled && t.text == text) {
                        clickMenu(t.x + 0.03f, t.y + 0.02f);
                        return true;
                    }
                return false;
            }};
}

// Only visible images count. The point clicked lies inside the image, found from its size and the
// gui's screenwidth and screentop.
Step clickImage(const std::string& screen, const std::string& file) {
    return {screen, [file] {
                const Gui& g = gui();
                for (const timage& im : g.images)
                    if (im.visible && im.file == file) {
                        clickMenu(im.x + im.width * g.screenwidth / 2, im.y + im.height * g.screentop);
                        return true;
                    }
                return false;
            }};
}

Step wheel(const std::string& screen, int notches) {
    // Negative notches scroll the list down. The step always counts as done, even if the screen
    // ignores the turn.
    return {screen, [notches] {
                SDL_Event e{};
                e.type = SDL_MOUSEWHEEL;
                e.wheel.y = notches;
                e.wheel.preciseY = static_cast<float>(notches);
                e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
                SDL_PushEvent(&e);
                return true;
            }};
}

Step key(const std::string& screen, SDL_Scancode code) {
    return {screen, [code] {
                test::tap(code);
                return true;
            }};
}

// Runs `body` once on the named screen; the test uses it to read or change things between clicks.
Step check(const std::string& screen, std::function<void()> body) {
    return {screen, [body] {
                body();
                return true;
            }};
}

// The enabled text whose first letter sits at (x, y), "" when none.
std::string textAt(float x, float y) {
    for (const ttext& t : gui().texts)
        if (t.enabled && std::abs(t.x - x) < 1e-4f && std::abs(t.y - y) < 1e-4f) return t.text;
    return "";
}

// The text of the message box over the screen, "" when none shows.
std::string messageShown() { return textAt(0.2f, 0.6f); }

float selectionBarY() {
    for (const timage& im : gui().images)
        if (im.file == "selbar.png") return im.visible ? im.y : -1;
    return -1;
}

// Row 1 is at 0.41 and each row is 0.06 lower, so row 8 is at 0.83.
float rowY(int row) { return 0.35f + 0.06f * static_cast<float>(row); }

// "Game 01" .. from 10.0.0.1 ..; the games numbered in `locked` ask for a password.
std::string gamesReply(int count, const std::vector<int>& locked = {}) {
    std::vector<std::string> lines = {"Total de servidores: " + std::to_string(count)};
    for (int i = 1; i <= count; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        const bool pass = std::find(locked.begin(), locked.end(), i) != locked.end();
        lines.push_back(">> Game " + n + ";" + (pass ? "true" : "false") + ";10.0.0." + std::to_string(i));
    }
    return test::listReply(lines);
}

// Runs `body` on the menus with the walk's steps; false when there is no display.
bool walking(Walk& w, int width, int height, const std::function<void()>& body) {
    return test::inListMenus(width, height, [&] {
        walk = &w;
        setmenuframehook(stepWalk);
        body();
        // A walk that had to back out fails the test even when the body's own checks pass.
        EXPECT_FALSE(w.lost);
    });
}

TEST(ServerListScreen, ARowIsSelectedScrolledToAndJoined) {
    Walk w;
    std::string firstRow;
    float barY = 0;
    const bool ran = walking(w, 640, 480, [&] {
        test::CannedListService service(gamesReply(12));
        test::ListServiceAt at(service.port());
        // Selecting Game 02, then nine notches down, reaches game 11. An arrow click goes to 12,
        // the other comes back to 11, and the check sees the list in that state.
        w.steps = {clickText("servers", "Game 02")};
        for (int i = 0; i < 9; ++i) w.steps.push_back(wheel("servers", -1));  // down to game 11
        w.steps.push_back(clickImage("servers", "arrow1.png"));               // down to 12
        w.steps.push_back(clickImage("servers", "arrow2.png"));               // up to 11
        w.steps.push_back(check("servers", [&] {
            firstRow = textAt(0.1f, rowY(1));
            barY = selectionBarY();
            const std::string folder = trelm::test::binaryDir() + "/tests/render-output";
            std::filesystem::create_directories(folder);
            trelm::SaveBuffer(trelm::FrontBuffer(), folder + "/server-list.bmp");
        }));
        // Each wheel event moves the selection one entry whatever its notch count; a further notch
        // at the last game changes nothing, so the join takes game 12.
        w.steps.push_back(wheel("servers", -5));  // a turn of several notches moves one entry: 12
        w.steps.push_back(wheel("servers", -1));  // nothing below the last
        w.steps.push_back(clickText("servers", pmsgtext(45)));
        EXPECT_EQ(getserverlist(), 1);
        EXPECT_EQ(game().serverip, "10.0.0.12");
        EXPECT_EQ(service.requests().size(), 1u);
    });
    if (!ran) GTEST_SKIP() << "no display";
    EXPECT_EQ(w.next, w.steps.size());
    EXPECT_EQ(firstRow, "Game 04") << "the nine rows follow the selection";
    // With game 11 selected and Game 04 in row 1, game 11 is in row 11 − 3 = 8. The bar's top plus
    // 0.04 must equal that row's top plus 0.03.
    EXPECT_NEAR(barY + 0.04f, rowY(8) + 0.03f, 1e-4f) << "the bar's middle on game 11, the eighth row";
}

TEST(ServerListScreen, AGameWithAPasswordAsksForIt) {
    Walk w;
    std::vector<std::string> seen;
    const bool ran = walking(w, 320, 240, [&] {
        Game& g = game();
        // A leftover password; the check after Escape below sees "", so the prompt does not start
        // from the old value.
        g.gamepass = "stale";
        test::CannedListService service(gamesReply(3, {2}));
        test::ListServiceAt at(service.port());
        // The first check reads what is shown at the right of row 2 for the locked Game 02. Escape
        // in the middle of editing drops the typed "a", the keypad Enter keeps "xy", and the last
        // Ok joins with it.
        w.steps = {
            check("servers", [&] { seen.push_back(textAt(1.55f, rowY(2))); }),
            clickText("servers", "Game 02"),
            clickText("servers", pmsgtext(45)),
            clickText("password", "Ok"),           // ends the editing; nothing typed: stays
            clickText("password", pmsgtext(47)),  // the label edits again
            key("password", SDL_SCANCODE_A),
            key("password", SDL_SCANCODE_ESCAPE),  // restores what the field held
            check("password", [&] { seen.push_back(g.gamepass); }),
            clickText("password", pmsgtext(47)),
            key("password", SDL_SCANCODE_X),
            key("password", SDL_SCANCODE_Y),
            key("password", SDL_SCANCODE_KP_ENTER),
            check("password", [&] { seen.push_back(g.gamepass); }),
            clickText("password", "Ok"),
        };
        EXPECT_EQ(getserverlist(), 1);
        EXPECT_EQ(g.serverip, "10.0.0.2");
        EXPECT_EQ(g.gamepass, "xy");
    });
    if (!ran) GTEST_SKIP() << "no display";
    EXPECT_EQ(w.next, w.steps.size());
    EXPECT_EQ(seen, (std::vector<std::string>{pmsgtext(89), "", "xy"}));
}

TEST(ServerListScreen, BackLeavesTheListAndThePrompt) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Built inside the run: the texts come from the language file.
    const std::function<std::vector<Case>()> cases = [] {
        return std::vector<Case>{
            {"back on the list", {clickText("servers", pmsgtext(10))}},
            {"Escape on the list", {key("servers", SDL_SCANCODE_ESCAPE)}},
            {"back on the prompt",
             {clickText("servers", "Game 01"), clickText("servers", pmsgtext(45)), clickText("password", pmsgtext(10))}},
            {"Escape twice on the prompt",
             {clickText("servers", pmsgtext(45)), key("password", SDL_SCANCODE_ESCAPE),
              key("password", SDL_SCANCODE_ESCAPE)}},
        };
    };
    Walk w;
    const bool ran = walking(w, 320, 240, [&] {
        // Both games need a password, so the prompt comes up whichever game the join takes.
        test::CannedListService service(gamesReply(2, {1, 2}));
        test::ListServiceAt at(service.port());
        for (const Case& c : cases()) {
            SCOPED_TRACE(c.what);
            // A fresh Walk that holds only the steps resets `next`, `frames`, `lost` and
            // `downloading` between cases.
            w = Walk{c.steps};
            game().servercount = 0;
            const std::size_t before = service.requests().size();
            EXPECT_EQ(getserverlist(), 0);
            EXPECT_EQ(w.next, w.steps.size());
            EXPECT_FALSE(w.lost);
            // Leaving must cost exactly one request: the first download, with no refresh on the
            // way out.
            EXPECT_EQ(service.requests().size(), before + 1) << "one download, no refresh";
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(ServerListScreen, RefreshDownloadsAgainAndAnEmptyListSaysSo) {
    Walk w;
    std::vector<std::string> rows;
    const bool ran = walking(w, 320, 240, [&] {
        Game& g = game();
        test::CannedListService service(gamesReply(1));
        test::ListServiceAt at(service.port());
        // The reply is changed before each refresh click, so the second download shows two games
        // and the third finds none. The last click answers the message that the list is empty.
        w.steps = {
            check("servers", [&] { service.setReply(gamesReply(2)); }),
            clickText("servers", pmsgtext(91)),
            check("servers", [&] { rows = {textAt(0.1f, rowY(1)), textAt(0.1f, rowY(2))}; }),
            check("servers", [&] { service.setReply(gamesReply(0)); }),
            clickText("servers", pmsgtext(91)),
            clickText("servers", pmsgtext(48)),  // the message that the list is empty
        };
        EXPECT_EQ(getserverlist(), 0);
        // Three requests: the download on entering, then two refreshes.
        EXPECT_EQ(service.requests().size(), 3u);
        EXPECT_EQ(g.servercount, 0);

        // A list that comes back empty at once says so before any list is shown.
        w = Walk{{clickText("servers", pmsgtext(48))}};
        EXPECT_EQ(getserverlist(), 0);
        EXPECT_EQ(service.requests().size(), 4u);
        EXPECT_EQ(w.next, w.steps.size());
    });
    if (!ran) GTEST_SKIP() << "no display";
    EXPECT_EQ(rows, (std::vector<std::string>{"Game 01", "Game 02"}));
}

// The reply of gamesReply(3) cut inside the address of game 03: the games
// before it came whole.
std::string cutInGameThree() {
    const std::string reply = gamesReply(3);
    return reply.substr(0, reply.find("10.0.0.3") + 6);
}

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What a download may take beyond its budget: a connect or a frame under way
// when it runs out, on a busy machine.
constexpr auto kLeeway = 3s;

TEST(ServerListScreen, AServiceThatFailsMidwayLeavesWhatCameAndSaysSo) {
    struct Case {
        const char* what;
        test::Script script;
        std::vector<std::string> rows;  // the games kept
    };
    const std::string whole = gamesReply(3);
    // A text line followed by bytes that are not a list reply at all.
    const std::string garbage = "220 service ready\r\n" + std::string("\x00\xff\x16\x03\x01\n\x80", 7);
    const std::vector<Case> cases = {
        {"accepts but never answers", {.hold = true}, {}},
        {"answers a byte a second", {.trickle = whole}, {}},
        {"a good start, then a byte a second",
         {.reply = whole.substr(0, whole.find(">> Game 03")), .trickle = whole.substr(whole.find(">> Game 03"))},
         {"Game 01", "Game 02"}},
        {"answers garbage", {.reply = garbage, .hold = true}, {}},
        {"closes in the middle of a game's line", {.reply = cutInGameThree()}, {"Game 01", "Game 02"}},
        {"never accepts the connection", {.accepts = false}, {}},
    };
    const auto budget = std::chrono::milliseconds(kListBudgetMs);
    Walk w;
    const bool ran = walking(w, 320, 240, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            test::CannedListService service(c.script);
            test::ListServiceAt at(service.port());
            // How long the trickle of a slow script would take.
            const Clock::duration scripted = c.script.trickle.empty()
                                                 ? Clock::duration::max()
                                                 : c.script.pace * static_cast<int>(c.script.trickle.size());
            const Clock::time_point start = Clock::now();
            std::string message;
            Clock::duration took{};
            std::vector<std::string> rows;
            // The first check runs on the first frame after the download's message goes away, so
            // `took` measures the whole download and `message` reads the box it left.
            w = Walk{{check("servers", [&] {
                          message = messageShown();
                          took = Clock::now() - start;
                      }),
                      clickText("servers", pmsgtext(48))}};
            // The rows are read only where games were kept; the back text then leaves, since the
            // list has games in it.
            if (!c.rows.empty()) {
                w.steps.push_back(check("servers", [&] {
                    for (int r = 1; r <= 3; ++r) rows.push_back(textAt(0.1f, rowY(r)));
                }));
                w.steps.push_back(clickText("servers", pmsgtext(10)));
            }
            // Reset for each case, so a count left by one case cannot pass as the next one's.
            game().servercount = 0;
            EXPECT_EQ(getserverlist(), 0);
            EXPECT_EQ(w.next, w.steps.size());
            EXPECT_FALSE(pmsgtext(kListUnreachableText).empty());
            EXPECT_EQ(message, pmsgtext(kListUnreachableText));
            EXPECT_LT(took, budget + kLeeway);
            // Finishing before the trickle could have ended shows the screen gave up on its own
            // budget rather than waiting for the reply.
            EXPECT_LT(took, scripted);
            EXPECT_EQ(game().servercount, static_cast<int>(c.rows.size()));
            if (!c.rows.empty()) {
                std::vector<std::string> kept = c.rows;
                // Padded to three rows with empty strings, because rows with no game show no text.
                kept.resize(3);  // the empty rows show nothing
                EXPECT_EQ(rows, kept);
            }
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(ServerListScreen, ARefreshThatBreaksOffShowsWhatCameAndSaysSo) {
    Walk w;
    std::vector<std::string> rows;
    std::string message;
    const bool ran = walking(w, 320, 240, [&] {
        test::CannedListService service(gamesReply(1));
        test::ListServiceAt at(service.port());
        // The first list has one game. The refresh reply is cut inside game 03, so after the
        // message is answered the list shows the two whole games and an empty third row.
        w.steps = {
            check("servers", [&] { service.setScript({.reply = cutInGameThree()}); }),
            clickText("servers", pmsgtext(91)),
            check("servers", [&] { message = messageShown(); }),
            clickText("servers", pmsgtext(48)),
            check("servers", [&] { rows = {textAt(0.1f, rowY(1)), textAt(0.1f, rowY(2)), textAt(0.1f, rowY(3))}; }),
            clickText("servers", pmsgtext(10)),
        };
        EXPECT_EQ(getserverlist(), 0);
        // Two requests: the download on entering and the refresh.
        EXPECT_EQ(service.requests().size(), 2u);
    });
    if (!ran) GTEST_SKIP() << "no display";
    EXPECT_EQ(w.next, w.steps.size());
    EXPECT_EQ(message, pmsgtext(kListUnreachableText));
    EXPECT_EQ(rows, (std::vector<std::string>{"Game 01", "Game 02", ""}));
}

TEST(ServerListScreen, EscapeStopsADownloadThatHangsAndKeepsNothing) {
    struct Case {
        const char* what;
        test::Script script;
        // False means Escape is pressed on the tenth frame the download's message is shown.
        bool beforeConnecting;  // else on the download's tenth frame
    };
    const std::vector<Case> cases = {
        {"while the connection is made", {.accepts = false}, true},
        {"during a download of a byte a second",
         {.reply = cutInGameThree(), .trickle = "\n>> Game 04;false;10.0.0.4\n"},
         false},
    };
    Walk w;
    const bool ran = walking(w, 320, 240, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            test::CannedListService service(c.script);
            test::ListServiceAt at(service.port());
            std::string message;
            Clock::duration took{};
            const Clock::time_point start = Clock::now();
            w = Walk{{check("servers", [&] {
                          message = messageShown();
                          took = Clock::now() - start;
                      }),
                      clickText("servers", pmsgtext(48))}};
            int frames = 0;
            // Counts only frames with the download message up, so the press falls in the middle of
            // the trickle, after the first two games have come.
            w.downloading = [&] {
                if (++frames == 10) test::tap(SDL_SCANCODE_ESCAPE);
            };
            // Queued before the screen opens, so it is taken while the connection is still being
            // made.
            if (c.beforeConnecting) test::tap(SDL_SCANCODE_ESCAPE);
            game().servercount = 0;
            EXPECT_EQ(getserverlist(), 0);
            EXPECT_EQ(w.next, w.steps.size());
            // A stopped download shows this message, not the failure one.
            EXPECT_EQ(message, pmsgtext(86)) << "stopped: no word of a failure";
            EXPECT_LT(took, std::chrono::milliseconds(kListBudgetMs) + kLeeway);
            // Even the games that had arrived whole before Escape are dropped.
            EXPECT_EQ(game().servercount, 0);
        }
    });
    if (!ran) GTEST_SKIP() << "no display";
}

TEST(ServerListScreen, TheJoinChoiceReturnsTheWayChosen) {
    Walk w;
    const bool ran = walking(w, 320, 240, [&] {
        // Each item and the value joindirectorlist must return for it; Escape below must give the
        // same 0 as the back text.
        const std::pair<std::string, int> cases[] = {{pmsgtext(84), 1}, {pmsgtext(85), 2}, {pmsgtext(10), 0}};
        for (const auto& [item, result] : cases) {
            w = Walk{{clickText("joinmethod", item)}};
            EXPECT_EQ(joindirectorlist(), result) << item;
            EXPECT_FALSE(w.lost);
        }
        w = Walk{{key("joinmethod", SDL_SCANCODE_ESCAPE)}};
        EXPECT_EQ(joindirectorlist(), 0);
    });
    if (!ran) GTEST_SKIP() << "no display";
}

}  // namespace
}  // namespace kamiro
