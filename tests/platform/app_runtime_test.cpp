/*
 * Tests the application runtime: its lifecycle, requests posted from other threads, delays, close
 * prompts, reports to a debug host, and the translation of SDL input. RecordingHost and
 * RecordingSink turn every callback into a string, so a test compares the whole sequence with one
 * expectation. The AppRuntimeTest fixture creates the runtime with the recording host under the
 * dummy video driver and opens its window. A test then pushes SDL events or posts requests and
 * calls idle(), which pumps them and returns whether the program goes on. Only one runtime may
 * exist at a time, so each test must drop its runtime before the next can be created.
 */
#include "platform/app_runtime.hpp"

#include "platform/dialogs.hpp"
#include "platform/platform_test_support.hpp"
#include "core/debug_host.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace trelm {
namespace {

using namespace std::chrono_literals;
using test::ScopedEnv;
using Clock = std::chrono::steady_clock;

// Each callback appends to one log under the mutex, because helper threads post requests while the
// test thread reads events().
class RecordingHost final : public DebugHost {
public:
    void onResumed() override { add("resumed"); }
    void onSuspended() override {
        add("suspended");
        suspendedCalls++;
    }
    void onStatement(std::int32_t a, std::int32_t b) override {
        add("statement " + std::to_string(a) + " " + std::to_string(b));
    }
    void onEnterFrame(std::int32_t a, std::int32_t b, std::int32_t c) override {
        add("enter " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    void onLeaveFrame() override { add("leave"); }
    void onLog(const char* text) override { add(std::string("log ") + text); }
    // The reply is messageResult, so a test can check that reportInfo hands the host's answer back
    // unchanged.
    int onMessage(const char* text, bool serious) override {
        add(std::string(serious ? "error " : "info ") + text);
        return messageResult;
    }
    void onSystemEvent(std::int32_t) override { add("system"); }

    std::vector<std::string> events() {
        std::lock_guard lock(mutex);
        return log;
    }

    int messageResult = 0;
    // Atomic because helper threads poll it through test::eventually while the pumping thread
    // calls onSuspended.
    std::atomic<int> suspendedCalls{0};

private:
    void add(std::string e) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(e));
    }
    std::mutex mutex;
    std::vector<std::string> log;
};

using Events = std::vector<std::string>;

// A display-less video driver with real windows: every run is the same with
// or without a display.
class AppRuntimeTest : public ::testing::Test {
protected:
    // Members are built before SetUp runs, so the dummy driver and the stderr dialogs are already
    // in force when the runtime is created. The window is opened here so that window-event tests
    // have an SDL window id to aim at.
    void SetUp() override {
        app = AppRuntime::create("", &host);
        ASSERT_NE(app, nullptr);
        app->openWindow();
    }
    // The runtime is destroyed first; the responder is cleared afterwards so a lambda capturing
    // this test's locals by reference is never called by a later test.
    void TearDown() override {
        app.reset();
        setDialogResponder({});
    }

    // An ASSERT inside a helper returns only from the helper, but it still marks the test as
    // failed, with SDL's reason attached.
    void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    void pushQuit() {
        SDL_Event e{};
        e.type = SDL_QUIT;
        push(e);
    }

    // Declared before app, so these variables are set before SetUp creates the runtime, and they
    // are restored only after app has been destroyed (members are destroyed in reverse order).
    ScopedEnv dialogs{"TRELM_DIALOGS", "stderr"};
    ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
    RecordingHost host;
    std::unique_ptr<AppRuntime> app;
};

// While `first` lives, a second create returns null. `first` is destroyed at the end of each
// iteration, so creation succeeds again on the next run. A fresh runtime is running, is not
// suspended, and idle() returns true.
TEST(AppRuntimeLifecycle, OnlyOneAtATimeAndAgainAfterwards) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    for (int run = 0; run < 3; ++run) {
        auto first = AppRuntime::create("", nullptr);
        ASSERT_NE(first, nullptr) << "run " << run;
        EXPECT_EQ(AppRuntime::create("", nullptr), nullptr);
        EXPECT_TRUE(first->idle());
        EXPECT_TRUE(first->running());
        EXPECT_FALSE(first->suspended());
    }
}

