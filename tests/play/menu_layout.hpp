// Whether a menu screen, as the program reports it, is laid out so that
// nothing runs into anything else: texts apart from each other and from the 3D
// models, and anything on a picture well inside its rim.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "played_program.hpp"

namespace kamiro::test {

// How far inside a picture something may lie on it, as a fraction of its
// size: the players' frames have a rounded gold rim, the title bars gold
// rules above and below. Nothing may lie on any other picture.
struct Inner {
    const char* file;
    double x, y;
};
inline constexpr Inner kInners[] = {{"frame.png", 0.08, 0.08}, {"menubar.png", 0, 0.08}};

inline bool drawn(const Item& i) { return i.right > i.left && i.bottom > i.top; }

// Whether the two come closer than `gap` pixels (touching counts).
inline bool near(const Item& a, const Item& b, int gap) {
    return a.left < b.right + gap && b.left < a.right + gap && a.top < b.bottom + gap && b.top < a.bottom + gap;
}

// Whether `a` lies inside the area within `b`'s rim.
inline bool within(const Item& a, const Item& b) {
    if (b.kind != "image") return false;
    for (const Inner& inner : kInners) {
        if (b.label != inner.file) continue;
        const double dx = inner.x * (b.right - b.left), dy = inner.y * (b.bottom - b.top);
        return a.left >= b.left + dx && a.right <= b.right - dx && a.top >= b.top + dy && a.bottom <= b.bottom - dy;
    }
    return false;
}

inline std::string describe(const Item& i) {
    return i.kind + " \"" + i.label + "\" (" + std::to_string(i.left) + "," + std::to_string(i.top) + ")-(" +
           std::to_string(i.right) + "," + std::to_string(i.bottom) + ")";
}

// Every fault of the screen's layout in a window of width x height, one a line.
// Things not on one another keep a hundredth of the width apart.
inline std::vector<std::string> layoutFaults(const Screen& screen, int width, int height) {
    std::vector<std::string> faults;
    const int gap = width / 100;
    const std::vector<Item>& items = screen.items;
    for (std::size_t a = 0; a < items.size(); ++a) {
        const Item& i = items[a];
        if (!drawn(i)) continue;
        // Pictures may reach past the edge (the title bars do); letters and models may not.
        if (i.kind != "image" && (i.left < 0 || i.top < 0 || i.right > width || i.bottom > height))
            faults.push_back(describe(i) + " leaves the window");
        if (i.kind == "model" && i.label.rfind("marble", 0) == 0) {
            // Within 6 %, and the pixel either edge rounds to.
            const double w = i.right - i.left, h = i.bottom - i.top;
            if (std::abs(w / h - 1) > 0.06 + 2 / h) faults.push_back(describe(i) + " is not round");
        }
        for (std::size_t b = a + 1; b < items.size(); ++b) {
            const Item& j = items[b];
            if (!drawn(j) || !near(i, j, gap) || within(i, j) || within(j, i)) continue;
            faults.push_back(describe(i) + " runs into " + describe(j));
        }
    }
    return faults;
}

}  // namespace kamiro::test
