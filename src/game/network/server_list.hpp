// The internet list of open games: a hosted game adds itself, keeps its entry
// fresh and removes it; a joining player downloads the list. Plain HTTP written
// line by line on a TCP stream of the runtime.
#pragma once

#include <string>

namespace kamiro {

// Where the requests go: `onlineserver` on port 80, unless the environment
// variable KAMIRO_LIST_SERVER=host[:port] names another service (tests,
// private deployments). `header` is what the "HOST: " line carries.
struct ListService {
    std::string host;
    int port = 80;
    std::string header;
};
ListService listservice();

// A query value: drops & % ' and double quotes, turns each blank into %20.
std::string esc(const std::string& text);

// 1 when the service answered "200 OK"; 0 otherwise (also when it cannot be reached).
int addgame(const std::string& game, const std::string& server);
void refreshgame(const std::string& game, const std::string& server);
void removegame(const std::string& game, const std::string& server);
// Downloads the list into `serverlist` and `servercount` (0 when it fails or
// Escape stops it), one menu frame per line with the progress in a message box.
void listservers(const std::string& game);

// Once per frame of every loop a hosted game passes through: refreshes a
// listed hosted game's entry when more than 150 s passed since the last time.
void refreshlisting();
// MilliSecs of the last refresh (0 at start).
int& lastlistingrefresh();

}  // namespace kamiro