// With whatever display the environment has (Xvfb in CI, none at all when run
// by hand): a window exactly when there is video, and never a blocking call.
TEST(AppRuntimeLifecycle, RunsWithTheEnvironmentsDisplayOrHeadless) {
    // The video subsystem is not even initialised until openWindow. The window exists exactly when
    // video came up, and it starts hidden with the title " ". Under x11 the AppHwnd property is a
    // decimal number; without video it is empty.
    ScopedEnv dialogs("TRELM_DIALOGS", "stderr");
    for (int run = 0; run < 2; ++run) {
        auto app = AppRuntime::create("x", nullptr);
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->window(), nullptr);  // until something needs one
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        app->openWindow();
        const bool video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        EXPECT_EQ(app->window() != nullptr, video);
        if (app->window()) {
            EXPECT_TRUE(SDL_GetWindowFlags(app->window()) & SDL_WINDOW_HIDDEN);
            EXPECT_STREQ(SDL_GetWindowTitle(app->window()), " ");
            app->setTitle("Marbles", "");
            EXPECT_STREQ(SDL_GetWindowTitle(app->window()), "Marbles");
        }
        const std::string hwnd = app->systemProperty("AppHwnd");
        if (video && std::string(SDL_GetCurrentVideoDriver()) == "x11") {
            ASSERT_FALSE(hwnd.empty());
            EXPECT_EQ(hwnd.find_first_not_of("0123456789"), std::string::npos) << hwnd;
        } else if (!video) {
            EXPECT_EQ(hwnd, "");
        }
        app->postEndRequest();
        EXPECT_FALSE(app->idle());
    }
}

// Without any video driver the runtime runs on events alone.
TEST(AppRuntimeLifecycle, HeadlessWithoutVideo) {
    // An unknown driver makes video start-up fail, so openWindow gives null and the window calls
    // must do nothing. The quit event asks the close prompt on stderr as "caption: text"; with no
    // answer possible the prompt counts as OK, and idle() returns false.
    ScopedEnv video("SDL_VIDEODRIVER", "no-such-driver");
    ScopedEnv dialogs("TRELM_DIALOGS", "stderr");
    auto app = AppRuntime::create("", nullptr);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->openWindow(), nullptr);
    EXPECT_EQ(app->systemProperty("apphwnd"), "");
    app->setTitle("Marbles", "Really quit?");
    app->setPointerVisible(false);
    app->setGraphicsKind(GraphicsKind::Window);
    app->moveMouse(1, 1);
    EXPECT_TRUE(app->delay(20));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(app->idle()) << "the unanswerable prompt counts as OK";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Marbles: Really quit?\n");
}

// Only outer spaces are dropped. Tabs survive even at the edges: " \tx\t " keeps "\tx\t", and
// inner runs such as the two blanks in "-opt  a" stay as they are.
TEST(AppRuntimeLifecycle, CommandLineLosesOnlyOuterBlanks) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"", ""},
        {"     ", ""},
        {"-opt  a", "-opt  a"},
        {"   -opt  a  ", "-opt  a"},
        {" \tx\t ", "\tx\t"},
    };
    for (const auto& c : cases) {
        auto app = AppRuntime::create(c.given, nullptr);
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->commandLine(), c.kept) << '"' << c.given << '"';
    }
}

// The suspend request is queued before idle() runs. idle() then blocks while suspended, until the
// helper thread sees onSuspended, waits 30 ms and posts the resume. A repeated resume adds no
// event. After the end request, idle() and running() are false, the debug host is detached, and
// later reports reach no one (reportInfo gives 0).
TEST_F(AppRuntimeTest, RequestsFromAnotherThreadSuspendResumeAndEnd) {
    std::thread([&] { app->postSuspendRequest(); }).join();
    std::thread other([&] {
        // The resume comes only after the pump has frozen the program.
        test::eventually([&] { return host.suspendedCalls > 0; });
        std::this_thread::sleep_for(30ms);
        app->postResumeRequest();
    });
    EXPECT_TRUE(app->idle());
    other.join();
    EXPECT_EQ(host.events(), (Events{"suspended", "resumed"}));
    EXPECT_FALSE(app->suspended());

    // Duplicates are ignored: no second notification.
    app->postResumeRequest();
    EXPECT_TRUE(app->idle());
    EXPECT_EQ(host.events().size(), 2u);

    std::thread([&] { app->postEndRequest(); }).join();
    EXPECT_FALSE(app->idle());
    EXPECT_FALSE(app->running());
    EXPECT_EQ(app->debugHost(), nullptr);
    EXPECT_FALSE(app->idle()) << "the end is final";

    app->reportError("late");
    EXPECT_EQ(app->reportInfo("late"), 0);
    app->logText("late");
    app->debugStatement(1, 2);
    EXPECT_EQ(host.events().size(), 2u) << "no notifications after the end";
}

