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

// How long one exchange with the service may take in all (connect, request
// and reply), in ms. A healthy service needs a fraction of a second; these
// leave room for a lost packet or two and a slow line, no more.
// The list: the player watches its progress and can stop it with Escape.
inline constexpr int kListBudgetMs = 5000;
// An add: once, as a hosted game opens; whether the game is listed hangs on its answer.
inline constexpr int kAddBudgetMs = 3000;
// A refresh or a remove: they hold the waiting room's or the match's frames
// throughout, and nothing hangs on their answer.
inline constexpr int kUpdateBudgetMs = 2000;

// The language's text saying that the list could not be had whole.
inline constexpr int kListUnreachableText = 149;

// A query value: drops & % ' and double quotes, turns each blank into %20.
std::string esc(const std::string& text);

// 1 when the service answered "200 OK"; 0 otherwise (also when it cannot be reached).
int addgame(const std::string& game, const std::string& server);
void refreshgame(const std::string& game, const std::string& server);
void removegame(const std::string& game, const std::string& server);

enum class ListDownload {
    Complete,
    Stopped,      // by Escape: the list is left empty
    Unreachable,  // no connection, or the reply broke off, made no sense or took too long
};
// Downloads the list into `serverlist` and `servercount`, drawing menu frames
// with the progress in a message box. An unreachable service leaves the games
// that came whole.
ListDownload listservers(const std::string& game);

// Once per frame of every loop a hosted game passes through: refreshes a
// listed hosted game's entry when more than 150 s passed since the last time.
void refreshlisting();
// MilliSecs of the last refresh (0 at start).
int& lastlistingrefresh();

}  // namespace kamiro
