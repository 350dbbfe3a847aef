// Any bytes as a DDS file: either nothing, or levels of exactly the sizes
// their format and dimensions need, which decode without reading past them.
#include <cstdint>
#include <cstdlib>

#include "platform/render/dds_loader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = trelm::parseDds({data, size});
    if (!image) return 0;
    if (image->width < 1 || image->height < 1 || image->width > trelm::kMaxDdsSide ||
        image->height > trelm::kMaxDdsSide || image->levels.empty())
        std::abort();
    int w = image->width, h = image->height;
    for (const auto& level : image->levels) {
        if (level.size() != trelm::dxtLevelBytes(image->format, w, h)) std::abort();
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    if (image->width <= 256 && image->height <= 256) {
        const auto argb = trelm::decodeDxtLevel(image->format, image->levels[0].data(), image->width, image->height);
        if (argb.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height)) std::abort();
    }
    return 0;
}
