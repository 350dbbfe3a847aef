// Prints what the X server shows: of a window (by its id) or of the whole
// screen ("screen"). A process of its own, so that the tests that use it never
// load the X library next to the one the runtime loads and unloads.
// Output: "x y width height\n", then width * height pixels as 4-byte
// little-endian 0x00RRGGBB words, row by row. Exit status 1 when there is no
// server or the window is not on the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: trelm-x-readback WINDOW-ID|screen\n", stderr);
        return 2;
    }
    Display* x = XOpenDisplay(nullptr);
    if (!x) return 1;
    const bool screen = std::strcmp(argv[1], "screen") == 0;
    const Window id = screen ? DefaultRootWindow(x) : static_cast<Window>(std::strtoul(argv[1], nullptr, 10));
    XWindowAttributes a{};
    if (!id || !XGetWindowAttributes(x, id, &a) || a.map_state != IsViewable) return 1;
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(x, id, a.root, 0, 0, &left, &top, &child);
    XImage* image = XGetImage(x, id, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                              ZPixmap);
    if (!image) return 1;
    std::printf("%d %d %d %d\n", left, top, a.width, a.height);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(a.width));
    for (int py = 0; py < a.height; ++py) {
        for (int px = 0; px < a.width; ++px)
            row[static_cast<std::size_t>(px)] = static_cast<std::uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFFu;
        std::fwrite(row.data(), sizeof(std::uint32_t), row.size(), stdout);
    }
    XDestroyImage(image);
    XCloseDisplay(x);
    return 0;
}
