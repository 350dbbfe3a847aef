// Any bytes as a BSP level: refused, or a level whose every index drawing,
// visibility and collisions can trust; the tree walk must end.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine3d/bsp_format.hpp"

// Any bytes are parsed; a refused level is fine, but an accepted one must keep every index within
// its array, and std::abort turns a bad one into a crash the fuzzer reports.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelm::e3d;
    const auto level = parseBsp(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!level) return 0;
    for (const BspGroup& g : level->groups)
        for (const auto& t : g.triangles)
            for (auto v : t)
                if (v >= g.vertices.size()) std::abort();
    for (const BspFace& f : level->faces) {
        // Faces with no triangles are not checked against any group.
        if (f.triangleCount == 0) continue;
        if (f.group < 0 || static_cast<std::size_t>(f.group) >= level->groups.size()) std::abort();
        // The face's triangle range must end within its group's triangle list.
        if (f.firstTriangle + f.triangleCount > static_cast<int>(level->groups[static_cast<std::size_t>(f.group)].triangles.size()))
            std::abort();
    }
    for (int f : level->leafFaces)
        if (f < 0 || static_cast<std::size_t>(f) >= level->faces.size()) std::abort();
    for (const BspLeaf& l : level->leaves)
        if (l.firstFace < 0 || l.faceCount < 0 || static_cast<std::size_t>(l.firstFace + l.faceCount) > level->leafFaces.size())
            std::abort();
    for (const auto& t : level->collisionTriangles)
        for (int v : t)
            if (v < 0 || static_cast<std::size_t>(v) >= level->collisionPositions.size()) std::abort();
    // Any point will do, and the tree walk must end; only a leaf past the end aborts, since a
    // negative result becomes cluster -1 below.
    const int leaf = bspLeafAt(*level, Vec3{1, 2, 3});
    if (leaf >= static_cast<int>(level->leaves.size())) std::abort();
    // The results are ignored: this only runs the visibility check from that cluster to every
    // leaf's cluster.
    for (const BspLeaf& l : level->leaves) bspClusterVisible(*level, leaf >= 0 ? level->leaves[static_cast<std::size_t>(leaf)].cluster : -1, l.cluster);
    return 0;
}
