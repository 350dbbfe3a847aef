// The game held: its music while the window is in the background, and the
// pause screen of a local match.
#pragma once

namespace kamiro {

// Once a frame: keys that would leave full screen let go of, and the music
// paused while the window is in the background.
void pausemusic();
// Escape or the right button in a local match: the pause screen; 1 to leave
// the match, 2 to go on, 0 when nothing asked for it.
int gamepaused();

}  // namespace kamiro
