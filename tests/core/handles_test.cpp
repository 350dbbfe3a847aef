/*
 * Tests HandleRegistry. Each add returns a distinct handle, and find returns the object until
 * remove or clear. remove hands the object back once and nullptr after that. A move leaves the
 * source finding nothing. With a pointer as the second template argument, the registry indexes
 * objects owned elsewhere.
 */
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
    // 0 never finds an object.
    EXPECT_EQ(registry.find(0), nullptr);

    // Moved elsewhere, its objects are no longer found where they were.
    const std::int32_t c = registry.add(std::make_unique<int>(4));
    EXPECT_EQ(*registry.find(c), 4);
    HandleRegistry<int> moved = std::move(registry);
    // The moved-from registry is queried on purpose: it must find nothing, not the moved objects.
    EXPECT_EQ(registry.find(c), nullptr);
    EXPECT_EQ(*moved.find(c), 4);
    registry = std::move(moved);
    EXPECT_EQ(moved.find(c), nullptr);
    EXPECT_EQ(*registry.find(c), 4);

    // An index of objects held elsewhere forgets them the same way.
    int held = 3;
    HandleRegistry<int, int*> index;
    const std::int32_t d = index.add(&held);
    EXPECT_EQ(index.find(d), &held);
    index.remove(d);
    EXPECT_EQ(index.find(d), nullptr);
}

}  // namespace
}  // namespace trelm