// User events arrive every 5 ms, yet delay(250) must not return early on any of them. It may take
// 10 ms less than asked, and the 2 s bound only allows for slow machines. Zero and negative delays
// return true at once.
TEST_F(AppRuntimeTest, DelayWaitsAboutTheTimeWhileEventsKeepArriving) {
    std::atomic<bool> done{false};
    std::thread noise([&] {
        while (!done) {
            SDL_Event e{};
            e.type = SDL_USEREVENT;
            SDL_PushEvent(&e);
            std::this_thread::sleep_for(5ms);
        }
    });
    const auto start = Clock::now();
    const bool goOn = app->delay(250);
    const auto elapsed = Clock::now() - start;
    done = true;
    noise.join();
    EXPECT_TRUE(goOn);
    EXPECT_GE(elapsed, 240ms);
    EXPECT_LT(elapsed, 2s);

    EXPECT_TRUE(app->delay(0));
    EXPECT_TRUE(app->delay(-5));
}

// suspend() on the test thread notifies the host directly. The 20 ms delay cannot finish until the
// resume that is posted after 300 ms, so at least 290 ms pass.
TEST_F(AppRuntimeTest, DelayDoesNotEndWhileSuspended) {
    app->suspend();
    const auto start = Clock::now();
    std::thread other([&] {
        std::this_thread::sleep_for(300ms);
        app->postResumeRequest();
    });
    EXPECT_TRUE(app->delay(20));
    const auto elapsed = Clock::now() - start;
    other.join();
    EXPECT_GE(elapsed, 290ms);
    EXPECT_LT(elapsed, 2s);
    EXPECT_EQ(host.events(), (Events{"suspended", "resumed"}));
}

// An end request posted after 50 ms makes a 10 s delay return false well before its time.
TEST_F(AppRuntimeTest, EndRequestCutsDelayShort) {
    const auto start = Clock::now();
    std::thread other([&] {
        std::this_thread::sleep_for(50ms);
        app->postEndRequest();
    });
    EXPECT_FALSE(app->delay(10000));
    other.join();
    EXPECT_LT(Clock::now() - start, 2s);
}

// stop() suspends and then blocks. It returns true after a resume and false after an end request.
// The second call raises suspendedCalls to 2, which is why the ender waits for more than 1.
TEST_F(AppRuntimeTest, StopWaitsUntilResumedOrEnded) {
    std::thread other([&] {
        test::eventually([&] { return host.suspendedCalls > 0; });
        app->postResumeRequest();
    });
    EXPECT_TRUE(app->stop());
    other.join();
    EXPECT_EQ(host.events(), (Events{"suspended", "resumed"}));

    std::thread ender([&] {
        test::eventually([&] { return host.suspendedCalls > 1; });
        app->postEndRequest();
    });
    EXPECT_FALSE(app->stop());
    ender.join();
}

// Both SDL_QUIT and a window-close event ask the prompt as an OK/Cancel warning, with the title as
// caption. Cancel (false) keeps the program running; OK (true) ends it and detaches the host.
TEST_F(AppRuntimeTest, ClosePromptCancelKeepsRunningOkEnds) {
    ASSERT_NE(app->window(), nullptr);
    std::vector<std::string> asked;
    bool answer = false;
    setDialogResponder([&](const DialogRequest& r) {
        EXPECT_EQ(r.icon, DialogIcon::Warning);
        EXPECT_TRUE(r.okCancel);
        asked.push_back(std::string(r.caption) + "|" + std::string(r.text));
        return answer;
    });
    app->setTitle("Marbles", "Really quit?");
    EXPECT_EQ(app->title(), "Marbles");
    EXPECT_EQ(app->closePrompt(), "Really quit?");

    SDL_Event windowClose{};
    windowClose.type = SDL_WINDOWEVENT;
    windowClose.window.event = SDL_WINDOWEVENT_CLOSE;
    windowClose.window.windowID = SDL_GetWindowID(app->window());

    pushQuit();
    push(windowClose);
    EXPECT_TRUE(app->idle());
    EXPECT_TRUE(app->running());
    EXPECT_EQ(asked, (std::vector<std::string>{"Marbles|Really quit?", "Marbles|Really quit?"}));

    answer = true;
    push(windowClose);
    EXPECT_FALSE(app->idle());
    EXPECT_EQ(app->debugHost(), nullptr);
}

// An empty prompt text means a quit ends the program at once, without calling the responder.
TEST_F(AppRuntimeTest, CloseWithoutPromptEndsWithoutAsking) {
    bool asked = false;
    setDialogResponder([&](const DialogRequest&) { return asked = true; });
    app->setTitle("Marbles", "");
    pushQuit();
    EXPECT_FALSE(app->idle());
    EXPECT_FALSE(asked);
}

