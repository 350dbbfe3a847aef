#include "platform/paths.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "core/text.hpp"

namespace trelm {

namespace {

// The entry of `folder` that equals `name` ignoring case; empty if none.
std::string findEntry(const std::string& folder, std::string_view name) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
    if (!dir) return {};
    std::string best;
    while (dirent* entry = readdir(dir.get())) {
        std::string_view candidate = entry->d_name;
        if (!equalsIgnoringCase(candidate, name)) continue;
        if (best.empty() || candidate < best) best = candidate;
    }
    return best;
}

}  // namespace

bool pathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

std::string resolvePath(std::string_view path) {
    std::string given(path);
    for (char& c : given)
        if (c == '\\') c = '/';
    if (given.empty() || pathExists(given)) return given;

    // Walk the components; `out` is always a path that exists (or "" for the
    // current folder) followed by a separator when it is not empty.
    std::string out;
    std::size_t i = 0;
    if (given[0] == '/') {
        out = "/";
        while (i < given.size() && given[i] == '/') ++i;
    }
    while (i < given.size()) {
        std::size_t end = given.find('/', i);
        if (end == std::string::npos) end = given.size();
        std::string_view component(given.data() + i, end - i);
        std::string folder = out.empty() ? std::string() : out;
        std::string candidate = folder + std::string(component);
        if (!pathExists(candidate) && component != "." && component != "..") {
            std::string match = findEntry(folder, component);
            if (match.empty()) return folder + given.substr(i);  // the rest as given
            candidate = folder + match;
        }
        out = candidate;
        i = end;
        if (i < given.size()) {
            out += '/';
            while (i < given.size() && given[i] == '/') ++i;
        }
    }
    return out;
}

}  // namespace trelm
