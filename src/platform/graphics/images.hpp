// Images: lists of frames, each a canvas of the display with its own handle
// and mask colour.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace trelm {

class Canvas;
class GraphicsDisplay;

struct ImageObject {
    std::vector<std::int32_t> frames;  // canvas handles of the display
};

// The transform of a canvas about its handle by the matrix (a b; c d), as a
// new canvas with its handle where the old handle maps to, the source's mask
// colour, and every pixel sampled back through the inverse, bilinear when
// `filter` is on. Null when the result would have no pixels.
std::unique_ptr<Canvas> transformCanvas(Canvas& source, float a, float b, float c, float d, bool filter,
                                        const GraphicsDisplay& display);

}  // namespace trelm
