// Heightmap pictures as grey levels 0..255: the brightest channel of each
// pixel. 16-bit grey pictures are rounded from their whole range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trelm {
class GraphicsDisplay;
}

namespace trelm::e3d {

struct Heightmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> levels;  // rows from the top
};

// Empty when the picture cannot be loaded. A picture whose size `usable`
// refuses is only measured where its format allows, so that a huge file is
// never decoded: its levels are then empty.
std::optional<Heightmap> loadHeightmap(const std::string& file, const GraphicsDisplay& display,
                                       bool (*usable)(int width, int height));

}  // namespace trelm::e3d
