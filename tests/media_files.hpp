// Movie and song files for tests that play them, made here byte by byte.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace trelm::test {

// A 4:4:4 YUV4MPEG2 movie of w x h at 10 frames a second; pixel (x, y) of
// frame f has the RGB colour(f, x, y).
inline std::string y4m(int frames, const std::function<std::uint32_t(int, int, int)>& colour, int w = 16, int h = 8) {
    std::string s = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F10:1 Ip A1:1 C444\n";
    const std::size_t plane = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    for (int f = 0; f < frames; ++f) {
        std::string planes(plane * 3, '\0');
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t c = colour(f, x, y);
                const double r = ((c >> 16) & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = (c & 0xFF) / 255.0;
                const std::size_t i = static_cast<std::size_t>(y * w + x);
                auto put = [&](std::size_t at, double v) { planes[at] = static_cast<char>(std::lround(v)); };
                put(i, 16 + 65.481 * r + 128.553 * g + 24.966 * b);
                put(plane + i, 128 - 37.797 * r - 74.203 * g + 112.0 * b);
                put(2 * plane + i, 128 + 112.0 * r - 93.786 * g - 18.214 * b);
            }
        s += "FRAME\n" + planes;
    }
    return s;
}

// A standard MIDI file: one note (middle C) held for a beat.
inline std::string midiSong() {
    const std::string track = std::string("\x00\x90\x3C\x64", 4) + std::string("\x60\x80\x3C\x40", 4) +
                              std::string("\x00\xFF\x2F\x00", 4);
    std::string m = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14) + "MTrk";
    m += std::string("\x00\x00\x00", 3) + char(track.size());
    return m + track;
}

}  // namespace trelm::test
