#include "core/handles.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace trelm {
namespace {

TEST(HandleRegistry, AnObjectIsFoundUntilItGoesEvenRightAfterBeingFound) {
    HandleRegistry<int> registry;
    const std::int32_t a = registry.add(std::make_unique<int>(1));
    const std::int32_t b = registry.add(std::make_unique<int>(2));
    EXPECT_NE(a, b);
    ASSERT_NE(registry.find(a), nullptr);
    EXPECT_EQ(*registry.find(a), 1);
    EXPECT_EQ(*registry.remove(a), 1);
    EXPECT_EQ(registry.find(a), nullptr);
    EXPECT_EQ(registry.remove(a), nullptr);
    EXPECT_EQ(*registry.find(b), 2);
    registry.clear();
    EXPECT_EQ(registry.find(b), nullptr);
    EXPECT_EQ(registry.find(0), nullptr);

    // An index of objects held elsewhere forgets them the same way.
    int held = 3;
    HandleRegistry<int, int*> index;
    const std::int32_t c = index.add(&held);
    EXPECT_EQ(index.find(c), &held);
    index.remove(c);
    EXPECT_EQ(index.find(c), nullptr);
}

}  // namespace
}  // namespace trelm
