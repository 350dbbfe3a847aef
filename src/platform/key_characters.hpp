// The rules of the character a key gives (GetKey, WaitKey, Input) that do not
// depend on the keyboard layout, and the US layout used where the window
// system's own cannot be read.
#pragma once

namespace trelm {

// Shift, control and alt as the keyboard's down flags report them; the right
// alt key is the layouts' AltGr. Lock keys are not part of the state.
struct KeyModifiers {
    bool shift = false, control = false, alt = false, altGr = false;
};

// The control code of a navigation key (Home, End, the arrows...), 0 for any
// other key.
int navigationCharacter(int key);

// The character a key gives with control held (and no AltGr), from the
// characters the key gives without and with shift: letters give 1..26, a few
// punctuation keys give 27..31, 0 for the rest.
int controlCharacter(int plain, int shifted, bool shift);

// The character a key gives on a US keyboard; 0 when it gives none.
int usKeyCharacter(int key, KeyModifiers modifiers);

}  // namespace trelm
