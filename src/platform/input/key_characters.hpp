// The character a key gives, as GetKey, WaitKey and Input see it: the
// navigation keys as control codes, every other key through a US layout with
// only shift, control and alt taken into account (lock keys are not). Another
// layout would be another table of this shape (unshifted, shifted and
// control characters per key number), chosen from the system's keyboard
// layout; the rules around it stay the same.
#pragma once

namespace trelm {

struct Modifiers {
    bool shift = false, control = false, alt = false;
};

// 0 when the key gives no character.
int keyCharacter(int key, Modifiers modifiers);

class InputDevice;
// The modifiers the keyboard holds down now (either shift, control or alt key).
Modifiers heldModifiers(const InputDevice& keyboard);

}  // namespace trelm
