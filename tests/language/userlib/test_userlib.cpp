// A user library for the tests: found through $trelmpath/userlibs under a
// name written for the original platform ("trelmtestlib.dll").
#include <cstdint>
#include <cstring>

extern "C" {

std::int32_t TestAdd(std::int32_t a, std::int32_t b) { return a + b; }

// CallDLL's shape: sums the in-bank's bytes into the out-bank's first 4 bytes;
// the result tells which of the four arguments were 0.
std::int32_t TestBanks(const std::uint8_t* in, std::int32_t inSize, std::uint8_t* out, std::int32_t outSize) {
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < inSize; ++i) sum += in[i];
    if (out && outSize >= 4) std::memcpy(out, &sum, 4);
    return (in ? 1 : 0) | (inSize ? 2 : 0) | (out ? 4 : 0) | (outSize ? 8 : 0) | 16;
}

}
