// The run from the inside: library order, start-up failures, the ways a run
// ends, and the system commands called from a C++ entry.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <array>
#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include "commands/string_commands.hpp"
#include "language/language_library.hpp"
#include "language/runtime_string.hpp"
#include "platform/app_runtime.hpp"
#include "recording_host.hpp"
#include "startup/command_line.hpp"
#include "startup/host_runtime.hpp"
#include "startup/run.hpp"
#include "startup/run_context.hpp"
#include "core/run_state.hpp"
#include "core/runtime_error.hpp"
#include "startup/system_commands.hpp"

namespace trelm {
namespace {

using testing_support::RecordingHost;

// --- library sequence -------------------------------------------------------

std::vector<std::string> g_events;
// Index into kWords of the fake library whose create returns false; -1 matches no index (0..11),
// so by default every create succeeds.
int g_failAt = -1;
// Index whose create throws, and below, index whose destroy throws; both are checked after the
// event is recorded, so the throwing call still appears in g_events.
int g_createThrowsAt = -1;
int g_destroyThrowsAt = -1;

// Library names in creation order; the position doubles as the template argument I, so
// fakeCreate<9> is "audio".
constexpr std::array<const char*, 12> kWords = {"basic",   "math",  "string", "stream", "sockets", "filesystem",
                                               "bank",    "graphics", "input", "audio", "multiplay", "trelm3d"};

// Records "create <name>" first, then throws or returns false depending on the globals; returning
// I != g_failAt makes exactly one library fail when g_failAt is set.
template <int I>
bool fakeCreate() {
    g_events.push_back(std::string("create ") + kWords[I]);
    if (I == g_createThrowsAt) throw std::runtime_error("create threw");
    return I != g_failAt;
}
template <int I>
void fakeDestroy() {
    g_events.push_back(std::string("destroy ") + kWords[I]);
    if (I == g_destroyThrowsAt) throw std::runtime_error("destroy threw");
}

// Expands one CommandLibrary per index 0..11 with that index's fake create and destroy, then
// appends an all-null entry, giving 13 slots.
template <int... I>
std::array<CommandLibrary, 13> makeLibraries(std::integer_sequence<int, I...>) {
    return {CommandLibrary{kWords[I], nullptr, fakeCreate<I>, fakeDestroy<I>}...,
            CommandLibrary{nullptr, nullptr, nullptr, nullptr}};
}

class LibrarySequence : public testing::Test {
protected:
    // The g_ globals outlive each test, so they are reset here; otherwise one test's failing index
    // would leak into the next.
    void SetUp() override {
        g_events.clear();
        g_failAt = -1;
        g_createThrowsAt = -1;
        g_destroyThrowsAt = -1;
        libs_ = makeLibraries(std::make_integer_sequence<int, 12>());
        // ptrs_ points into libs_, a member array, so the pointers stay valid for the fixture's
        // lifetime.
        for (std::size_t i = 0; i < libs_.size(); ++i) ptrs_[i] = &libs_[i];
        // If no AppRuntime can be made, ASSERT_TRUE stops the test before run() could dereference
        // a null app_.
        app_ = AppRuntime::create("", &host_);
        ASSERT_TRUE(app_);
    }
    // Returns the run's result text; the tests below expect nullptr for a normal end or an end
    // request, and the error text otherwise.
    const char* run(void (*entry)()) { return runLibrarySequence(ptrs_, *app_, true, entry); }

