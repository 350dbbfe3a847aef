/*
 * Turns the build's path macros into strings, so only this file compiles against them.
 */
#include "test_paths.hpp"

namespace trelm::test {

std::string dataDir() { return TRELM_TEST_DATA_DIR; }
std::string moduleDir() { return TRELM_MODULE_DIR; }
std::string runPath() { return TRELM_RUN_PATH; }
std::string binaryDir() { return TRELM_BINARY_DIR; }

}  // namespace trelm::test
