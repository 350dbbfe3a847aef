// Canvases written as 24-bit BMP files (SaveBuffer, SaveImage).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trelm {

class Canvas;

// The whole canvas (origin and viewport ignored), rows bottom-up, each pixel
// as blue, green, red, each row padded to a multiple of 4 bytes.
std::vector<std::uint8_t> encodeBmp(Canvas& canvas);

// Writes the file (the name goes through the path resolver); false when it
// cannot be written whole.
bool saveBmp(Canvas& canvas, const std::string& file);

}  // namespace trelm
