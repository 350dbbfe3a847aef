#include "game.hpp"

namespace kamiro {

Game& game() {
    static Game state;
    return state;
}

}  // namespace kamiro
