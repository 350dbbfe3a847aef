/*
 * Reaches the operating system through functions imported by name. loadGameLibraries has
 * trelm::loadLibs fill one function pointer per import from kernel32, user32 and shell32, and each
 * wrapper below forwards its arguments through one of those pointers. The pointers are null until
 * that binding, so loadGameLibraries has to come before any other call here.
 */
#include "profile.hpp"

#include "trelm/user_libs.hpp"

namespace kamiro {

namespace {

using GetProfile = std::uint32_t(const char*, const char*, const char*, char*, std::uint32_t, const char*);
using WriteProfile = std::int32_t(const char*, const char*, const char*, const char*);
using LangId = std::uint32_t();

// Filled by loadGameLibraries; each wrapper below calls through one of these pointers.
GetProfile* getPrivateProfileString = nullptr;
WriteProfile* writePrivateProfileString = nullptr;
LangId* getUserDefaultLangId = nullptr;
using ActiveWindow = std::uintptr_t();
ActiveWindow* getActiveWindow = nullptr;
using SystemMetrics = std::int32_t(std::int32_t);
SystemMetrics* getSystemMetrics = nullptr;
using ShowWindowCall = std::int32_t(std::uintptr_t, std::int32_t);
ShowWindowCall* showWindowCall = nullptr;
using SetFocusCall = std::uintptr_t(std::uintptr_t);
SetFocusCall* setFocusCall = nullptr;
using SetClassLong = std::uint32_t(std::uintptr_t, std::int32_t, std::int32_t);
SetClassLong* setClassLong = nullptr;
using PostMessage = std::int32_t(std::uintptr_t, std::uint32_t, std::uintptr_t, std::intptr_t);
PostMessage* postMessage = nullptr;
using KeybdEvent = void(std::uint32_t, std::uint32_t, std::uint32_t, std::uintptr_t);
KeybdEvent* keybdEvent = nullptr;
using ExtractIcon = std::uintptr_t(std::uintptr_t, const char*, std::uint32_t);
ExtractIcon* extractIcon = nullptr;

// The SetClassLongA index that setWindowIcon writes the icon handle to.
constexpr std::int32_t kClassIcon = -14;
// The message setWindowIcon posts to the window, with 1 as its first parameter and the icon handle
// as its second.
constexpr std::uint32_t kSetIconMessage = 128;
// The keybd_event flag that makes the event a key release instead of a press.
constexpr std::uint32_t kKeyUp = 2;

}  // namespace

// Grouped by library: each bindImport pairs an exported name with the pointer it fills.
void loadGameLibraries() {
    trelm::loadLibs({{"kernel32.dll",
                      {trelm::bindImport("GetPrivateProfileStringA", getPrivateProfileString),
                       trelm::bindImport("WritePrivateProfileStringA", writePrivateProfileString),
                       trelm::bindImport("GetUserDefaultLangID", getUserDefaultLangId)}},
                     {"user32.dll",
                      {trelm::bindImport("GetActiveWindow", getActiveWindow),
                       trelm::bindImport("GetSystemMetrics", getSystemMetrics),
                       trelm::bindImport("ShowWindow", showWindowCall), trelm::bindImport("SetFocus", setFocusCall),
                       trelm::bindImport("SetClassLongA", setClassLong),
                       trelm::bindImport("PostMessageA", postMessage), trelm::bindImport("keybd_event", keybdEvent)}},
                     {"shell32.dll", {trelm::bindImport("ExtractIconA", extractIcon)}}});
}

std::string profileString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& fallback) {
    // The game reads into a 255-byte bank and takes the bytes up to the first zero.
    char buffer[256] = {};
    // Passing 255 for a 256-byte zeroed buffer means buffer[255] is never written, so the string
    // built from the buffer always finds its end inside the array.
    getPrivateProfileString(section.c_str(), key.c_str(), fallback.c_str(), buffer, 255, file.c_str());
    // The conversion copies up to the first zero byte, so a value longer than the buffer comes
    // back cut short.
    return buffer;
}

void writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    writePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str());
}

// These wrappers return the import's result unchanged.
std::uint32_t userDefaultLangId() { return getUserDefaultLangId(); }

std::uintptr_t activeWindow() { return getActiveWindow(); }

// The metrics come straight from the system; no value is cached.
int desktopWidth() { return getSystemMetrics(0); }
int desktopHeight() { return getSystemMetrics(1); }
void showWindow(std::uintptr_t window, int command) { showWindowCall(window, command); }
void focusWindow(std::uintptr_t window) { setFocusCall(window); }

// An icon handle of 0 means the file gave no icon; the window is left unchanged then.
bool setWindowIcon(std::uintptr_t window, const std::string& file) {
    const std::uintptr_t icon = extractIcon(window, file.c_str(), 0);
    if (!icon) return false;
    // The same handle goes both to the window class and, by the posted message, to the window
    // itself.
    setClassLong(window, kClassIcon, static_cast<std::int32_t>(icon));
    postMessage(window, kSetIconMessage, 1, static_cast<std::intptr_t>(icon));
    return true;
}

// Scan code and extra information are 0: only the virtual key and the release flag go to the
// system.
void releaseKey(std::uint32_t virtualKey) { keybdEvent(virtualKey, 0, kKeyUp, 0); }

}  // namespace kamiro
