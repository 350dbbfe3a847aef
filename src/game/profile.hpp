// The operating system's services the game imports by name, as its user
// library declarations bind them: profile strings and the user's language.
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

}  // namespace kamiro
