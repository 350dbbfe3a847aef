// The functions of the built-in "vardx7.dll": a helper that programs call to
// set texture filtering on the 3D device. Its exported names carry the
// callee-pops decoration ("_SetSystemProperties@20"); the C functions here
// have plain names and are registered under the decorated ones.
//
// Types, for the x86-64 C calling convention: the five property values are the
// int32_t numbers SystemProperty gave; stage counts and states are int32_t.
#pragma once

#include <cstdint>

namespace trelm {

extern "C" {
// Non-zero when a 3D device exists to apply the other calls to.
std::int32_t vardx7SetSystemProperties(std::int32_t direct3d, std::int32_t device, std::int32_t directDraw,
                                       std::int32_t window, std::int32_t instance);
// (state, stages, value): the state of every stage below `stages` (at most 8);
// states 16 magnification, 17 minification, 18 mip filter, 21 maximum anisotropy.
std::int32_t vardx7SetTextureStageState(std::int32_t state, std::int32_t stages, std::int32_t value);
std::int32_t vardx7SetMipmapLodBias(float bias, std::int32_t stages);
}

}  // namespace trelm
