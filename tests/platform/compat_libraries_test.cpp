/*
 * Tests the Windows-style functions the runtime hands to programs: finding libraries and functions
 * by name, extracting icons into a registry of small handles, and the window calls that act on the
 * runtime's SDL window. IconFiles writes a one-pixel icon and a text file into a folder of its
 * own. WindowCalls adds a runtime window and a RunStateScope that makes that runtime current, and
 * it skips under any driver other than x11. Without a current runtime, the window calls must
 * return zero and do nothing.
 */
#include "platform/compat/compat_libraries.hpp"

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/run_state.hpp"
#include "platform/app_runtime.hpp"
#include "platform/compat/kernel32.hpp"
#include "platform/compat/shell32.hpp"
#include "platform/compat/user32.hpp"
#include "platform/compat/vardx7.hpp"
#include "platform/platform_test_support.hpp"

namespace trelm {
namespace {

namespace fs = std::filesystem;

// Library and function names match without regard to case, but only as whole names: "Keybd_Event"
// finds keybd_event. Exactly four libraries exist. A name without ".dll", another extension or an
// empty name finds nothing. A function of another library, or one missing its A suffix, or with W
// instead, is null.
TEST(CompatLibraries, FindsLibrariesAndFunctionsInAnyCase) {
    const struct {
        const char* library;
        const char* function;
        void* address;
    } cases[] = {
        {"kernel32.dll", "GetPrivateProfileStringA", reinterpret_cast<void*>(&GetPrivateProfileStringA)},
        {"KERNEL32.DLL", "getprivateprofilestringa", reinterpret_cast<void*>(&GetPrivateProfileStringA)},
        {"Kernel32.dll", "WritePrivateProfileStringA", reinterpret_cast<void*>(&WritePrivateProfileStringA)},
        {"kernel32.dll", "GetUserDefaultLangID", reinterpret_cast<void*>(&GetUserDefaultLangID)},
        {"User32.dll", "FindWindowA", reinterpret_cast<void*>(&FindWindowA)},
        {"user32.dll", "GETACTIVEWINDOW", reinterpret_cast<void*>(&GetActiveWindow)},
        {"user32.dll", "GetSystemMetrics", reinterpret_cast<void*>(&GetSystemMetrics)},
        {"user32.dll", "ShowWindow", reinterpret_cast<void*>(&ShowWindow)},
        {"user32.dll", "SetFocus", reinterpret_cast<void*>(&SetFocus)},
        {"user32.dll", "SetClassLongA", reinterpret_cast<void*>(&SetClassLongA)},
        {"user32.dll", "PostMessageA", reinterpret_cast<void*>(&PostMessageA)},
        {"user32.dll", "Keybd_Event", reinterpret_cast<void*>(&keybd_event)},
        {"user32.dll", "UnhookWindowsHookEx", reinterpret_cast<void*>(&UnhookWindowsHookEx)},
        {"user32.dll", "UnregisterHotKey", reinterpret_cast<void*>(&UnregisterHotKey)},
        {"SHELL32.dll", "ExtractIconA", reinterpret_cast<void*>(&ExtractIconA)},
        {"VarDX7.dll", "_SetSystemProperties@20", reinterpret_cast<void*>(&vardx7SetSystemProperties)},
        {"vardx7.dll", "_settexturestagestate@12", reinterpret_cast<void*>(&vardx7SetTextureStageState)},
        {"vardx7.dll", "_SetMipmapLODBias@8", reinterpret_cast<void*>(&vardx7SetMipmapLodBias)},
    };
    for (const auto& c : cases) {
        const CompatLibrary* library = findCompatLibrary(c.library);
        ASSERT_NE(library, nullptr) << c.library;
        EXPECT_EQ(findCompatFunction(*library, c.function), c.address) << c.library << " " << c.function;
    }
    EXPECT_EQ(compatLibraries().size(), 4u);
    for (const char* name : {"kernel32", "kernel32.so", "gdi32.dll", "", "vardx7"})
        EXPECT_EQ(findCompatLibrary(name), nullptr) << name;
    const CompatLibrary* kernel32 = findCompatLibrary("kernel32.dll");
    for (const char* name : {"GetPrivateProfileString", "GetPrivateProfileStringW", "", "ExtractIconA"})
        EXPECT_EQ(findCompatFunction(*kernel32, name), nullptr) << name;
}

// An icon file in a folder of its own.
class IconFiles : public testing::Test {
protected:
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing files.
    void SetUp() override {
        root = fs::temp_directory_path() / ("trelm-icons-" + std::to_string(::getpid()));
        fs::create_directories(root);
        // One 1x1 24-bit image, with its mask row.
        const std::vector<unsigned char> ico = {
            0, 0, 1, 0, 1, 0,                                             // directory: icon, one image
            1, 1, 0, 0, 1, 0, 24, 0, 48, 0, 0, 0, 22, 0, 0, 0,            // entry: 48 bytes at 22
            40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // header
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0x10, 0x20, 0x30, 0, 0, 0, 0, 0};                             // colour row, mask row
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before any test reads it.
        std::ofstream(root / "game.ico", std::ios::binary)
            .write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
        std::ofstream(root / "text.ico") << "not an icon";
        icon = (root / "game.ico").string();
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
    std::string icon;
};

// Handles are small registry ids, and the same file gives the same handle again. The colour bytes
// 0x10, 0x20, 0x30 are stored blue first, so with a clear mask they read back as ARGB 0xff302010.
// Index 0xffffffff returns the image count (1), and index 1 is out of range. A text file, a
// missing file, a folder and a null path all give 0, and unknown handles find no image.
TEST_F(IconFiles, ExtractIconGivesHandlesOfTheRegistry) {
    const std::uintptr_t handle = ExtractIconA(0, icon.c_str(), 0);
    ASSERT_NE(handle, 0u);
    EXPECT_LE(handle, 0x7fffffffu);  // an id, not an address
    const IconImage* image = findIcon(handle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->argb, std::vector<std::uint32_t>{0xff302010});
    EXPECT_EQ(ExtractIconA(0, icon.c_str(), 0), handle);  // the same file again
    EXPECT_EQ(ExtractIconA(0, icon.c_str(), 0xffffffffu), 1u);
    EXPECT_EQ(ExtractIconA(0, icon.c_str(), 1), 0u);
    EXPECT_EQ(ExtractIconA(0, (root / "text.ico").c_str(), 0), 0u);
    EXPECT_EQ(ExtractIconA(0, (root / "text.ico").c_str(), 0xffffffffu), 0u);
    EXPECT_EQ(ExtractIconA(0, (root / "none.ico").c_str(), 0), 0u);
    EXPECT_EQ(ExtractIconA(0, root.c_str(), 0), 0u);
    EXPECT_EQ(ExtractIconA(0, nullptr, 0), 0u);
    EXPECT_EQ(findIcon(0), nullptr);
    EXPECT_EQ(findIcon(handle + 1000000), nullptr);
}

// No runtime is current, so each window call returns 0. The hook and hot-key removals still report
// success (1).
TEST(WindowCallsWithoutARun, FailQuietly) {
    ASSERT_EQ(currentApp(), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, nullptr), 0u);
    EXPECT_EQ(GetActiveWindow(), 0u);
    EXPECT_EQ(GetSystemMetrics(0), 0);
    EXPECT_EQ(ShowWindow(1, 5), 0);
    EXPECT_EQ(SetFocus(1), 0u);
    EXPECT_EQ(SetClassLongA(1, -14, 1), 0u);
    EXPECT_EQ(PostMessageA(1, 128, 1, 1), 0);
    keybd_event(18, 0, 2, 0);
    // Nothing to undo here; the programs only want these gone.
    EXPECT_EQ(UnhookWindowsHookEx(0), 1);
    EXPECT_EQ(UnregisterHotKey(0, 100), 1);
}

// Key-downs are stored as positive and key-ups as negative key numbers, so one vector keeps both
// order and direction.
class RecordingKeys final : public InputSink {
public:
    void keyDown(int key) override { events.push_back(key); }
    void keyUp(int key) override { events.push_back(-key); }
    void mouseMoved(int, int) override {}
    void mouseButton(int, bool) override {}
    void mouseWheel(int) override {}
    std::vector<int> events;
};

// The runtime window under X11 (Xvfb in the test runs); skipped elsewhere.
class WindowCalls : public IconFiles {
protected:
    // The icon files are written first, so icon tests can run against the window. A skip inside
    // SetUp still runs TearDown, which is why TearDown checks app. The emplaced RunStateScope is
    // what makes this runtime the one the window calls act on.
    void SetUp() override {
        IconFiles::SetUp();
        app = AppRuntime::create("", nullptr);
        ASSERT_NE(app, nullptr);
        app->openWindow();
        if (!app->window() || std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "no X11 display";
        app->setTitle("Kamiro - NOVU Games", "");
        state.emplace(RunState{false, app.get(), nullptr});
        id = app->nativeWindowId();
        ASSERT_NE(id, 0u);
    }
    // The run state goes before the runtime, so no call can find a destroyed app. The sink is
    // cleared because RecordingKeys is a local inside a test.
    void TearDown() override {
        state.reset();
        if (app) app->setInputSink(nullptr);
        app.reset();
        IconFiles::TearDown();
    }
    std::unique_ptr<AppRuntime> app;
    std::optional<RunStateScope> state;
    std::uintptr_t id = 0;
};

// Class name and title match without regard to case but in full, and null matches anything. A
// title of "" or "Kamiro" does not match. The window id is the AppHWND property written in
// decimal.
TEST_F(WindowCalls, FindWindowByClassAndTitle) {
    const struct {
        const char* className;
        const char* title;
        bool found;
    } cases[] = {
        {"Trelm Runtime Class", "Kamiro - NOVU Games", true},
        {nullptr, nullptr, true},
        {"TRELM RUNTIME CLASS", nullptr, true},
        {nullptr, "kamiro - novu games", true},
        {"Other Class", nullptr, false},
        {nullptr, "Kamiro", false},
        {"Trelm Runtime Class", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindWindowA(c.className, c.title), c.found ? id : 0u)
            << (c.className ? c.className : "null") << " / " << (c.title ? c.title : "null");
    EXPECT_EQ(std::to_string(id), app->systemProperty("AppHWND"));
}

// The result says whether the window was visible before the call: the first show gives 0 and the
// second gives 1. Command 99 changes nothing and returns 0 even on a shown window. A wrong id or 0
// also gives 0 and leaves the window as it was.
TEST_F(WindowCalls, ShowWindowSaysWhetherItWasVisible) {
    const auto shown = [&] { return (SDL_GetWindowFlags(app->window()) & SDL_WINDOW_SHOWN) != 0; };
    const struct {
        std::int32_t command;
        std::int32_t result;
        bool visibleAfter;
    } steps[] = {
        {5, 0, true},   // SW_SHOW on the hidden window
        {5, 1, true},
        {0, 1, false},  // SW_HIDE
        {0, 0, false},
        {1, 0, true},   // SW_SHOWNORMAL
        {10, 1, true},  // SW_SHOWDEFAULT
        {99, 0, true},  // not a command: nothing happens
    };
    for (const auto& s : steps) {
        EXPECT_EQ(ShowWindow(id, s.command), s.result) << s.command;
        EXPECT_EQ(shown(), s.visibleAfter) << s.command;
    }
    EXPECT_EQ(ShowWindow(id + 1, 0), 0);  // not the runtime window
    EXPECT_TRUE(shown());
    EXPECT_EQ(ShowWindow(0, 0), 0);
}

// Some displays never give focus, hence the skip. SetFocus returns the window that had the focus,
// here the same id, and 0 for an id that is not the runtime's. The made-up keys arrive as Alt up
// (-56), left Windows up (-219), right Ctrl down (157) and A down (30, from low byte 0x41). 0xE8
// sends nothing.
TEST_F(WindowCalls, FocusAndMadeUpKeys) {
    ShowWindow(id, 5);
    SetFocus(id);
    const bool focused = test::eventually([&] {
        app->idle();
        return GetActiveWindow() == id;
    });
    if (!focused) GTEST_SKIP() << "the display gives no input focus";
    EXPECT_EQ(SetFocus(id), id);  // it had the focus already
    EXPECT_EQ(SetFocus(id + 1), 0u);

    RecordingKeys keys;
    app->setInputSink(&keys);
    keybd_event(18, 0, 2, 0);           // Alt released, by virtual key
    keybd_event(0x5B, 0, 2, 0);         // left Windows key released
    keybd_event(0, 0x1D, 1, 0);         // right Ctrl pressed, by extended scan code
    keybd_event(0x141, 0x100, 0, 0);    // only the low bytes count: 'A' by virtual key
    keybd_event(0xE8, 0, 0, 0);         // a virtual key without a key number
    EXPECT_EQ(keys.events, (std::vector<int>{-56, -219, 157, 30}));
}

// Index -14 returns the previous icon: 0 the first time, the handle the second time. The -34 slot
// starts at 0. A value that is no registered icon, the cursor slot and a wrong window all give 0.
// Metrics 0 and 1 are the desktop's width and height, 11 gives 32, and an unknown index gives 0.
TEST_F(WindowCalls, IconsAndMetrics) {
    const std::uintptr_t handle = ExtractIconA(id, icon.c_str(), 0);
    ASSERT_NE(handle, 0u);
    const auto value = static_cast<std::int32_t>(handle);
    EXPECT_EQ(SetClassLongA(id, -14, value), 0u);
    EXPECT_EQ(SetClassLongA(id, -14, value), static_cast<std::uint32_t>(value));  // the previous icon
    EXPECT_EQ(SetClassLongA(id, -34, value), 0u);
    EXPECT_EQ(SetClassLongA(id, -14, 0x7ffffff0), 0u);  // not an icon
    EXPECT_EQ(SetClassLongA(id, -12, value), 0u);       // the class cursor is the runtime's
    EXPECT_EQ(SetClassLongA(id + 1, -14, value), 0u);
    EXPECT_EQ(PostMessageA(id, 128, 1, static_cast<std::intptr_t>(handle)), 1);
    EXPECT_EQ(PostMessageA(id + 1, 128, 1, static_cast<std::intptr_t>(handle)), 0);

    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    EXPECT_EQ(GetSystemMetrics(0), mode.w);
    EXPECT_EQ(GetSystemMetrics(1), mode.h);
    EXPECT_GT(GetSystemMetrics(0), 0);
    EXPECT_EQ(GetSystemMetrics(11), 32);
    EXPECT_EQ(GetSystemMetrics(12345), 0);
}

}  // namespace
}  // namespace trelm
