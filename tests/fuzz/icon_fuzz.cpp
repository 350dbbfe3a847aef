// Any bytes as an icon or bitmap file: either nothing, or a picture of the
// size it says, within the limits, with one pixel per position.
#include <cstdint>
#include <cstdlib>

#include "platform/compat/icon_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = trelm::decodeIconImage({data, size});
    if (!image) return 0;
    if (image->width < 1 || image->height < 1 || image->width > trelm::kMaxBitmapSide ||
        image->height > trelm::kMaxBitmapSide)
        std::abort();
    if (image->argb.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height))
        std::abort();
    return 0;
}
