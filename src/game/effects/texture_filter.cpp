/*
 * Binds three entry points of vardx7.dll, passes them the Direct3D 7, device, DirectDraw, window
 * and instance handles read from system properties, and then sets anisotropic texture filtering
 * through them. textureinit must succeed before enableanistropic uses the bound pointers, and the
 * initialised flag records that it did.
 */
#include "texture_filter.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "trelm/commands.hpp"
#include "trelm/user_libs.hpp"

namespace kamiro {

namespace {

using SetSystemProperties = std::int32_t(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
using SetTextureStageState = std::int32_t(std::int32_t, std::int32_t, std::int32_t);
using SetMipmapLodBias = std::int32_t(float, std::int32_t);

// Filled by loadLibs in textureinit and null until then.
SetSystemProperties* setSystemProperties = nullptr;
SetTextureStageState* setTextureStageState = nullptr;
SetMipmapLodBias* setMipmapLodBias = nullptr;
bool initialised = false;

// Direct3D 7 texture-stage states and filters.
constexpr std::int32_t kMagFilter = 16, kMinFilter = 17, kMipFilter = 18, kMaxAnisotropy = 21;
constexpr std::int32_t kAnisotropicMag = 5, kAnisotropicMin = 3, kLinearMip = 3;
constexpr std::int32_t kStages = 8;

std::int32_t property(const char* name) {
    // strtol in base 10 stops at the first non-digit, so text that does not begin with a decimal
    // number gives 0.
    return static_cast<std::int32_t>(std::strtol(trelm::SystemProperty(name).c_str(), nullptr, 10));
}

}  // namespace

void textureinit() {
    trelm::loadLibs({{"vardx7.dll",
                      {trelm::bindImport("_SetSystemProperties@20", setSystemProperties),
                       trelm::bindImport("_SetTextureStageState@12", setTextureStageState),
                       trelm::bindImport("_SetMipmapLODBias@8", setMipmapLodBias)}}});
    if (setSystemProperties(property("Direct3D7"), property("Direct3DDevice7"), property("DirectDraw7"),
                            property("AppHWND"), property("AppHINSTANCE")) == 0) {
        trelm::TextureFilter("", 9);
        trelm::RuntimeError("moo");
        // On failure initialised stays false, so every later enableanistropic call runs the whole
        // of textureinit again.
        return;
    }
    initialised = true;
}

void enableanistropic(float bias) {
    if (!initialised) textureinit();
    if (!initialised) return;
    // Each state and the LOD bias are set with the same stage argument, kStages.
    setTextureStageState(kMaxAnisotropy, kStages, 3);
    setTextureStageState(kMagFilter, kStages, kAnisotropicMag);
    setTextureStageState(kMinFilter, kStages, kAnisotropicMin);
    setTextureStageState(kMipFilter, kStages, kLinearMip);
    setMipmapLodBias(bias, kStages);
}

}  // namespace kamiro