    RecordingHost host_;
    std::array<CommandLibrary, 13> libs_;
    std::array<const CommandLibrary*, 13> ptrs_;
    std::unique_ptr<AppRuntime> app_;
};

// Expected order: 12 creates, the entry, then 12 destroys from trelm3d back to basic; a normal end
// sends exactly one non-serious "Program has ended".
TEST_F(LibrarySequence, CreatesInOrderAndDestroysInReverse) {
    EXPECT_EQ(run([] { g_events.push_back("entry"); }), nullptr);
    std::vector<std::string> expected;
    for (const char* w : kWords) expected.push_back(std::string("create ") + w);
    expected.push_back("entry");
    for (auto it = kWords.rbegin(); it != kWords.rend(); ++it) expected.push_back(std::string("destroy ") + *it);
    EXPECT_EQ(g_events, expected);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, "Program has ended");
    EXPECT_FALSE(host_.messages[0].serious);
}

TEST_F(LibrarySequence, AFailedCreationUndoesTheOthersAndSkipsTheProgram) {
    // Audio is index 9: creates 0..9 are recorded (9 records before returning false), but destroys
    // run only from 8 down, so the library that failed is never destroyed, and the entry never
    // runs.
    g_failAt = 9;  // audio
    EXPECT_STREQ(run([] { g_events.push_back("entry"); }), "Unable to start program");
    std::vector<std::string> expected;
    for (int i = 0; i <= 9; ++i) expected.push_back(std::string("create ") + kWords[i]);
    for (int i = 8; i >= 0; --i) expected.push_back(std::string("destroy ") + kWords[i]);
    EXPECT_EQ(g_events, expected);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, "Startup Error: audio_create failed");
    EXPECT_FALSE(host_.messages[0].serious);
}

TEST_F(LibrarySequence, ARuntimeErrorEndsTheRunWithItsMessage) {
    // The runtime error's text becomes both the result and the single serious message; "destroy
    // basic" last shows teardown reached index 0.
    const char* result = run([] { raiseRuntimeError("Entity does not exist"); });
    EXPECT_STREQ(result, "Entity does not exist");
    EXPECT_EQ(host_.errors(), std::vector<std::string>{"Entity does not exist"});
    EXPECT_EQ(g_events.back(), "destroy basic");
}

TEST_F(LibrarySequence, AnEndRequestBeforeTheStartSkipsTheProgram) {
    // An end posted before the run still creates and destroys the libraries but skips the entry,
    // and counts as a normal end (nullptr).
    app_->postEndRequest();
    EXPECT_EQ(run([] { g_events.push_back("entry"); }), nullptr);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "entry"), 0);
    EXPECT_EQ(g_events.back(), "destroy basic");
}

// Destroy events from index last down to 0; destroysFrom(3) gives stream, string, math, basic.
std::vector<std::string> destroysFrom(int last) {
    std::vector<std::string> out;
    for (int i = last; i >= 0; --i) out.push_back(std::string("destroy ") + kWords[i]);
    return out;
}

// Last n events; n is clamped to the size, so asking for more than there are returns them all
// instead of iterating before begin().
std::vector<std::string> tail(const std::vector<std::string>& events, std::size_t n) {
    return {events.end() - static_cast<std::ptrdiff_t>(std::min(n, events.size())), events.end()};
}

// Whatever ends a run, every created library is destroyed in reverse, the
// run's context is gone, and the host's requests no longer reach the window.
TEST_F(LibrarySequence, AnyExceptionStillTearsTheRunDown) {
    EXPECT_THROW(run([] {
        cmd_CreateTimer(50);  // left running: the run's end stops it
        EXPECT_TRUE(runActive());
        throw std::runtime_error("from the entry");
    }), std::runtime_error);
    EXPECT_EQ(tail(g_events, 12), destroysFrom(11));
    EXPECT_FALSE(runActive());
    EXPECT_EQ(RunContext::current(), nullptr);
    EXPECT_EQ(currentApp(), nullptr);
    // After the app is freed, these host requests must find no run and touch nothing; the test
    // passes by not crashing.
    app_.reset();
    runtimeGetRuntime()->requestEnd();  // nothing to reach: no use of the freed window
    runtimeGetRuntime()->requestSuspend();
}

