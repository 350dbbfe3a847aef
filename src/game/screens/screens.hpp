// The menu screens: the title and everything behind it.
#pragma once

namespace kamiro {

// The title screen and every menu behind it. Returns when a match is to be
// played (`gametype`, `curstage`, `gamemode` and the players set) or the
// program is to end (`exitgame` 1), or the graphics are to restart
// (`resetgame` 1, after the video options changed).
void gametitle();

int selgametype();          // 1 local, 2 network, 0 back
int selectlevel();          // 1 confirmed (settings saved), 0 back
int setupplayers(int fromlocal);  // 1 confirmed (local path), 0 back
void gameoptions();          // returns at once with `resetgame` 1 when the video mode changed
bool setupvideo();          // true when a setting changed (and was saved)
void setupaudio();
void setupgame();
int joinhostgame();         // 1 a network match starts (gametype 1 or 2), 0 back
int joinremotegame();       // 1 join, 0 back
int setupserver();          // 1 continue, 0 back
int joindirectorlist();     // 1 type an address, 2 the internet list, 0 back
int getserverlist();        // 1 join (`serverip` and `gamepass` set), 0 back

}  // namespace kamiro
