// A small window of the runtime's own for modal dialogs: a canvas the dialog
// draws on with the 2D layer, shown as it is, and the window's mouse and
// keyboard as plain events. There is no widget toolkit: a dialog draws and
// hit-tests its controls itself, so it looks the same everywhere and tests
// can drive it with events of their own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/canvas.hpp"

namespace trelm {

struct DialogEvent {
    enum class Kind { None, MouseDown, MouseUp, MouseMove, Key, Text, Close };
    enum class Key { Other, Tab, Enter, Escape, Backspace, Delete, Left, Right, Up, Down, Home, End };
    Kind kind = Kind::None;
    int x = 0, y = 0;    // mouse events, in canvas pixels
    int clicks = 1;      // MouseDown: 2 for a double click
    Key key = Key::Other;
    bool shift = false;  // Key
    std::string text;    // Text: what was typed, in the runtime's 8-bit character set
};

class DialogSurface {
public:
    virtual ~DialogSurface() = default;
    virtual Canvas& canvas() = 0;
    // Shows the canvas as it is now.
    virtual void present() = 0;
    // The next event, waiting at most `ms`; false when none came.
    virtual bool waitEvent(DialogEvent& event, int ms) = 0;
};

// Whether a person can answer a dialog here: a windowing system is there and
// dialogs are not sent to the error stream (TRELM_DIALOGS=stderr).
bool dialogsInteractive();

// A window of that client size and title, centred and raised; null without
// a display. Events for other windows wait until it closes.
std::unique_ptr<DialogSurface> openDialogWindow(std::string_view title, int width, int height);

}  // namespace trelm
