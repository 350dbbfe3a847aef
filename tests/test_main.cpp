// The main of every test suite.
#include <gtest/gtest.h>

#include "test_process.hpp"

int main(int argc, char** argv) {
    trelm::test::prepareTestProcess();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
