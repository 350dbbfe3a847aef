// Message boxes over a menu: a modal one the user confirms, and a non-modal
// one that stays until hidden.
#pragma once

#include <string>

namespace kamiro {

// Runs menu frames until Escape or a click on the confirm item.
void msgbox(const std::string& text);
// Shows the box once and leaves it up (a later one replaces it).
void showmsg(const std::string& text);
void hidemsg();

}  // namespace kamiro
