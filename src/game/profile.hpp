// The operating system's services the game imports by name, as its user
// library declarations bind them: profile strings, the user's language, and
// the game window's calls.
#pragma once

#include <cstdint>
#include <string>

namespace kamiro {

// Binds the imports; once per run, before any other call here.
void loadGameLibraries();

// GetPrivateProfileStringA: the value, `fallback` when the key is missing.
std::string profileString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& fallback);
void writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);
std::uint32_t userDefaultLangId();
// GetActiveWindow: the window in the foreground of this program (0: none).
std::uintptr_t activeWindow();

// GetSystemMetrics 0 and 1: the desktop's size (0 when unknown).
int desktopWidth();
int desktopHeight();
// ShowWindow, SetFocus.
void showWindow(std::uintptr_t window, int command);
void focusWindow(std::uintptr_t window);
// The window's picture from an icon file, as ExtractIconA, SetClassLongA(-14)
// and the large-picture message set it; false when the file has no icon.
bool setWindowIcon(std::uintptr_t window, const std::string& file);
// keybd_event with key-up: a key the system would otherwise see held.
void releaseKey(std::uint32_t virtualKey);

}  // namespace kamiro
