#include "commands/math_commands.hpp"

#include <bit>
#include <cmath>

#include "core/symbol_registry.hpp"

namespace trelm {

namespace {

// The exact single-precision factors programs have always been given.
constexpr float kDegreesToRadians = std::bit_cast<float>(0x3C8EFA35u);  // 0.017453292
constexpr float kRadiansToDegrees = std::bit_cast<float>(0x42652EE1u);  // 57.29578

// Multiplicative congruential generator modulo 2^31 - 1 with multiplier 48271,
// stepped by Schrage's method so that nothing overflows 32 bits.
constexpr std::int32_t kModulus = 2147483647;
constexpr std::int32_t kStartState = 0x1234;
std::int32_t state = kStartState;

float nextUnit() {
    constexpr std::int32_t q = 44488, r = 3399, a = 48271;
    state = (state % q) * a - (state / q) * r;
    if (state < 0) state += kModulus;
    // (k + 0.5) / 65536 for the low 16 bits k: strictly between 0 and 1, exact in a float.
    return static_cast<float>(2 * (state & 0xffff) + 1) / 131072.0f;
}

// The product is rounded to single precision before the function sees it.
double radiansOf(float degrees) { return static_cast<double>(degrees * kDegreesToRadians); }
float degreesOf(double radians) { return static_cast<float>(radians * kRadiansToDegrees); }

bool create() {
    state = kStartState;
    return true;
}

}  // namespace

extern "C" {

float cmd_Sin(float degrees) { return static_cast<float>(std::sin(radiansOf(degrees))); }
float cmd_Cos(float degrees) { return static_cast<float>(std::cos(radiansOf(degrees))); }
float cmd_Tan(float degrees) { return static_cast<float>(std::tan(radiansOf(degrees))); }
float cmd_ASin(float value) { return degreesOf(std::asin(static_cast<double>(value))); }
float cmd_ACos(float value) { return degreesOf(std::acos(static_cast<double>(value))); }
float cmd_ATan(float value) { return degreesOf(std::atan2(static_cast<double>(value), 1.0)); }
float cmd_ATan2(float floata, float floatb) {
    return degreesOf(std::atan2(static_cast<double>(floata), static_cast<double>(floatb)));
}
float cmd_Sqr(float value) { return static_cast<float>(std::sqrt(static_cast<double>(value))); }
float cmd_Floor(float value) { return std::floor(value); }
float cmd_Ceil(float value) { return std::ceil(value); }
float cmd_Exp(float value) { return static_cast<float>(std::exp(static_cast<double>(value))); }
float cmd_Log(float value) { return static_cast<float>(std::log(static_cast<double>(value))); }
float cmd_Log10(float value) { return static_cast<float>(std::log10(static_cast<double>(value))); }

float cmd_Rnd(float from, float to) {
    const float u = nextUnit();
    return from + u * (to - from);
}

std::int32_t cmd_Rand(std::int32_t from, std::int32_t to) {
    const std::int32_t lo = from < to ? from : to;
    const std::int32_t hi = from < to ? to : from;
    // The product is a float's, as it always was. The span is counted without
    // 32-bit wrap-around, so ranges wider than 2^31 stay between lo and hi
    // (u < 1 - 2^-17 keeps the rounded product below the span).
    const auto span = static_cast<float>(std::int64_t{hi} - lo + 1);
    const float u = nextUnit();
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(u * span));
}

void cmd_SeedRnd(std::int32_t seed) {
    state = seed & kModulus;
    // The modulus itself is 0 to the generator, which would then stay at 0
    // and repeat one value for ever.
    if (state == 0 || state == kModulus) state = 1;
}

std::int32_t cmd_RndSeed() { return state; }

}  // extern "C"

namespace {

void link(Registrar& r) {
    TRELM_COMMAND(r, "#Sin#degrees", cmd_Sin);
    TRELM_COMMAND(r, "#Cos#degrees", cmd_Cos);
    TRELM_COMMAND(r, "#Tan#degrees", cmd_Tan);
    TRELM_COMMAND(r, "#ASin#float", cmd_ASin);
    TRELM_COMMAND(r, "#ACos#float", cmd_ACos);
    TRELM_COMMAND(r, "#ATan#float", cmd_ATan);
    TRELM_COMMAND(r, "#ATan2#floata#floatb", cmd_ATan2);
    TRELM_COMMAND(r, "#Sqr#float", cmd_Sqr);
    TRELM_COMMAND(r, "#Floor#float", cmd_Floor);
    TRELM_COMMAND(r, "#Ceil#float", cmd_Ceil);
    TRELM_COMMAND(r, "#Exp#float", cmd_Exp);
    TRELM_COMMAND(r, "#Log#float", cmd_Log);
    TRELM_COMMAND(r, "#Log10#float", cmd_Log10);
    TRELM_COMMAND(r, "#Rnd#from#to=0", cmd_Rnd);
    TRELM_COMMAND(r, "%Rand%from%to=1", cmd_Rand);
    TRELM_COMMAND(r, "SeedRnd%seed", cmd_SeedRnd);
    TRELM_COMMAND(r, "%RndSeed", cmd_RndSeed);
}

}  // namespace

const CommandLibrary mathLibrary = {"math", link, create, nullptr};

}  // namespace trelm
