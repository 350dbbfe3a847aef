// The generated data folder of the game, as the tests find it in the build.
#pragma once

#include <string>
#include <string_view>

#include "test_paths.hpp"

namespace trelm::test {

inline std::string gameDataDir() { return binaryDir() + "/apps/data"; }
inline std::string gameDataPath(std::string_view name) { return gameDataDir() + "/" + std::string(name); }
inline std::string assetGeneratorPath() { return binaryDir() + "/assets/trelm-assets"; }

}  // namespace trelm::test
