/*
 * Checks integer and float intrinsics and float-to-int truncation against fixed cases. Integer mod
 * keeps the sign of the dividend, and INT_MIN mod -1 gives 0 instead of faulting. truncateToInt
 * cuts toward zero and gives INT_MIN for anything outside int range and for NaN.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "language/intrinsics.hpp"
#include "language/language_test_support.hpp"
#include "language/numbers.hpp"

namespace trelm {
namespace {

TEST(Intrinsics, IntegerOperators) {
    // Each case lists a, b and the expected a mod b: -7 mod 3 is -1 and 7 mod -3 is 1, the sign
    // following a.
    const struct {
        int a, b, mod;
    } mods[] = {{-7, 3, -1}, {7, -3, 1}, {7, 3, 1}, {0, 5, 0}, {INT_MIN, -1, 0}, {INT_MIN, 3, -2}, {5, INT_MIN, 5}};
    for (const auto& c : mods) EXPECT_EQ(kxMod(c.a, c.b), c.mod) << c.a << " mod " << c.b;
    EXPECT_EQ(test::errorOf([] { kxMod(1, 0); }), "Integer divide by zero");

    EXPECT_EQ(kxAbs(-5), 5);
    // The absolute value of INT_MIN does not fit in an int, so the result stays INT_MIN.
    EXPECT_EQ(kxAbs(INT_MIN), INT_MIN);
    EXPECT_EQ(kxSgn(0), 0);
    EXPECT_EQ(kxSgn(-9), -1);
    EXPECT_EQ(kxSgn(INT_MAX), 1);
}

TEST(Intrinsics, FloatOperators) {
    EXPECT_EQ(kxFMod(-7.5f, 2.0f), -1.5f);
    EXPECT_EQ(kxFMod(7.5f, -2.0f), 1.5f);
    EXPECT_TRUE(std::isnan(kxFMod(1.0f, 0.0f)));
    EXPECT_EQ(kxFPow(2.0f, 10.0f), 1024.0f);
    EXPECT_EQ(kxFPow(9.0f, 0.5f), 3.0f);
    EXPECT_EQ(kxFAbs(-2.5f), 2.5f);
    // A negative zero gives a positive zero sign, and NaN gives 0.
    const float zero = kxFSgn(-0.0f);
    EXPECT_EQ(zero, 0.0f);
    EXPECT_FALSE(std::signbit(zero));
    EXPECT_EQ(kxFSgn(0.001f), 1.0f);
    EXPECT_EQ(kxFSgn(-3.0f), -1.0f);
    EXPECT_EQ(kxFSgn(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(Intrinsics, TruncationMatchesTheProcessor) {
    EXPECT_EQ(truncateToInt(2.9f), 2);
    EXPECT_EQ(truncateToInt(-2.9f), -2);
    EXPECT_EQ(truncateToInt(2147483520.0f), 2147483520);
    EXPECT_EQ(truncateToInt(3e9f), INT_MIN);
    EXPECT_EQ(truncateToInt(-3e9f), INT_MIN);
    EXPECT_EQ(truncateToInt(std::numeric_limits<float>::quiet_NaN()), INT_MIN);
}

}  // namespace
}  // namespace trelm
