// What the X server shows of a window: its pixels read back from the server
// (by tests/tools/x_readback.cpp), not from the runtime's own buffers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "test_paths.hpp"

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

// Reads a window by its X id, or the whole screen ("screen"); false when
// there is no server or the window is not on the screen.
inline bool readXWindow(const std::string& which, XPicture& out) {
    const std::string command = binaryDir() + "/tests/trelm-x-readback " + which;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    bool ok = std::fscanf(pipe, "%d %d %d %d", &out.x, &out.y, &out.width, &out.height) == 4 &&
              std::fgetc(pipe) == '\n' && out.width > 0 && out.height > 0;
    if (ok) {
        out.rgb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
        ok = std::fread(out.rgb.data(), sizeof(std::uint32_t), out.rgb.size(), pipe) == out.rgb.size();
    }
    return pclose(pipe) == 0 && ok;
}

inline bool readXWindow(std::uint32_t id, XPicture& out) { return id && readXWindow(std::to_string(id), out); }

// The size of the X screen; false when there is no server.
inline bool xScreenSize(int& width, int& height) {
    XPicture screen;
    if (!readXWindow("screen", screen)) return false;
    width = screen.width;
    height = screen.height;
    return true;
}

}  // namespace trelm::test