TEST_F(LibrarySequence, ACreateOrDestroyThatThrowsStillUndoesTheOthers) {
    // Sockets (index 4) throws after its event is recorded: the exception leaves run, and only
    // 3..0 are destroyed.
    g_createThrowsAt = 4;  // sockets
    EXPECT_THROW(run([] { g_events.push_back("entry"); }), std::runtime_error);
    std::vector<std::string> expected;
    for (int i = 0; i <= 4; ++i) expected.push_back(std::string("create ") + kWords[i]);
    for (const std::string& d : destroysFrom(3)) expected.push_back(d);
    EXPECT_EQ(g_events, expected);
    EXPECT_FALSE(runActive());

    g_events.clear();
    g_createThrowsAt = -1;
    // Bank (index 6) throws while destroying; the other 11 destroys must still happen, and that
    // exception must be the one that leaves run, so returning normally is reported as a failure.
    g_destroyThrowsAt = 6;  // bank
    try {
        run([] { g_events.push_back("entry"); });
        ADD_FAILURE() << "the destroy's exception was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "destroy threw");
    }
    EXPECT_EQ(tail(g_events, 12), destroysFrom(11));
    EXPECT_FALSE(runActive());
}

// --- whole runs with C++ entries ----------------------------------------------

RecordingHost* g_host = nullptr;

// Entries are captureless lambdas converted to function pointers, so the host is published through
// g_host for entries that write to it directly; it is cleared after the run.
void runWithHost(RecordingHost& host, void (*entry)(), const char* commandLine = "") {
    g_host = &host;
    runtimeGetRuntime()->runModule(entry, commandLine, &host);
    g_host = nullptr;
}

// Turns a command's RuntimeString result into a std::string through takeString, so tests can
// compare plain text.
std::string str(RuntimeString* s) { return takeString(s); }

// "   -opt  a  " becomes "-opt  a": leading and trailing spaces go, inner spacing stays. The
// unreferenced string counts as one active string while running, yet none are alive once the run
// ends.
TEST(Run, CommandLineIsTrimmedAndStringsAreReleasedAtTheEnd) {
    RecordingHost host;
    runWithHost(host, [] {
        cmd_DebugLog(cmd_CommandLine());
        newString("left in a variable");
        cmd_RuntimeStats();
    }, "   -opt  a  ");
    ASSERT_GE(host.logs.size(), 2u);
    EXPECT_EQ(host.logs[0], "-opt  a");
    EXPECT_EQ(host.logs[1], "Active strings :1");
    EXPECT_EQ(liveStringCount(), 0);
}

// 300 bytes arrive as the first 255; the DebugLog after the error must never run. An empty text
// still yields one serious, empty error.
TEST(Run, RuntimeErrorCarriesAtMost255Bytes) {
    RecordingHost host;
    runWithHost(host, [] {
        cmd_RuntimeError(newString(std::string(300, 'x')));
        cmd_DebugLog(newString("not reached"));
    });
    ASSERT_EQ(host.errors().size(), 1u);
    EXPECT_EQ(host.errors()[0], std::string(255, 'x'));
    EXPECT_TRUE(host.logs.empty());

    RecordingHost empty;
    runWithHost(empty, [] { cmd_RuntimeError(newString("")); });
    EXPECT_EQ(empty.errors(), std::vector<std::string>{""});
}

// A command out of memory ends a C++ program's run as it ends a module's,
// instead of unwinding out of the run.
TEST(Run, ACommandOutOfMemoryEndsTheRunWithThatError) {
    // Asks cmd_String for 2147483647 repeats of a 3-byte string; the run must end with a serious
    // "Out of memory" and leave no live strings.
    RecordingHost host;
    runWithHost(host, [] {
        takeString(cmd_String(newString("abc"), 2147483647));
        cmd_DebugLog(newString("not reached"));
    });
    EXPECT_EQ(host.errors(), std::vector<std::string>{"Out of memory"});
    EXPECT_TRUE(host.logs.empty());
    EXPECT_EQ(liveStringCount(), 0);
}

// End stops the program with no message at all, not even the non-serious end notice.
TEST(Run, EndIsQuietAndNoProgramEndedIsReported) {
    RecordingHost host;
    runWithHost(host, [] {
        cmd_End();
        cmd_DebugLog(newString("not reached"));
    });
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.logs.empty());
}

