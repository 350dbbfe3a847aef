// A menu screen's items, freed when the screen ends, and its frame: which
// item was clicked (or Escape).
#pragma once

#include <string>
#include <vector>

#include "state_report.hpp"

namespace kamiro {

class MenuScreen {
public:
    static constexpr int kEscape = -1;

    MenuScreen();
    ~MenuScreen();
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;

    // A title over a bar near the top of the screen (at `y`).
    void title(const std::string& text, float y = 0.1f);
    // A text (letters `size` high); returns its id. Clicks on texts a screen
    // does not act on (labels) are ignored.
    int text(float x, float y, const std::string& text, float size = 0.05f);
    int image(float x, float y, float w, float h, const std::string& file, int flags = 50);
    // The x of a column of texts (letters `size` high) whose longest ends at `right`.
    static float columnEndingAt(float right, const std::vector<std::string>& texts, float size);
    // A form's labels, one under another from (x, y) every `step`; returns
    // where their values start: a little after the longest label. The labels'
    // ids go to `ids` when given.
    float labels(float x, float y, float step, const std::vector<std::string>& texts, float size,
                 std::vector<int>* ids = nullptr);
    // Edits `value` in the text `id` while it has the focus, with a blinking
    // cursor: Enter or a click keeps it, Escape restores it. True when it changed.
    bool edit(int id, std::string& value, int maxlen);
    // The item whose click ended the last edit; 0 when Enter or Escape did.
    int editclick() const { return editclick_; }
    void relabel(int id, const std::string& text);

    // One menu frame: the id of the text clicked, kEscape for Escape, else 0.
    int frame();
    // Whether that frame's click fell on the image.
    bool clickedImage(int id) const;
    // Whether `clicked` (a frame's result) leaves the screen: its back item
    // (which sounds) or Escape.
    static bool goesBack(int clicked, int back);

private:
    std::vector<int> texts_, images_;
    bool clicked_ = false;
    int editclick_ = 0;
};

// The click sounds: an item that acts, and one that goes back.
void menuclicksound();
void menubacksound();

}  // namespace kamiro
