// Shared by the model file fuzz targets: the whole input is the file (so
// model files serve as seeds as they are), its size picks the load mode and
// whether the loader matrix mirrors; a parse that succeeds must give a
// description whose every index the builder can trust.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine3d/loaders/parsers.hpp"

namespace trelm::fuzz {

template <typename Parse>
int fuzzModel(const std::uint8_t* data, std::size_t size, Parse&& parse) {
    const int mode = static_cast<int>(size & 3);
    const e3d::Mat3 swap{{e3d::Vec3{1, 0, 0}, e3d::Vec3{0, 0, 1}, e3d::Vec3{0, 1, 0}}};
    const e3d::Mat3 matrix = size & 4 ? swap : e3d::Mat3{};
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto d = parse(bytes, matrix, mode); d && !e3d::model::wellFormed(*d)) std::abort();
    return 0;
}

}  // namespace trelm::fuzz
