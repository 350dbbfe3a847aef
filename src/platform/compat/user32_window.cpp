// Window calls on the runtime window. A handle that is not the runtime
// window's id is no window here: the call fails as it does for a window that
// does not exist. Everything runs on the main thread, like the window itself.
// Argument types: user32.hpp.
#include <array>
#include <string_view>

#include "core/run_state.hpp"
#include "core/text.hpp"
#include "platform/app_runtime.hpp"
#include "platform/compat/shell32.hpp"
#include "platform/compat/user32.hpp"

namespace trelm {

namespace {

// ShowWindow commands.
enum : std::int32_t {
    kHide = 0, kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3, kShowNoActivate = 4, kShow = 5,
    kMinimize = 6, kShowMinNoActive = 7, kShowNA = 8, kRestore = 9, kShowDefault = 10, kForceMinimize = 11,
};
constexpr std::int32_t kClassIcon = -14;       // GCL_HICON
constexpr std::int32_t kClassSmallIcon = -34;  // GCL_HICONSM
constexpr std::uint32_t kSetIconMessage = 0x80;  // WM_SETICON
constexpr std::uint32_t kExtendedKey = 1, kKeyUp = 2;

AppRuntime* runtimeWindow(std::uintptr_t window) {
    AppRuntime* app = currentApp();
    if (!app || window == 0) return nullptr;
    const std::uint32_t id = app->nativeWindowId();
    return id != 0 && window == id ? app : nullptr;
}

bool showIcon(AppRuntime& app, std::int32_t handle) {
    const IconImage* icon = findIcon(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(handle)));
    return icon && app.setWindowIcon(icon->argb.data(), icon->width, icon->height);
}

// The class icons set with SetClassLongA, which it answers with the previous one.
struct ClassIcons {
    std::uint32_t window = 0;
    std::int32_t large = 0, small = 0;
};
ClassIcons classIcons;

// Virtual-key codes to key numbers, for keybd_event calls that give no scan code.
int keyNumberForVirtualKey(std::uint32_t vk) {
    static constexpr std::array<std::uint8_t, 26> kLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    static constexpr std::array<std::uint8_t, 10> kNumPad = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
    if (vk >= 'A' && vk <= 'Z') return kLetters[vk - 'A'];
    if (vk >= '1' && vk <= '9') return static_cast<int>(vk - '1' + 2);
    if (vk == '0') return 11;
    if (vk >= 0x60 && vk <= 0x69) return kNumPad[vk - 0x60];
    if (vk >= 0x70 && vk <= 0x79) return static_cast<int>(vk - 0x70 + 59);  // F1..F10
    switch (vk) {
    case 0x08: return 14;   // Backspace
    case 0x09: return 15;   // Tab
    case 0x0D: return 28;   // Enter
    case 0x10: case 0xA0: return 42;  // Shift, left Shift
    case 0xA1: return 54;   // right Shift
    case 0x11: case 0xA2: return 29;  // Ctrl, left Ctrl
    case 0xA3: return 157;  // right Ctrl
    case 0x12: case 0xA4: return 56;  // Alt, left Alt
    case 0xA5: return 184;  // right Alt
    case 0x13: return 197;  // Pause
    case 0x14: return 58;   // Caps Lock
    case 0x1B: return 1;    // Escape
    case 0x20: return 57;   // Space
    case 0x21: return 201;  // Page Up
    case 0x22: return 209;  // Page Down
    case 0x23: return 207;  // End
    case 0x24: return 199;  // Home
    case 0x25: return 203;  // Left
    case 0x26: return 200;  // Up
    case 0x27: return 205;  // Right
    case 0x28: return 208;  // Down
    case 0x2C: return 183;  // Print Screen
    case 0x2D: return 210;  // Insert
    case 0x2E: return 211;  // Delete
    case 0x5B: return 219;  // left Windows
    case 0x5C: return 220;  // right Windows
    case 0x5D: return 221;  // Menu
    case 0x6A: return 55;   // keypad *
    case 0x6B: return 78;   // keypad +
    case 0x6D: return 74;   // keypad -
    case 0x6E: return 83;   // keypad .
    case 0x6F: return 181;  // keypad /
    case 0x7A: return 87;   // F11
    case 0x7B: return 88;   // F12
    case 0x90: return 69;   // Num Lock
    case 0x91: return 70;   // Scroll Lock
    case 0xBA: return 39;   // ;
    case 0xBB: return 13;   // =
    case 0xBC: return 51;   // ,
    case 0xBD: return 12;   // -
    case 0xBE: return 52;   // .
    case 0xBF: return 53;   // /
    case 0xC0: return 41;   // `
    case 0xDB: return 26;   // [
    case 0xDC: return 43;   // backslash
    case 0xDD: return 27;   // ]
    case 0xDE: return 40;   // '
    default: return 0;
    }
}

}  // namespace

