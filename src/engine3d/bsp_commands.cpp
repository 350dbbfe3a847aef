// BSP levels as commands: loading and the choice of lighting.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "engine3d/bsp_model.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/loaders/model_description.hpp"
#include "engine3d/world.hpp"
#include "language/runtime_string.hpp"
#include "platform/paths.hpp"
#include "platform/whole_file.hpp"

namespace trelm::e3d {

namespace {

// Raises a runtime error unless the model behind the handle is a BSP model.
BspModel& bspFor(std::int32_t handle) {
    BspModel* m = modelFor(handle).asBSP();
    if (!m) raiseRuntimeError("Entity is not a BSP Model");
    return *m;
}

}  // namespace

extern "C" {

std::int32_t cmd_LoadBSP(RuntimeString* file, float gammaAdjust, std::int32_t parent) {
    const std::string name = takeString(file);
    World& w = world();
    Entity* p = parentFor(parent);
    const std::string path = resolvePath(name);
    std::string bytes;
    // The read is capped at model::kMaxFileBytes. A file that cannot be read, or one that parseBsp
    // rejects, gives handle 0 and inserts nothing.
    if (readWholeFile(path, model::kMaxFileBytes, bytes) != WholeFile::Read) return 0;
    std::optional<BspLevel> level = parseBsp(bytes);
    if (!level) return 0;
    // Textures are looked for beside the level first, for the length of the load.
    std::error_code error;
    // When the absolute path cannot be formed, error is set and the texture directory stays empty.
    // Otherwise the folder gets a trailing slash so that texture names can be appended to it.
    std::string folder = std::filesystem::absolute(path, error).parent_path().string();
    if (!error && !folder.empty() && folder.back() != '/') folder += '/';
    // The guard clears textureDirectory when the command leaves, by return or by exception. Later
    // texture loads therefore do not search beside this level.
    struct Folder {
        World& w;
        ~Folder() { w.textureDirectory.clear(); }
    } during{w};
    w.textureDirectory = error ? std::string() : folder;
    auto data = std::make_shared<BspData>(std::move(*level), gammaAdjust);
    return w.insert(std::make_unique<BspModel>(std::move(data)), p).handle();
}

void cmd_BSPAmbientLight(std::int32_t bsp, float red, float green, float blue) {
    // Channels in 0..255 scale to 0..1 before they are stored as the level's ambient colour.
    bspFor(bsp).data().ambient = Vec3{red, green, blue} / 255.0f;
}

void cmd_BSPLighting(std::int32_t bsp, std::int32_t useLightmaps) { bspFor(bsp).data().setLighting(useLightmaps != 0); }

}  // extern "C"

void linkBspCommands(Registrar& r) {
    TRELM_COMMAND(r, "%LoadBSP$file#gamma_adj=0%parent=0", cmd_LoadBSP);
    TRELM_COMMAND(r, "BSPAmbientLight%bsp#red#green#blue", cmd_BSPAmbientLight);
    TRELM_COMMAND(r, "BSPLighting%bsp%use_lightmaps", cmd_BSPLighting);
}

}  // namespace trelm::e3d
