// The functions of the built-in "user32.dll": the window calls of programs
// written for the original platform, applied to the runtime window.
//
// Types, for the x86-64 C calling convention: a window handle (HWND) is a
// uintptr_t holding the runtime window's 32-bit X11 id, as SystemProperty
// "AppHWND" gives it; hook handles (HHOOK), WPARAM and ULONG_PTR are uintptr_t,
// LPARAM intptr_t; BOOL, int and LONG are int32_t; UINT and DWORD uint32_t.
// BYTE parameters are taken as uint32_t and only their low 8 bits used, so a
// caller that leaves the rest of the register undefined is read correctly.
// Texts are 64-bit pointers to NUL-terminated bytes.
#pragma once

#include <cstdint>

namespace trelm {

extern "C" {
std::uintptr_t FindWindowA(const char* className, const char* windowName);
std::uintptr_t GetActiveWindow();
std::int32_t GetSystemMetrics(std::int32_t index);
std::int32_t ShowWindow(std::uintptr_t window, std::int32_t command);
std::uintptr_t SetFocus(std::uintptr_t window);
std::uint32_t SetClassLongA(std::uintptr_t window, std::int32_t index, std::int32_t value);
std::int32_t PostMessageA(std::uintptr_t window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
void keybd_event(std::uint32_t virtualKey, std::uint32_t scanCode, std::uint32_t flags, std::uintptr_t extraInfo);
std::int32_t UnhookWindowsHookEx(std::uintptr_t hook);
std::int32_t UnregisterHotKey(std::uintptr_t window, std::int32_t id);
}

// The class name FindWindowA knows the runtime window by.
inline constexpr const char* kRuntimeWindowClass = "Trelm Runtime Class";

}  // namespace trelm