// Before the run the caller traps division by zero and rounds upward; inside, 1/0 must give
// infinity without trapping and rounding must be to nearest; afterwards the caller's settings must
// be back.
TEST(Run, FloatsRoundToNearestWithExceptionsMaskedDuringTheRunOnly) {
    RecordingHost host;
    // A caller that traps division by zero and rounds upwards gets that back after the run.
    feenableexcept(FE_DIVBYZERO);
    std::fesetround(FE_UPWARD);
    runWithHost(host, [] {
        volatile float zero = 0.0f;
        float inf = 1.0f / zero;
        cmd_DebugLog(newString(std::isinf(inf) ? "inf" : "finite"));
        cmd_DebugLog(newString(std::fegetround() == FE_TONEAREST ? "nearest" : "other"));
    });
    const bool restored = std::fegetround() == FE_UPWARD && (fegetexcept() & FE_DIVBYZERO);
    // Resets to the default environment before the checks, so a failed expectation cannot leave
    // the trap enabled for later tests.
    std::fesetenv(FE_DFL_ENV);
    EXPECT_TRUE(restored);
    EXPECT_EQ(host.logs, (std::vector<std::string>{"inf", "nearest"}));
    EXPECT_TRUE(host.errors().empty());
}

// Setting an empty value reads back as empty, like an unset variable; a name containing '=' must
// not create a variable "BAD". APPDIR must match in either case, be non-empty and end with '/',
// and an unknown property like direct3d7 gives "".
TEST(Run, EnvironmentAndSystemProperties) {
    RecordingHost host;
    runWithHost(host, [] {
        cmd_SetEnv(newString("TRELM_TEST_VAR"), newString("value 1"));
        cmd_DebugLog(cmd_GetEnv(newString("TRELM_TEST_VAR")));
        cmd_SetEnv(newString("TRELM_TEST_VAR"), newString(""));
        cmd_DebugLog(cmd_GetEnv(newString("TRELM_TEST_VAR")));
        cmd_DebugLog(cmd_GetEnv(newString("TRELM_SURELY_UNSET_VARIABLE")));
        cmd_SetEnv(newString("BAD=NAME"), newString("x"));
        std::string upper = str(cmd_SystemProperty(newString("APPDIR")));
        std::string lower = str(cmd_SystemProperty(newString("appdir")));
        cmd_DebugLog(newString(upper == lower && !upper.empty() && upper.back() == '/' ? "appdir ok" : upper));
        cmd_DebugLog(cmd_SystemProperty(newString("direct3d7")));
    });
    EXPECT_EQ(host.logs, (std::vector<std::string>{"value 1", "", "", "appdir ok", ""}));
    EXPECT_EQ(std::getenv("BAD"), nullptr);
}

// At 100 ticks per second a tick is 10 ms. The fastest of five waits must report 1 tick; after a
// 95 ms delay at least 8 must have gone by. The unknown property logs "" first, so fast and slow
// are logs[1] and logs[2].
TEST(Run, TimersCountTicksBetweenWaits) {
    RecordingHost host;
    runWithHost(host, [] {
        std::int32_t t = cmd_CreateTimer(100);
        cmd_WaitTimer(t);  // line up with a tick
        // A program that keeps up sees one tick per wait (at least once, on a busy machine).
        std::int32_t fast = 1000;
        for (int i = 0; i < 5; ++i) fast = std::min(fast, cmd_WaitTimer(t));
        cmd_Delay(95);
        std::int32_t slow = cmd_WaitTimer(t);
        cmd_FreeTimer(t);
        cmd_FreeTimer(t);  // already freed: nothing
        cmd_FreeTimer(0);
        cmd_DebugLog(cmd_SystemProperty(newString("unknown")));
        g_host->logs.push_back(std::to_string(fast));
        g_host->logs.push_back(std::to_string(slow));
        cmd_CreateTimer(60);  // left alive: the run frees it
    });
    ASSERT_EQ(host.logs.size(), 3u);
    EXPECT_EQ(host.logs[1], "1");
    EXPECT_GE(std::stoi(host.logs[2]), 8);  // ~10 ticks went by while the program was slow
    EXPECT_TRUE(host.errors().empty());
}

