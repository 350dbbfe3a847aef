// The numeric routines the language treats as operators.
#pragma once

#include <cstdint>

namespace trelm {

class Registrar;

extern "C" {
std::int32_t kxAbs(std::int32_t value);
std::int32_t kxSgn(std::int32_t value);
std::int32_t kxMod(std::int32_t a, std::int32_t b);
float kxFAbs(float value);
float kxFSgn(float value);
float kxFMod(float a, float b);
float kxFPow(float a, float b);
}

void linkIntrinsics(Registrar& r);

}  // namespace trelm
