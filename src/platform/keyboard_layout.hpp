// The characters keys give, from the window system's keyboard layout: the X
// server's layout and group (read again whenever the server changes it),
// with its dead keys composed by the locale's compose table, when the window
// is on an X display; a US layout otherwise.
#pragma once

#include <memory>

#include "platform/key_characters.hpp"

namespace trelm {

class KeyboardLayout {
public:
    KeyboardLayout();
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // The Windows-1252 character a press of the key (a key number) gives with
    // the modifiers; 0 when it gives none, when the character is not in the
    // set, and for a dead key, which composes with the next press as the
    // window system does (a sequence it does not know gives 0).
    int character(int key, KeyModifiers modifiers);

private:
    struct X;
    std::unique_ptr<X> x_;
    bool opened_ = false;
};

}  // namespace trelm
