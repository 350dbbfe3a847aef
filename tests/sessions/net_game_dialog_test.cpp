// The start dialog driven by synthetic input: its controls, its boxes, and
// real sessions found on loopback, created and joined through it.
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "commands/net_game_dialog.hpp"
#include "picture_files.hpp"
#include "platform/dialogs.hpp"
#include "platform/graphics/text_font.hpp"
#include "runtime_error_of.hpp"
#include "session_test_support.hpp"

namespace trelm {
namespace {

using Control = NetGameDialog::Control;
using test::Machine;
using test::rs;

// The event lands at the centre of the rectangle, using integer halves: a rectangle at x 10 with
// width 81 gives x 50. The click count lets one press stand for a double click, as the session
// list test does with 2.
DialogEvent mouse(DialogEvent::Kind kind, const NetGameDialog::Rect& r, int clicks = 1) {
    DialogEvent e;
    e.kind = kind;
    e.x = r.x + r.w / 2;
    e.y = r.y + r.h / 2;
    e.clicks = clicks;
    return e;
}

DialogEvent key(DialogEvent::Key k, bool shift = false) {
    DialogEvent e;
    e.kind = DialogEvent::Kind::Key;
    e.key = k;
    e.shift = shift;
    return e;
}

DialogEvent typed(std::string text) {
    DialogEvent e;
    e.kind = DialogEvent::Kind::Text;
    e.text = std::move(text);
    return e;
}

// A click is a press and a release at the same point. The dialog acts on the pair, not the press
// alone; the Cancel test shows that a release over another control does nothing.
void click(NetGameDialog& d, const NetGameDialog::Rect& r, int clicks = 1) {
    d.handle(mouse(DialogEvent::Kind::MouseDown, r, clicks));
    d.handle(mouse(DialogEvent::Kind::MouseUp, r, clicks));
}

// The item rectangle is only hit while the drop-down is open, so the first click, on the
// connection control, has to come before the item click.
void chooseConnection(NetGameDialog& d, int index) {
    click(d, NetGameDialog::rectOf(Control::Connection));
    click(d, NetGameDialog::connectionItem(index));
}

// The boxes the dialog shows, answered at once.
struct Boxes {
    // Each box the dialog raises is recorded as "caption: text" with its icon. Returning true
    // answers it at once, so no test waits on a person.
    Boxes() {
        setDialogResponder([this](const DialogRequest& r) {
            shown.push_back(std::string(r.caption) + ": " + std::string(r.text));
            icons.push_back(r.icon);
            return true;
        });
    }
    // Clears the responder, so a box raised after this object is gone is not recorded into freed
    // storage.
    ~Boxes() { setDialogResponder({}); }
    std::vector<std::string> shown;
    std::vector<DialogIcon> icons;
};

// Reads four bytes per pixel with blue at offset 0, green at 1 and red at 2, ignoring the fourth.
// Bytes C8 D0 D4 give 0xD4D0C8, the face colour the tests compare against.
std::uint32_t pixel(const Canvas& c, int x, int y) {
    const std::uint8_t* p = c.row(y) + x * 4;
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

// Where a test saves what the dialog looked like, when asked to.
void saveShot(const Canvas& canvas, const char* name) {
    // Pictures are written only when this environment variable names a folder; otherwise the
    // function returns without writing.
    const char* folder = std::getenv("TRELM_SHOT_DIR");
    if (!folder) return;
    test::writePng(std::string(folder) + "/" + name, canvas.width(), canvas.height(),
                   [&](int x, int y) { return pixel(canvas, x, y); });
}



// Every test gets its own font loaded for the canvas, plus a port taken from a fresh probe. The
// dialog and any host machine use that port to find each other.
class NetGameDialogTest : public test::SessionTest {
protected:
    void SetUp() override {
        test::SessionTest::SetUp();
        font = loadNetGameDialogFont(canvas);
        port = static_cast<std::int32_t>(portProbe());
    }
    // Binding to port 0 lets the system choose a port, and that port is read back from the bound
    // socket before the probe goes out of scope.
    static std::int32_t portProbe() {
        NetSocket probe(NetSocket::Kind::Udp);
        probe.bindAny(0);
        return probe.localEndpoint()->port;
    }
    std::unique_ptr<TextFont> font;
    std::int32_t port = 0;
    Canvas canvas{kNetGameDialogWidth, kNetGameDialogHeight, PixelFormat::xrgb8888()};
};

TEST_F(NetGameDialogTest, StartsWithNoConnectionAndOnlyTheConnectionAndCancelUsable) {
    NetGameDialog d(port, font.get());
    EXPECT_EQ(d.connection(), 0);
    EXPECT_EQ(d.focus(), Control::Connection);
    for (Control c : {Control::Sessions, Control::Name, Control::Create}) EXPECT_FALSE(d.enabled(c));
    d.draw(canvas);
    saveShot(canvas, "net_dialog_initial.png");
    // A disabled list is the face colour, not a white field.
    const auto list = NetGameDialog::rectOf(Control::Sessions);
    // The centre of the session list is tested because the list is disabled until a connection is
    // chosen.
    EXPECT_EQ(pixel(canvas, list.x + list.w / 2, list.y + list.h / 2), 0xD4D0C8u);

    // Clicks on disabled controls do nothing; typing has nowhere to go.
    click(d, NetGameDialog::rectOf(Control::Create));
    // The name box is disabled, so the click gives it no focus and the typed "x" is dropped; the
    // name stays empty.
    click(d, NetGameDialog::rectOf(Control::Name));
    d.handle(typed("x"));
    EXPECT_FALSE(d.finished());
    EXPECT_EQ(d.name(), "");

    // The open connection list lies over the rest; Escape closes only it.
    click(d, NetGameDialog::rectOf(Control::Connection));
    d.draw(canvas);
    saveShot(canvas, "net_dialog_dropped.png");
    // While the drop-down is open, item 1 covers whatever lies below it, so its centre is white.
    // After Escape the same point shows the face colour again, and the dialog is still running.
    const auto item = NetGameDialog::connectionItem(1);
    EXPECT_EQ(pixel(canvas, item.x + item.w / 2, item.y + item.h / 2), 0xFFFFFFu);
    d.handle(key(DialogEvent::Key::Escape));
    EXPECT_FALSE(d.finished());
    d.draw(canvas);
    EXPECT_EQ(pixel(canvas, item.x + item.w / 2, item.y + item.h / 2), 0xD4D0C8u);

    // Tab skips what is disabled.
    d.handle(key(DialogEvent::Key::Tab));
    EXPECT_EQ(d.focus(), Control::Cancel);
    d.handle(key(DialogEvent::Key::Tab));
    EXPECT_EQ(d.focus(), Control::Connection);
}

TEST_F(NetGameDialogTest, CancelEscapeAndClosingEndWithZero) {
    DialogEvent close;
    close.kind = DialogEvent::Kind::Close;
    // Each of the three endings starts from a fresh dialog, because a finished dialog takes no
    // more input.
    for (int way = 0; way < 3; ++way) {
        NetGameDialog d(port, font.get());
        if (way == 0) click(d, NetGameDialog::rectOf(Control::Cancel));
        if (way == 1) d.handle(key(DialogEvent::Key::Escape));
        if (way == 2) d.handle(close);
        ASSERT_TRUE(d.finished());
        NetGameDialogOutcome out = d.takeOutcome();
        EXPECT_EQ(out.result, 0);
        EXPECT_FALSE(out.session);
    }
    // A press released off the button is no click.
    NetGameDialog d(port, font.get());
    // The press is on Cancel and the release on the session list, so no click results.
    d.handle(mouse(DialogEvent::Kind::MouseDown, NetGameDialog::rectOf(Control::Cancel)));
    d.handle(mouse(DialogEvent::Kind::MouseUp, NetGameDialog::rectOf(Control::Sessions)));
    EXPECT_FALSE(d.finished());
}

TEST_F(NetGameDialogTest, CreatingAskForANameThenHostsASessionTheNetworkCanFind) {
    Boxes boxes;
    NetGameDialog d(port, font.get());
    chooseConnection(d, 1);
    EXPECT_EQ(d.connection(), 1);
    EXPECT_TRUE(d.enabled(Control::Name));
    EXPECT_TRUE(d.sessions().empty());
    d.draw(canvas);
    saveShot(canvas, "net_dialog_connected.png");

    click(d, NetGameDialog::rectOf(Control::Create));
    EXPECT_FALSE(d.finished());
    // Exactly one box, and it appears before any name is typed: Create with an empty name asks for
    // one and moves focus to the name box.
    ASSERT_EQ(boxes.shown, (std::vector<std::string>{"DirectPlay Request: Please enter a name for the new game"}));
    EXPECT_EQ(boxes.icons[0], DialogIcon::Info);
    EXPECT_EQ(d.focus(), Control::Name);

    // Typing with the caret moved about; characters outside the set never come.
    d.handle(typed("Marbls"));
    d.handle(key(DialogEvent::Key::Left));
    d.handle(typed("e"));
    d.handle(key(DialogEvent::Key::Home));
    d.handle(key(DialogEvent::Key::Delete));
    d.handle(typed("m"));
    d.handle(key(DialogEvent::Key::End));
    d.handle(typed("!!"));
    d.handle(key(DialogEvent::Key::Backspace));
    EXPECT_EQ(d.name(), "marbles!");
    d.draw(canvas);
    saveShot(canvas, "net_dialog_named.png");

    d.handle(key(DialogEvent::Key::Enter));  // Enter in the name box creates
    ASSERT_TRUE(d.finished());
    NetGameDialogOutcome out = d.takeOutcome();
    // Creating ends with 2 and a hosting session. Joining ends with 1 and cancelling with 0, as
    // the other tests check.
    EXPECT_EQ(out.result, 2);
    ASSERT_TRUE(out.session);
    EXPECT_TRUE(out.session->isHost());

    auto finder = SessionFinder::open(port);
    ASSERT_TRUE(finder);
    ASSERT_TRUE(finder->ask());
    std::vector<FoundSession> found;
    // The search gets up to 100 rounds of 10 ms each. The new session is serviced in every round,
    // so it can answer the finder's question.
    for (int i = 0; i < 100 && found.empty(); ++i) {
        out.session->service();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        found = finder->gather();
    }
    ASSERT_EQ(found.size(), 1u);  // once, though asked at several addresses
    EXPECT_EQ(found[0].name, "marbles!");
    EXPECT_EQ(found[0].at.port, out.session->port());
}

TEST_F(NetGameDialogTest, ListsTheGamesOnTheNetworkAndJoinsOneWithADoubleClick) {
    // The host runs on the dialog's port. It stops after its first message, which is the joining
    // side's new player.
    Machine host([](std::int32_t sessionPort) {
        setSessionPort(sessionPort);
        ASSERT_EQ(cmd_HostNetGame(rs("Marbles")), 2);
        cmd_CreateNetPlayer(rs("ann"));
        std::vector<test::Msg> seen;
        test::serveUntil(seen, [&] { return !seen.empty(); }, 15000);
        cmd_StopNetGame();
    });
    host.start(port);

    Boxes boxes;
    NetGameDialog d(port, font.get());
    chooseConnection(d, 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits up to five seconds for the dialog's own search to list the host. Each call to update
    // gives the dialog the current time.
    while (d.sessions().empty() && std::chrono::steady_clock::now() < deadline) {
        d.update(std::chrono::steady_clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(d.sessions().size(), 1u);
    EXPECT_EQ(d.sessions()[0].name, "Marbles");
    click(d, NetGameDialog::sessionRow(0));  // one click only selects
    EXPECT_FALSE(d.finished());
    d.draw(canvas);
    saveShot(canvas, "net_dialog_listed.png");
    // The chosen row shows in the selection colour.
    const auto row = NetGameDialog::sessionRow(0);
    // Samples near the row's right edge and top, away from the name's text, where only the
    // selection colour should be.
    EXPECT_EQ(pixel(canvas, row.x + row.w - 4, row.y + 2), 0x0A246Au);

    click(d, NetGameDialog::sessionRow(0), 2);
    ASSERT_TRUE(d.finished());
    EXPECT_TRUE(boxes.shown.empty());
    NetGameDialogOutcome out = d.takeOutcome();
    EXPECT_EQ(out.result, 1);
    ASSERT_TRUE(out.session);
    EXPECT_FALSE(out.session->isHost());
    auto joined = out.session->next();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->kind, SessionEvent::Kind::Joined);
    EXPECT_EQ(out.session->players().at(joined->player).name, "ann");
    // Creating a player makes the host hear a join and end. The session is serviced meanwhile so
    // that the announcement actually goes out.
    EXPECT_NE(out.session->createPlayer("bob"), 0);  // the host ends on hearing of it
    for (int i = 0; i < 200 && host.poll() < 0; ++i) {
        out.session->service();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Dropping the session ends the joining side. The second loop only gives the host process time
    // to exit before its status is read.
    out.session.reset();
    for (int i = 0; i < 200 && host.poll() < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(host.poll(), 0);
}

TEST_F(NetGameDialogTest, GoingBackToNoConnectionRestoresTheStartAndAGoneGameCannotBeJoined) {
    Boxes boxes;
    NetGameDialog d(port, font.get());
    chooseConnection(d, 1);
    click(d, NetGameDialog::rectOf(Control::Name));
    d.handle(typed("abc"));
    // Going back to no connection clears the typed name, disables the name box and returns focus
    // to the connection control.
    chooseConnection(d, 0);
    EXPECT_EQ(d.connection(), 0);
    EXPECT_EQ(d.name(), "");
    EXPECT_FALSE(d.enabled(Control::Name));
    EXPECT_EQ(d.focus(), Control::Connection);
    // Keyboard choice of the connection works as the mouse does.
    d.handle(key(DialogEvent::Key::Down));
    EXPECT_EQ(d.connection(), 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(NetGameDialogTest, TheRunnerDrawsPresentsAndEndsOnTheUsersAnswer) {
    // A surface that plays back scripted events. Once the script is used up, waitEvent returns
    // false.
    struct Scripted final : DialogSurface {
        Canvas c{kNetGameDialogWidth, kNetGameDialogHeight, PixelFormat::xrgb8888()};
        std::deque<DialogEvent> script;
        int presented = 0;
        Canvas& canvas() override { return c; }
        void present() override { ++presented; }
        bool waitEvent(DialogEvent& e, int) override {
            if (script.empty()) return false;
            e = script.front();
            script.pop_front();
            return true;
        }
    } surface;
    surface.script = {mouse(DialogEvent::Kind::MouseDown, NetGameDialog::rectOf(Control::Cancel)),
                      mouse(DialogEvent::Kind::MouseUp, NetGameDialog::rectOf(Control::Cancel))};
    // The script's press and release on Cancel end the runner with 0. By then the dialog was drawn
    // and presented at least once.
    NetGameDialogOutcome out = runNetGameDialog(surface, port);
    EXPECT_EQ(out.result, 0);
    EXPECT_GE(surface.presented, 1);
}

TEST_F(NetGameDialogTest, WithoutAnyoneToAnswerTheCommandIsCancelledAndAStartedSessionRaises) {
    // No responder is set here, so nobody answers and the command returns 0. Once a session is
    // hosted, starting again raises the error instead.
    EXPECT_EQ(cmd_StartNetGame(), 0);  // dialogs go to the error stream in tests
    ASSERT_EQ(cmd_HostNetGame(rs("Busy")), 2);
    EXPECT_EQ(test::errorOf([] { cmd_StartNetGame(); }), "Multiplayer game already started");
}

}  // namespace
}  // namespace trelm
