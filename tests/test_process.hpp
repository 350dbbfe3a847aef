// What every test process sets up before anything else: tests never wait on a
// dialog and never reach a sound device, whether run by ctest or by hand;
// sanitizer runs ignore the allocations system libraries keep for the life of
// the process.
#pragma once

namespace trelm::test {

void prepareTestProcess();

}  // namespace trelm::test
