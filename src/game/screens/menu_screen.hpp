// A menu screen's items, freed when the screen ends, and its frame: which
// item was clicked (or Escape).
#pragma once

#include <string>
#include <vector>

namespace kamiro {

class MenuScreen {
public:
    static constexpr int kEscape = -1;

    MenuScreen() = default;
    ~MenuScreen();
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;

    // A title over a bar near the top of the screen.
    void title(const std::string& text);
    // A text (letters `size` high); returns its id. Clicks on texts a screen
    // does not act on (labels) are ignored.
    int text(float x, float y, const std::string& text, float size = 0.05f);
    int image(float x, float y, float w, float h, const std::string& file, int flags = 50);
    void relabel(int id, const std::string& text);

    // One menu frame: the id of the text clicked, kEscape for Escape, else 0.
    int frame();
    // Whether that frame's click fell on the image.
    bool clickedImage(int id) const;

private:
    std::vector<int> texts_, images_;
    bool clicked_ = false;
};

// The screen on show while one lives (for tests: currentscreen()).
class ScreenName {
public:
    explicit ScreenName(const char* name);
    ~ScreenName();
    ScreenName(const ScreenName&) = delete;
    ScreenName& operator=(const ScreenName&) = delete;

private:
    const char* before_;
};

// The click sounds: an item that acts, and one that goes back.
void menuclicksound();
void menubacksound();

}  // namespace kamiro
