// Any bytes as an MD2 model: refused, or frame data whose every index the
// drawing can trust.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine3d/md2_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto g = trelm::e3d::parseMd2(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!g) return 0;
    if (g->frames.empty() || g->uvs.size() != static_cast<std::size_t>(g->vertexCount)) std::abort();
    for (const auto& t : g->triangles)
        for (auto v : t)
            if (v >= g->vertexCount) std::abort();
    for (const auto& f : g->frames)
        if (f.packed.size() != static_cast<std::size_t>(g->vertexCount)) std::abort();
    return 0;
}
