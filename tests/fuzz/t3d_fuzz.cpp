// Any bytes as a "t3d" model: refused, or a description the builder can trust.
#include "model_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return trelm::fuzz::fuzzModel(data, size, [](std::string_view b, const trelm::e3d::Mat3&, int mode) {
        return trelm::e3d::model::parseT3d(b, mode);
    });
}