// reportError notifies the host of the suspension before the error itself, then posts an end
// request. That is why idle() returns false even though the runtime is suspended. A second report
// while already suspended does not raise suspendedCalls.
TEST_F(AppRuntimeTest, ErrorReportSuspendsPostsEndAndIsSerious) {
    app->reportError("Entity does not exist");
    EXPECT_TRUE(app->suspended());
    EXPECT_EQ(host.events(), (Events{"suspended", "error Entity does not exist"}));
    // A second report while suspended does not suspend again.
    app->reportError("again");
    EXPECT_EQ(host.events().back(), "error again");
    EXPECT_EQ(host.suspendedCalls, 1);
    EXPECT_FALSE(app->idle()) << "the posted end request ends the program even while suspended";
    EXPECT_EQ(app->debugHost(), nullptr);
}

// reportInfo also suspends first and passes on the host's return value; the next idle() still
// returns false.
TEST_F(AppRuntimeTest, InfoReportReturnsTheHostsAnswer) {
    host.messageResult = 7;
    EXPECT_EQ(app->reportInfo("Program has ended"), 7);
    EXPECT_EQ(host.events(), (Events{"suspended", "info Program has ended"}));
    EXPECT_FALSE(app->idle());
}

// The hooks reach the host in call order, with their arguments unchanged.
TEST_F(AppRuntimeTest, DebuggerHooksAndLogReachTheHost) {
    app->debugStatement(3, 4);
    app->debugEnterFrame(5, 6, 7);
    app->debugLeaveFrame();
    app->logText("Active strings :0");
    EXPECT_EQ(host.events(), (Events{"statement 3 4", "enter 5 6 7", "leave", "log Active strings :0"}));
}

// With a null host, reports neither suspend nor block, reportInfo gives 0, and the runtime keeps
// running.
TEST(AppRuntimeWithoutHost, ReportsDoNothing) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    auto app = AppRuntime::create("", nullptr);
    ASSERT_NE(app, nullptr);
    app->reportError("x");
    EXPECT_EQ(app->reportInfo("x"), 0);
    EXPECT_FALSE(app->suspended());
    EXPECT_TRUE(app->idle());
}

// Losing focus suspends only with auto-suspend on and the window shown. The last loss and the
// regain are both pushed before one idle(), so that single pump suspends and resumes, and the
// runtime ends up not suspended.
TEST_F(AppRuntimeTest, FocusSuspendsOnlyWithAutoSuspend) {
    ASSERT_NE(app->window(), nullptr);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(app->window());

    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(focus);
    EXPECT_TRUE(app->idle());
    EXPECT_FALSE(app->suspended()) << "auto-suspend is off without graphics";

    app->setAutoSuspend(true);
    push(focus);
    EXPECT_TRUE(app->idle());
    EXPECT_FALSE(app->suspended()) << "a hidden window could never get the focus back to resume";

    SDL_ShowWindow(app->window());
    push(focus);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    push(focus);
    EXPECT_TRUE(app->idle());
    EXPECT_FALSE(app->suspended());
    EXPECT_EQ(host.events(), (Events{"suspended", "resumed"}));
}

// ---- input -------------------------------------------------------------------

class RecordingSink final : public InputSink {
public:
    void keyDown(int key) override { events.push_back("down " + std::to_string(key)); }
    void keyUp(int key) override { events.push_back("up " + std::to_string(key)); }
    void mouseMoved(int x, int y) override {
        events.push_back("move " + std::to_string(x) + " " + std::to_string(y));
    }
    void mouseButton(int button, bool down) override {
        events.push_back("button " + std::to_string(button) + (down ? " down" : " up"));
    }
    void mouseWheel(int delta) override { events.push_back("wheel " + std::to_string(delta)); }
    // A reset is recorded as its own entry, so tests can see exactly where suspend and resume
    // cleared the devices.
    void resetDevices() override { events.push_back("reset"); }
    Events events;
};

class AppRuntimeInputTest : public AppRuntimeTest {
protected:
    // The base SetUp runs first, then the sink is attached. The assertion stops input tests when
    // no window could be opened.
    void SetUp() override {
        AppRuntimeTest::SetUp();
        ASSERT_NE(app->window(), nullptr);
        app->setInputSink(&sink);
    }
    // The state is derived from the type, so a key-up event never claims to be pressed. `repeat`
    // marks the auto-repeats that the runtime must drop.
    void key(Uint32 type, SDL_Scancode code, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        push(e);
    }
    void motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    RecordingSink sink;
};

