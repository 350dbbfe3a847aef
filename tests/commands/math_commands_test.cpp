/*
 * Checks the math command library: the random generator's fixed start, its state sequence and
 * seeding rules, integer and float draw ranges, degree-based trigonometry and elementary
 * functions. SetUp creates the library before each test, so each test starts from the seed 4660.
 * Calling mathLibrary.create() again inside a test restarts the same sequence. The random tests
 * compute the expected states on their own with a 64-bit product modulo 2^31 - 1. They rebuild the
 * expected floats from the low 16 bits of each state.
 */
#include "commands/math_commands.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace trelm {
namespace {

class MathCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mathLibrary.create()); }
};

TEST_F(MathCommandsTest, FirstRandAfterCreation) {
    EXPECT_EQ(cmd_RndSeed(), 4660);
    EXPECT_EQ(cmd_Rand(1, 100), 36);
    // One step from the starting seed: 4660 * 48271 = 224942860, which is below 2147483647, so no
    // reduction happens.
    EXPECT_EQ(cmd_RndSeed(), 224942860);
    // A new run starts the same sequence again.
    ASSERT_TRUE(mathLibrary.create());
    EXPECT_EQ(cmd_Rand(1, 100), 36);
}

// The generator is the multiplicative one modulo 2^31 - 1 with multiplier
// 48271; the direct 64-bit product says what every state must be.
TEST_F(MathCommandsTest, StatesFollowTheModularProduct) {
    for (std::int32_t seed : {1, 4660, 2147483646, 123456789}) {
        cmd_SeedRnd(seed);
        std::int64_t expected = seed;
        // The state is below 2^31 and the multiplier below 2^16, so the product fits in 64 bits
        // before the modulo.
        for (int i = 0; i < 20000; ++i) {
            expected = expected * 48271 % 2147483647;
            const float u = cmd_Rnd(1.0f, 0.0f);  // 1 - u: any call steps once
            ASSERT_EQ(cmd_RndSeed(), expected) << "seed " << seed << " step " << i;
            // The unit value comes from the state's low 16 bits k as (2k + 1) / 131072, which lies
            // strictly between 0 and 1. Rnd maps it linearly from its first bound toward its
            // second.
            const float unit = static_cast<float>(2 * (expected & 0xffff) + 1) / 131072.0f;
            ASSERT_EQ(u, 1.0f + unit * (0.0f - 1.0f));
        }
    }
}

TEST_F(MathCommandsTest, SeedRules) {
    // The expected states match taking the seed's low 31 bits, then replacing 0 or the modulus
    // with 1. So -5 gives 2147483643, -1 gives 2147483647 and then 1, and INT_MIN gives 0 and then
    // 1.
    const struct {
        std::int32_t seed, state;
    } cases[] = {
        {0, 1},
        {INT_MIN, 1},
        {-5, 2147483643},
        {12345, 12345},
        {2147483646, 2147483646},
        // The modulus itself would stop the generator at 0 for ever.
        {2147483647, 1},
        {-1, 1},
    };
    for (const auto& c : cases) {
        cmd_SeedRnd(c.seed);
        EXPECT_EQ(cmd_RndSeed(), c.state) << c.seed;
    }
    // A stuck generator would repeat its value.
    cmd_SeedRnd(-1);
    // Seed -1 must still leave a moving generator, so two draws from a million values differ.
    EXPECT_NE(cmd_Rand(1, 1000000), cmd_Rand(1, 1000000));
}

TEST_F(MathCommandsTest, SavedSeedRepeatsTheSequence) {
    cmd_SeedRnd(987654);
    for (int i = 0; i < 3; ++i) cmd_Rnd(1.0f, 0.0f);
    const std::int32_t saved = cmd_RndSeed();
    std::vector<float> first;
    for (int i = 0; i < 8; ++i) first.push_back(cmd_Rnd(-5.0f, 5.0f));
    cmd_SeedRnd(saved);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cmd_Rnd(-5.0f, 5.0f), first[i]) << i;
}

TEST_F(MathCommandsTest, RandRanges) {
    // Either order of the bounds gives the same draw.
    cmd_SeedRnd(42);
    const std::int32_t a = cmd_Rand(1, 10);
    cmd_SeedRnd(42);
    // Swapping the bounds with the same seed must give the same value, not a mirrored one.
    EXPECT_EQ(cmd_Rand(10, 1), a);

    const struct {
        std::int32_t from, to, lo, hi;
    } cases[] = {
        {5, 1, 1, 5},      // one argument: 1 to from
        {-3, 1, -3, 1},    // one argument below 1: from to 1
        {7, 7, 7, 7},
        {-10, 10, -10, 10},
        {INT_MAX - 1, INT_MAX, INT_MAX - 1, INT_MAX},
        {INT_MIN, INT_MIN + 3, INT_MIN, INT_MIN + 3},
    };
    // Each range is drawn 2000 times, and both ends must turn up, including ranges at the very
    // edges of int32.
    for (const auto& c : cases) {
        bool sawLo = false, sawHi = false;
        for (int i = 0; i < 2000; ++i) {
            const std::int32_t r = cmd_Rand(c.from, c.to);
            ASSERT_GE(r, c.lo) << c.from << ", " << c.to;
            ASSERT_LE(r, c.hi) << c.from << ", " << c.to;
            sawLo |= r == c.lo;
            sawHi |= r == c.hi;
        }
        EXPECT_TRUE(sawLo && sawHi) << c.from << ", " << c.to;
    }
    // Spans beyond 32 bits do not wrap around into the negative.
    for (const auto& [from, to] : {std::pair{0, INT_MAX}, {INT_MIN, INT_MAX}, {-1, INT_MAX}}) {
        bool upperHalf = false;
        for (int i = 0; i < 200; ++i) {
            const std::int32_t r = cmd_Rand(from, to);
            ASSERT_GE(r, from);
            // from / 2 + to / 2 is a midpoint computed without overflow. For INT_MIN..INT_MAX it
            // is -1073741824 + 1073741823 = -1.
            upperHalf |= r > from / 2 + to / 2;
        }
        EXPECT_TRUE(upperHalf) << from << ", " << to;
    }
}

