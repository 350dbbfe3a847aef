// The autopilot: the program walks through the real screens by itself to
// host or join a network game, starts a hosted match once enough machines
// are in, and its own player is played by the computer-player logic. Tests
// and friends' bots run the game this way.
#pragma once

#include <string>
#include <vector>

namespace kamiro {

struct AutopilotPlan {
    bool on = false;
    bool host = false;
    std::string join;       // an address to join ("" with joinList or host)
    bool joinList = false;  // join the first game of the internet list
    std::string name;       // this machine's player ("" keeps the settings' name)
    std::string password;
    bool unlisted = false;
    int players = 2;        // a host starts once this many machines are in
};

void setautopilot(const AutopilotPlan& plan);
bool autopiloting();

// Once a menu frame: the item of `items` (a screen's texts) the autopilot
// clicks, MenuScreen's Escape (-1) to go back, or 0 to wait.
int autopilotchoice(const std::vector<int>& items);
// The text a field gets when the autopilot types into it; false to leave it.
bool autopilottypes(std::string& value);
// A message box came up: the autopilot reads it (on standard output,
// "message TEXT") and confirms it.
void autopilotmessage(const std::string& text);
// The autopilot gave up getting into a match (the program then leaves).
bool autopilotgaveup();

}  // namespace kamiro
