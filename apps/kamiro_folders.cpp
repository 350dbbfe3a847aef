/*
 * Decides where the game reads its data and where the player's settings and screenshots go.
 * placeGame takes the --data folder, or looks first beside the executable and then under
 * share/kamiro-vesta/data. A folder the user can write to, not found under share, is returned with
 * empty user folders, so everything stays in it. Otherwise it creates the XDG settings and shots
 * folders, copies the shipped settings file on the first run, and returns both paths with trailing
 * separators.
 */
#include "kamiro_folders.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace kamiro {

namespace fs = std::filesystem;

namespace {

const char* const kSettingsFile = "mirk.ini";

// An XDG variable counts only when it holds an absolute path; otherwise the fallback is joined to
// HOME, or to the root folder when HOME is unset or empty. With XDG_CONFIG_HOME unset and
// HOME=/home/p this gives /home/p/.config.
fs::path xdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / fallback;
}

// Joining an empty component appends the separator, so /a/b becomes "/a/b/", ready for file names
// to be appended as plain text.
std::string withSeparator(const fs::path& folder) { return (folder / "").string(); }

}  // namespace

std::optional<Placement> placeGame(const char* requested, std::string& error) {
    std::error_code ec;
    Placement place;
    bool installed = false;
    if (requested) {
        place.data = fs::absolute(requested, ec);
        if (ec || !fs::is_directory(place.data)) {
            error = std::string("no data folder ") + requested;
            return std::nullopt;
        }
    } else {
        // canonical resolves the /proc link and any symlinks to the real program path, so "beside"
        // means beside the actual binary.
        const fs::path exe = fs::canonical("/proc/self/exe", ec);
        if (ec) {
            error = "cannot find the program's own folder";
            return std::nullopt;
        }
        // A build tree or an unpacked archive: data beside the program; installed: under share/.
        const fs::path beside = exe.parent_path() / "data";
        const fs::path shared = exe.parent_path().parent_path() / "share" / "kamiro-vesta" / "data";
        if (fs::is_directory(beside)) {
            place.data = beside;
        } else if (fs::is_directory(shared)) {
            place.data = shared;
            installed = true;
        } else {
            error = "no data folder beside the program or in " + shared.string();
            return std::nullopt;
        }
    }
    // A requested or beside-the-program folder the user can write to keeps settings and shots
    // itself; an installed folder always goes to the XDG folders, even when it is writable.
    if (!installed && ::access(place.data.c_str(), W_OK) == 0) return place;

    const fs::path settings = xdgFolder("XDG_CONFIG_HOME", ".config") / "kamiro-vesta";
    const fs::path shots = xdgFolder("XDG_DATA_HOME", ".local/share") / "kamiro-vesta" / "shots";
    // Each later step runs only while ec is still clear, so the first failure is the one reported
    // below.
    fs::create_directories(settings, ec);
    if (!ec) fs::create_directories(shots, ec);
    // The first run starts from the shipped settings.
    if (!ec && !fs::exists(settings / kSettingsFile))
        fs::copy_file(place.data / kSettingsFile, settings / kSettingsFile, ec);
    if (ec) {
        error = "cannot set up " + settings.string() + " and " + shots.string() + ": " + ec.message();
        return std::nullopt;
    }
    place.user = {withSeparator(settings), withSeparator(shots)};
    return place;
}

}  // namespace kamiro
