// Profile strings: settings in INI files, with the original platform's rules
// for names, values and buffers (ini_document.hpp, profile_buffer.hpp). File
// names go through the runtime's path resolver, relative to the current folder.
// Module code calls these directly, so nothing may leave them as an exception.
// Argument types: kernel32.hpp.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compat/ini_document.hpp"
#include "platform/compat/kernel32.hpp"
#include "platform/compat/profile_buffer.hpp"
#include "platform/compat/profile_cache.hpp"
#include "platform/paths.hpp"

namespace trelm {

namespace {

// Programs may call from threads of their own; each call is one step.
std::mutex profileLock;
ProfileCache& profiles() {
    static ProfileCache cache;
    return cache;
}

}  // namespace

void forgetProfileFiles() {
    std::lock_guard guard(profileLock);
    profiles().clear();
}

extern "C" {

std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* fallback, char* buffer,
                                       std::uint32_t size, const char* file) {
    if (!buffer || size == 0) return 0;
    try {
        std::lock_guard lock(profileLock);
        static const IniDocument none;
        const std::string path = file ? resolvePath(file) : std::string();
        const IniDocument& document = path.empty() ? none : profiles().read(path).document;
        if (!section) {
            const std::vector<std::string_view> names = document.sectionNames();
            return copyProfileList(names, buffer, size);
        }
        if (!key) {
            const std::vector<std::string_view> names = document.keyNames(section);
            return copyProfileList(names, buffer, size);
        }
        if (const auto value = document.value(section, key)) return copyProfileValue(*value, buffer, size);
        // The default loses its trailing blanks, as it always has.
        std::string_view text = fallback ? fallback : "";
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        return copyProfileValue(text, buffer, size);
    } catch (...) {
        return copyProfileValue({}, buffer, size);
    }
}

std::int32_t WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file) {
    // A null section only asks to flush a write cache, and writes here are
    // never held back; the original answers that with 0 too.
    if (!section || !file) return 0;
    try {
        const std::string path = resolvePath(file);
        if (path.empty()) return 0;
        std::lock_guard lock(profileLock);
        const ProfileCache::Result current = profiles().read(path);
        // A file that exists but cannot be read must not be replaced by one
        // that holds only this key.
        if (current.state == ProfileCache::State::Unreadable) return 0;
        IniDocument document = current.document;
        IniDocument::Edit edit;
        if (!key) edit = document.removeSection(section);
        else if (!value) edit = document.removeKey(section, key);
        else edit = document.setValue(section, key, value);
        switch (edit) {
        case IniDocument::Edit::Refused: return 0;
        case IniDocument::Edit::Unchanged: return 1;  // the file is not touched at all
        case IniDocument::Edit::Changed: break;
        }
        return profiles().write(path, std::move(document)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"

}  // namespace trelm
