/*
 * Holds the one Game instance, created on first use, and looks up language messages in it.
 */
#include "game.hpp"

namespace kamiro {

Game& game() {
    static Game state;
    return state;
}

const std::string& pmsgtext(int n) {
    static const std::string none;
    const auto& pmsg = game().pmsg;
    // Index 0, negative indices and indices past the end all return the shared empty string.
    return n > 0 && static_cast<std::size_t>(n) < pmsg.size() ? pmsg[static_cast<std::size_t>(n)] : none;
}

}  // namespace kamiro
