// Where the tests find the build's files. Kept out of compile lines so that
// the compiler cache hits across checkouts in different folders.
#pragma once

#include <string>

namespace trelm::test {

std::string dataDir();     // tests/data of the source tree
std::string moduleDir();   // the assembled test modules
std::string runPath();     // the trelm-run program
std::string binaryDir();   // the build folder

}  // namespace trelm::test