// Delay and MilliSecs keep one clock: a program never measures a Delay short.
TEST(Run, ADelayLastsAtLeastItsMillisecondsByMilliSecs) {
    RecordingHost host;
    runWithHost(host, [] {
        for (int i = 0; i < 40; ++i) {
            const std::int32_t n = 1 + i % 7;
            const std::int32_t before = cmd_MilliSecs();
            cmd_Delay(n);
            const std::int32_t took = cmd_MilliSecs() - before;
            if (took < n) g_host->logs.push_back(std::to_string(n) + " took " + std::to_string(took));
        }
    });
    EXPECT_EQ(host.logs, std::vector<std::string>{});
    EXPECT_TRUE(host.errors().empty());
}

// Rate 0 reports a divide by zero rather than the range message; -5 and 1001 fall outside 1..1000.
TEST(Run, TimerRatesOutOfRangeAreRuntimeErrors) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "Integer divide by zero"},
        {-5, "Timer rate must be from 1 to 1000 ticks per second"},
        {1001, "Timer rate must be from 1 to 1000 ticks per second"},
    };
    for (auto [rate, message] : cases) {
        RecordingHost host;
        // A static is used because the entry lambda must stay captureless to convert to a function
        // pointer.
        static std::int32_t s_rate;
        s_rate = rate;
        runWithHost(host, [] { cmd_CreateTimer(s_rate); });
        EXPECT_EQ(host.errors(), std::vector<std::string>{message}) << rate;
    }
}

// With the end already requested, a 10 s delay must stop the program at once, quietly, without
// reaching the log.
TEST(Run, AHostRequestingTheEndStopsADelay) {
    RecordingHost host;
    runWithHost(host, [] {
        runtimeGetRuntime()->requestEnd();
        cmd_Delay(10000);
        cmd_DebugLog(newString("not reached"));
    });
    EXPECT_TRUE(host.logs.empty());
    EXPECT_TRUE(host.errors().empty());
}

// A global keeps the string referenced, so its release can only come from the run's teardown.
RuntimeString* g_kept = nullptr;

// A processor fault inside the run ends it with its message and the same
// teardown as any other end: strings a program kept are released.
TEST(Run, AFaultEndsTheRunWithATeardown) {
    RecordingHost host;
    runWithHost(host, [] {
        g_kept = newString("kept in a global");
        cmd_CreateTimer(50);
        // Writing through address 16 faults; volatile keeps the store from being dropped, and the
        // run must report "Memory access violation" and still free the timer and string.
        volatile std::uintptr_t address = 16;
        *reinterpret_cast<volatile int*>(address) = 1;
        cmd_DebugLog(newString("not reached"));
    });
    EXPECT_EQ(host.errors(), std::vector<std::string>{"Memory access violation"});
    EXPECT_TRUE(host.logs.empty());
    EXPECT_EQ(liveStringCount(), 0);
    EXPECT_FALSE(runActive());
}

// Commands that pump events end the run quietly when the program must stop.
TEST(Run, WaitingCommandsEndQuietlyOnceTheEndIsRequested) {
    // Each entry requests the end and then calls a command that waits; the run must end there with
    // no error, so the log after it never happens.
    const struct {
        const char* name;
        void (*entry)();
    } cases[] = {
        {"Stop", [] { runtimeGetRuntime()->requestEnd(); cmd_Stop(); cmd_DebugLog(newString("not reached")); }},
        {"ExecFile", [] { runtimeGetRuntime()->requestEnd(); cmd_ExecFile(newString("")); cmd_DebugLog(newString("not reached")); }},
        {"_kxDebugStmt", [] { runtimeGetRuntime()->requestEnd(); kxDebugStmt(1, 2); cmd_DebugLog(newString("not reached")); }},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        runWithHost(host, c.entry);
        EXPECT_TRUE(host.logs.empty()) << c.name;
        EXPECT_TRUE(host.errors().empty()) << c.name;
    }
}

