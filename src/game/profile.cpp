#include "profile.hpp"

#include "trelm/user_libs.hpp"

namespace kamiro {

namespace {

using GetProfile = std::uint32_t(const char*, const char*, const char*, char*, std::uint32_t, const char*);
using WriteProfile = std::int32_t(const char*, const char*, const char*, const char*);
using LangId = std::uint32_t();

GetProfile* getPrivateProfileString = nullptr;
WriteProfile* writePrivateProfileString = nullptr;
LangId* getUserDefaultLangId = nullptr;
using ActiveWindow = std::uintptr_t();
ActiveWindow* getActiveWindow = nullptr;

}  // namespace

void loadGameLibraries() {
    trelm::loadLibs({{"kernel32.dll",
                      {trelm::bindImport("GetPrivateProfileStringA", getPrivateProfileString),
                       trelm::bindImport("WritePrivateProfileStringA", writePrivateProfileString),
                       trelm::bindImport("GetUserDefaultLangID", getUserDefaultLangId)}},
                     {"user32.dll", {trelm::bindImport("GetActiveWindow", getActiveWindow)}}});
}

std::string profileString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& fallback) {
    // The game reads into a 255-byte bank and takes the bytes up to the first zero.
    char buffer[256] = {};
    getPrivateProfileString(section.c_str(), key.c_str(), fallback.c_str(), buffer, 255, file.c_str());
    return buffer;
}

void writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    writePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str());
}

std::uint32_t userDefaultLangId() { return getUserDefaultLangId(); }

std::uintptr_t activeWindow() { return getActiveWindow(); }

}  // namespace kamiro
