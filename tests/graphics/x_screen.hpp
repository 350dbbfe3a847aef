// What the X server shows of a window: its pixels read back from the server,
// not from the runtime's own buffers.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace trelm::test {

struct XPicture {
    int x = 0, y = 0;  // the window's top-left corner on the screen
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row

    std::uint32_t at(int px, int py) const {
        if (px < 0 || py < 0 || px >= width || py >= height) return 0xFFFFFFFFu;
        return rgb[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)];
    }
};

// Reads a window by its X id; false when there is no server or no such window.
inline bool readXWindow(std::uint32_t id, XPicture& out) {
    Display* x = XOpenDisplay(nullptr);
    if (!x) return false;
    bool ok = false;
    XWindowAttributes a{};
    if (id && XGetWindowAttributes(x, id, &a) && a.map_state == IsViewable) {
        Window child = 0;
        XTranslateCoordinates(x, id, a.root, 0, 0, &out.x, &out.y, &child);
        if (XImage* image = XGetImage(x, id, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                      AllPlanes, ZPixmap)) {
            out.width = a.width;
            out.height = a.height;
            out.rgb.resize(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
            for (int py = 0; py < a.height; ++py)
                for (int px = 0; px < a.width; ++px)
                    out.rgb[static_cast<std::size_t>(py) * static_cast<std::size_t>(a.width) +
                            static_cast<std::size_t>(px)] =
                        static_cast<std::uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFFu;
            XDestroyImage(image);
            ok = true;
        }
    }
    XCloseDisplay(x);
    return ok;
}

// The size of the X screen.
inline bool xScreenSize(int& width, int& height) {
    Display* x = XOpenDisplay(nullptr);
    if (!x) return false;
    width = DisplayWidth(x, DefaultScreen(x));
    height = DisplayHeight(x, DefaultScreen(x));
    XCloseDisplay(x);
    return true;
}

}  // namespace trelm::test