// Debug mode is on exactly when the caller passes its own debug host.
TEST(Run, DebugModeOnlyWithTheCallersHost) {
    // Static because the captureless lambda cannot capture; running with nullptr as host must
    // leave debug mode off, and it is off again outside any run.
    static bool seen;
    RecordingHost host;
    runWithHost(host, [] { seen = debugMode(); });
    EXPECT_TRUE(seen);
    runtimeGetRuntime()->runModule([] { seen = debugMode(); }, "", nullptr);
    EXPECT_FALSE(seen);
    EXPECT_FALSE(debugMode());
}

// Closing the window ends a program that is waiting on a timer or a delay.
TEST(Run, ClosingTheWindowEndsWaitTimerAndDelay) {
    // At 20 ticks per second, 200 waits take about 10 s and the delay 10 s; the 5 s bound shows
    // the close event ended each one early.
    const struct {
        const char* name;
        void (*entry)();
    } cases[] = {
        {"WaitTimer", [] {
             std::int32_t t = cmd_CreateTimer(20);
             for (int i = 0; i < 200; ++i) cmd_WaitTimer(t);
             cmd_DebugLog(newString("not reached"));
         }},
        {"Delay", [] {
             cmd_Delay(10000);
             cmd_DebugLog(newString("not reached"));
         }},
    };
    for (const auto& c : cases) {
        static const char* s_name;
        static void (*s_entry)();
        static bool s_windowed;
        s_name = c.name;
        s_entry = c.entry;
        s_windowed = false;
        RecordingHost host;
        const auto started = std::chrono::steady_clock::now();
        runWithHost(host, [] {
            AppRuntime* app = currentApp();
            // Without a display no window opens; s_windowed stays false and the whole test is
            // skipped after the run.
            if (!app->openWindow()) return;  // no display
            s_windowed = true;
            const std::uint32_t id = SDL_GetWindowID(app->window());
            // Pushes an SDL close event for this window after 100 ms, while the entry is already
            // waiting.
            std::thread closer([id] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                SDL_Event close{};
                close.type = SDL_WINDOWEVENT;
                close.window.event = SDL_WINDOWEVENT_CLOSE;
                close.window.windowID = id;
                SDL_PushEvent(&close);
            });
            // Joins the closer thread when the lambda's scope is left, so the std::thread is never
            // destroyed while joinable, which would call std::terminate.
            struct Join {
                std::thread& t;
                ~Join() { t.join(); }
            } join{closer};
            s_entry();
        });
        if (!s_windowed) GTEST_SKIP() << "no display";
        EXPECT_TRUE(host.logs.empty()) << s_name;
        EXPECT_TRUE(host.errors().empty()) << s_name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << s_name;
    }
}

// Suspend, resume and end requests made with no run active must be ignored, so a later run still
// reaches its entry.
TEST(Run, RequestsOutsideARunDoNothing) {
    EXPECT_FALSE(runActive());
    runtimeGetRuntime()->requestSuspend();
    runtimeGetRuntime()->requestResume();
    runtimeGetRuntime()->requestEnd();
    RecordingHost host;
    runWithHost(host, [] { cmd_DebugLog(newString("ran")); });
    EXPECT_EQ(host.logs, std::vector<std::string>{"ran"});
}

// --- command line ---------------------------------------------------------------

TEST(CommandLine, JoinsProcessArguments) {
    // Arguments with spaces and empty ones are quoted; all are joined by single spaces.
    const char* args[] = {"-opt", "a b", "", "z"};
    EXPECT_EQ(joinArguments(args), "-opt \"a b\" \"\" z");
}

}  // namespace
}  // namespace trelm
