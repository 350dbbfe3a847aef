/*
 * Numbers screenshots on from the highest SHOTn file found in the shots folder. getlastshot sets
 * the counter that screenshot increments, so it should run before the first shot is taken.
 */
#include "screenshot.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "game.hpp"
#include "settings.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// The FileType result that marks a folder.
constexpr int kFolder = 2;

// A non-empty shotsdir in Game replaces the default folder and is used as given, so it must carry
// its own trailing separator.
std::string shotsFolder() { return game().shotsdir.empty() ? inGameFolder("shots\\") : game().shotsdir; }

}  // namespace

void screenshot() {
    Game& g = game();
    ++g.lastshot;
    trelm::SaveBuffer(trelm::FrontBuffer(), shotsFolder() + "SHOT" + std::to_string(g.lastshot) + ".bmp");
}

void screenshotkey() {
    constexpr int kKeyF12 = 88;
    if (trelm::KeyHit(kKeyF12)) screenshot();
}

void getlastshot() {
    Game& g = game();
    const std::string folder = shotsFolder();
    if (trelm::FileType(folder) != kFolder) trelm::CreateDir(folder);
    g.lastshot = 0;
    const std::int32_t dir = trelm::ReadDir(folder);
    if (!dir) return;
    for (std::string name = trelm::NextFile(dir); !name.empty(); name = trelm::NextFile(dir)) {
        if (trelm::FileType(folder + name) == kFolder) continue;
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // Names are compared upper-cased, so lower-case shot files count too; whatever follows the
        // four letters is read by textToInt.
        if (upper.rfind("SHOT", 0) != 0) continue;
        g.lastshot = std::max(g.lastshot, textToInt(name.substr(4)));
    }
    trelm::CloseDir(dir);
}

}  // namespace kamiro