TEST_F(MathCommandsTest, RndRanges) {
    for (int i = 0; i < 2000; ++i) {
        // The bounds are exclusive because the unit value is never exactly 0 or 1.
        const float one = cmd_Rnd(3.0f, 0.0f);  // one argument: 0 to from
        ASSERT_GT(one, 0.0f);
        ASSERT_LT(one, 3.0f);
        const float two = cmd_Rnd(2.0f, 4.0f);
        ASSERT_GT(two, 2.0f);
        ASSERT_LT(two, 4.0f);
    }
    ASSERT_TRUE(mathLibrary.create());
    // After recreation the state is again 224942860. Its low 16 bits are 224942860 - 3432 * 65536
    // = 23308, so the value is 46617 / 131072, which is 23308.5 / 65536.
    EXPECT_EQ(cmd_Rnd(0.0f, 1.0f), 23308.5f / 65536.0f);
}

TEST_F(MathCommandsTest, AnglesInDegrees) {
    const struct {
        const char* what;
        float value, expected, tolerance;
    } cases[] = {
        {"Sin 90", cmd_Sin(90.0f), 1.0f, 1e-7f},
        {"Sin 30", cmd_Sin(30.0f), 0.5f, 1e-6f},
        {"Sin -90", cmd_Sin(-90.0f), -1.0f, 1e-7f},
        {"Cos 0", cmd_Cos(0.0f), 1.0f, 0.0f},
        {"Cos 180", cmd_Cos(180.0f), -1.0f, 1e-7f},
        {"Cos 90", cmd_Cos(90.0f), 0.0f, 1e-6f},
        {"Tan 45", cmd_Tan(45.0f), 1.0f, 1e-6f},
        {"ASin 1", cmd_ASin(1.0f), 90.0f, 1e-5f},
        {"ACos -1", cmd_ACos(-1.0f), 180.0f, 1e-5f},
        {"ACos 1", cmd_ACos(1.0f), 0.0f, 0.0f},
        {"ATan 1", cmd_ATan(1.0f), 45.0f, 1e-5f},
        {"ATan2 1,0", cmd_ATan2(1.0f, 0.0f), 90.0f, 0.0f},
        {"ATan2 0,-1", cmd_ATan2(0.0f, -1.0f), 180.0f, 1e-5f},
        {"ATan2 -1,0", cmd_ATan2(-1.0f, 0.0f), -90.0f, 0.0f},
        {"ATan2 -1,-1", cmd_ATan2(-1.0f, -1.0f), -135.0f, 1e-4f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.what;
    // The single-precision factor: 90 degrees is the float just above pi/2.
    EXPECT_EQ(cmd_Cos(90.0f), static_cast<float>(std::cos(static_cast<double>(1.57079637f))));
    // ASin works in double and converts the result to degrees with the float factor 57.29578, then
    // rounds to float.
    EXPECT_EQ(cmd_ASin(0.5f), static_cast<float>(std::asin(0.5) * static_cast<double>(57.29578f)));
}

TEST_F(MathCommandsTest, ElementaryFunctions) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(cmd_Sqr(16.0f), 4.0f);
    EXPECT_TRUE(std::isnan(cmd_Sqr(-1.0f)));
    EXPECT_EQ(cmd_Floor(-1.5f), -2.0f);
    EXPECT_EQ(cmd_Floor(2.7f), 2.0f);
    EXPECT_EQ(cmd_Ceil(-1.5f), -1.0f);
    EXPECT_EQ(cmd_Ceil(2.1f), 3.0f);
    EXPECT_EQ(cmd_Exp(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(cmd_Exp(1.0f), 2.7182817f);
    EXPECT_EQ(cmd_Log(1.0f), 0.0f);
    // Log of 0 and the square root or logarithm of a negative follow the C library: negative
    // infinity and NaN.
    EXPECT_EQ(cmd_Log(0.0f), -inf);
    EXPECT_FLOAT_EQ(cmd_Log10(1000.0f), 3.0f);
    EXPECT_TRUE(std::isnan(cmd_Log10(-1.0f)));
}

}  // namespace
}  // namespace trelm