// Repeats and the unknown scancode produce nothing. Right Ctrl arrives as 157 both down and up,
// and A as 30.
TEST_F(AppRuntimeInputTest, KeysWithoutRepeatsOrUnknownKeys) {
    key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL);
    key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, true);
    key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, true);
    key(SDL_KEYUP, SDL_SCANCODE_RCTRL);
    key(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN);
    key(SDL_KEYDOWN, SDL_SCANCODE_A);
    EXPECT_TRUE(app->idle());
    EXPECT_EQ(sink.events, (Events{"down 157", "up 157", "down 30"}));
}

// Events pushed while suspended are never delivered. The suspend and the resume each reset the
// devices once. With the sink removed, input is dropped without a call.
TEST_F(AppRuntimeInputTest, NothingArrivesWhileSuspendedAndDevicesReset) {
    app->suspend();
    key(SDL_KEYDOWN, SDL_SCANCODE_A);
    motion(1, 1);
    app->postResumeRequest();
    EXPECT_TRUE(app->idle());
    EXPECT_EQ(sink.events, (Events{"reset", "reset"}));
    app->setInputSink(nullptr);
    key(SDL_KEYDOWN, SDL_SCANCODE_A);
    EXPECT_TRUE(app->idle());
    EXPECT_EQ(sink.events.size(), 2u);
}

// With an 800x600 client and 400x300 graphics, ScaledWindow halves the coordinates with integer
// division: 101,51 gives 50,25. Results are clamped to 0..width-1 and 0..height-1, so 800,600
// gives 399,299 and -3,-1 gives 0,0. Window passes positions through unscaled but still clamps, so
// x 500 becomes 399.
TEST_F(AppRuntimeInputTest, MousePositionsMapToGraphicsAndClamp) {
    SDL_SetWindowSize(app->window(), 800, 600);
    app->setGraphicsSize(400, 300);
    const struct {
        GraphicsKind kind;
        int x, y;
        const char* expected;
    } cases[] = {
        // A client area twice the graphics size: the right edge is width - 1.
        {GraphicsKind::ScaledWindow, 799, 599, "move 399 299"},
        {GraphicsKind::ScaledWindow, 800, 600, "move 399 299"},
        {GraphicsKind::ScaledWindow, 101, 51, "move 50 25"},
        {GraphicsKind::ScaledWindow, -3, -1, "move 0 0"},
        {GraphicsKind::Window, 101, 51, "move 101 51"},
        {GraphicsKind::Window, 500, 20, "move 399 20"},
    };
    for (const auto& c : cases) {
        sink.events.clear();
        app->setGraphicsKind(c.kind);
        motion(c.x, c.y);
        EXPECT_TRUE(app->idle());
        EXPECT_EQ(sink.events, Events{c.expected}) << c.x << "," << c.y;
    }
}

// Only buttons 1 to 3 are reported; the X1 pair yields no events. The wheel uses preciseY at 120
// per notch: 1 gives 120 and -2 gives -240. A flipped direction negates the value, so 1 gives
// -120. Each 0.25 gives 30 on its own, even though its integer y is 0.
TEST_F(AppRuntimeInputTest, ButtonsAndWheel) {
    for (Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1}) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = b;
        push(e);
        e.type = SDL_MOUSEBUTTONUP;
        push(e);
    }
    const struct {
        float notches;
        bool flipped;
    } wheels[] = {{1, false}, {-2, false}, {1, true}, {0.25f, false}, {0.25f, false}};
    for (const auto& w : wheels) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = static_cast<Sint32>(w.notches);
        e.wheel.preciseY = w.notches;
        e.wheel.direction = w.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        push(e);
    }
    EXPECT_TRUE(app->idle());
    EXPECT_EQ(sink.events, (Events{"button 1 down", "button 1 up", "button 2 down", "button 2 up", "button 3 down",
                                   "button 3 up", "wheel 120", "wheel -240", "wheel -120", "wheel 30", "wheel 30"}));
}

// Every graphics kind, including NoGraphics with a width of 0, must accept pointer changes and
// mouse moves, and idle() must still return true.
TEST_F(AppRuntimeTest, PointerAndMouseMovesAreSafeInEveryKind) {
    for (auto kind : {GraphicsKind::NoGraphics, GraphicsKind::ScaledWindow, GraphicsKind::Window,
                      GraphicsKind::FullScreen}) {
        app->setGraphicsKind(kind);
        app->setGraphicsSize(kind == GraphicsKind::NoGraphics ? 0 : 400, 300);
        app->setPointerVisible(false);
        EXPECT_FALSE(app->pointerVisible());
        app->moveMouse(10, 10);
        app->setPointerVisible(true);
        EXPECT_TRUE(app->idle());
    }
}

}  // namespace
}  // namespace trelm
