// The four-line console of the match (network chat and notices): lines kept
// in Game's `conmessages`, drawn in `msgfont`.
#pragma once

#include <string>

namespace kamiro {

// The metrics from the graphics width and the console font "txtsmall".
void consoleinit();
void consoleclear();
// Splits `text` into the longest prefixes that fit the console, each scrolled
// in as the last line.
void consoleaddmsg(const std::string& text);
void consolescrollup();
void consolescrolldown();
void consoledraw(int x, int y, int right);
// The drawn console's height in pixels (its band and frame).
int consoleheight();
// Scrolling, and in network games the chat line and the console's toggle.
void consoleinput();
// Sends a typed line (Enter); the network play installs it.
void setConsoleSendHook(void (*send)(const std::string&));

}  // namespace kamiro