extern "C" {

std::uintptr_t FindWindowA(const char* className, const char* windowName) {
    AppRuntime* app = currentApp();
    if (!app) return 0;
    const std::uint32_t id = app->nativeWindowId();
    if (id == 0) return 0;
    // Class names and titles match ignoring letter case, as they always have.
    if (className && !equalsIgnoringCase(className, kRuntimeWindowClass)) return 0;
    if (windowName && !equalsIgnoringCase(windowName, app->title())) return 0;
    return id;
}

std::uintptr_t GetActiveWindow() {
    AppRuntime* app = currentApp();
    return app && app->windowHasFocus() ? app->nativeWindowId() : 0;
}

std::int32_t GetSystemMetrics(std::int32_t index) {
    switch (index) {
    case 0:    // SM_CXSCREEN
    case 1: {  // SM_CYSCREEN
        AppRuntime* app = currentApp();
        int width = 0, height = 0;
        if (!app || !app->desktopSize(width, height)) return 0;
        return index == 0 ? width : height;
    }
    case 11: case 12: return 32;  // SM_CXICON, SM_CYICON
    case 13: case 14: return 32;  // SM_CXCURSOR, SM_CYCURSOR
    case 49: case 50: return 16;  // SM_CXSMICON, SM_CYSMICON
    default: return 0;            // unknown here, which the original answers with 0 too
    }
}

std::int32_t ShowWindow(std::uintptr_t window, std::int32_t command) {
    AppRuntime* app = runtimeWindow(window);
    if (!app) return 0;
    AppRuntime::WindowState state;
    switch (command) {
    case kHide: state = AppRuntime::WindowState::Hidden; break;
    case kShowNormal: case kShowDefault: case kRestore: state = AppRuntime::WindowState::Restored; break;
    case kShowMinimized: case kMinimize: case kShowMinNoActive: case kForceMinimize:
        state = AppRuntime::WindowState::Minimised;
        break;
    case kShowMaximized: state = AppRuntime::WindowState::Maximised; break;
    case kShowNoActivate: case kShow: case kShowNA: state = AppRuntime::WindowState::Shown; break;
    default: return 0;
    }
    // The result says whether the window was visible before, as it always has.
    return app->showWindow(state) ? 1 : 0;
}

std::uintptr_t SetFocus(std::uintptr_t window) {
    AppRuntime* app = runtimeWindow(window);
    if (!app) return 0;
    const std::uintptr_t previous = app->windowHasFocus() ? window : 0;
    app->focusWindow();
    return previous;
}

std::uint32_t SetClassLongA(std::uintptr_t window, std::int32_t index, std::int32_t value) {
    AppRuntime* app = runtimeWindow(window);
    // The other class values (cursor, background brush, styles, ...) belong to
    // the original window system; the runtime draws those itself.
    if (!app || (index != kClassIcon && index != kClassSmallIcon)) return 0;
    if (value != 0 && !showIcon(*app, value)) return 0;
    if (classIcons.window != window) classIcons = {static_cast<std::uint32_t>(window), 0, 0};
    std::int32_t& slot = index == kClassIcon ? classIcons.large : classIcons.small;
    const std::int32_t previous = slot;
    slot = value;
    return static_cast<std::uint32_t>(previous);
}

std::int32_t PostMessageA(std::uintptr_t window, std::uint32_t message, std::uintptr_t /*wParam*/,
                          std::intptr_t lParam) {
    AppRuntime* app = runtimeWindow(window);
    if (!app) return 0;
    // The window has one icon for both sizes here. Every other message is
    // accepted and dropped: the runtime window has no window procedure that
    // programs can send to.
    if (message == kSetIconMessage && lParam != 0) showIcon(*app, static_cast<std::int32_t>(lParam));
    return 1;
}

void keybd_event(std::uint32_t virtualKey, std::uint32_t scanCode, std::uint32_t flags, std::uintptr_t) {
    // A made-up key event goes to the window that has the keyboard.
    AppRuntime* app = currentApp();
    if (!app || !app->inputSink() || !app->windowHasFocus()) return;
    const std::uint32_t scan = scanCode & 0xff;
    int key = scan ? static_cast<int>(scan | ((flags & kExtendedKey) ? 0x80 : 0))
                   : keyNumberForVirtualKey(virtualKey & 0xff);
    if (key == 0) return;
    if (flags & kKeyUp) app->inputSink()->keyUp(key);
    else app->inputSink()->keyDown(key);
}

std::int32_t UnhookWindowsHookEx(std::uintptr_t) {
    // No system-wide hook can be installed here (the runtime window sees its
    // own keys), so there is none to remove; programs only want it gone.
    return 1;
}

std::int32_t UnregisterHotKey(std::uintptr_t, std::int32_t) {
    // No system-wide hot key is registered here; the desktop's shortcuts stay
    // the desktop's. Unregistering one is always done.
    return 1;
}

}  // extern "C"

}  // namespace trelm
