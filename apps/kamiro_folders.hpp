// Where the game's files are on this machine. A game folder it may write to
// (a build tree, an unpacked archive) keeps everything, as the game expects;
// an installed game reads its data from the installed folder and keeps the
// player's settings and screenshots in the user's XDG folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "match.hpp"

namespace kamiro {

struct Placement {
    std::filesystem::path data;  // the data folder the game runs in
    GameFolders user;            // empty: everything in the data folder
};

// `requested` is --data's folder, if given. Empty when no data folder is found
// or the user's folders cannot be made; `error` then says why.
std::optional<Placement> placeGame(const char* requested, std::string& error);

}  // namespace kamiro
