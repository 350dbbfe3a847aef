// MD2 models as commands: loading and the frame animation.
#include <cstdint>
#include <string>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/loaders/model_description.hpp"
#include "engine3d/md2_model.hpp"
#include "engine3d/world.hpp"
#include "language/runtime_string.hpp"
#include "platform/paths.hpp"
#include "platform/whole_file.hpp"

namespace trelm::e3d {

namespace {

// An entity that is not an MD2 model raises "Entity is not an MD2 Model".
Md2Model& md2For(std::int32_t handle) {
    Md2Model* m = modelFor(handle).asMD2();
    if (!m) raiseRuntimeError("Entity is not an MD2 Model");
    return *m;
}

}  // namespace

extern "C" {

// A failed read, a file over model::kMaxFileBytes, or a failed parse returns 0, and no entity is
// inserted.
std::int32_t cmd_LoadMD2(RuntimeString* file, std::int32_t parent) {
    const std::string name = takeString(file);
    World& w = world();
    Entity* p = parentFor(parent);
    std::string bytes;
    if (readWholeFile(resolvePath(name), model::kMaxFileBytes, bytes) != WholeFile::Read) return 0;
    std::optional<Md2Geometry> g = parseMd2(bytes);
    if (!g) return 0;
    // The geometry goes into a shared Md2Data because Md2Model::clone hands the same data, and so
    // the same device mesh, to every copy.
    auto md2 = std::make_unique<Md2Model>(std::make_shared<Md2Data>(std::move(*g)));
    return w.insert(std::move(md2), p).handle();
}

void cmd_AnimateMD2(std::int32_t md2, std::int32_t mode, float speed, std::int32_t first, std::int32_t last,
                    float transition) {
    // The arguments are passed through as given; start orders and clamps the frame range.
    md2For(md2).start(mode, speed, first, last, transition);
}

float cmd_MD2AnimTime(std::int32_t md2) { return md2For(md2).time(); }
std::int32_t cmd_MD2AnimLength(std::int32_t md2) { return md2For(md2).frameCount(); }
std::int32_t cmd_MD2Animating(std::int32_t md2) { return md2For(md2).animating() ? 1 : 0; }

}  // extern "C"

// The defaults in the signatures apply when arguments are left out; for example, last_frame 9999
// is clamped by start to the model's last frame.
void linkMd2Commands(Registrar& r) {
    TRELM_COMMAND(r, "%LoadMD2$file%parent=0", cmd_LoadMD2);
    TRELM_COMMAND(r, "AnimateMD2%md2%mode=1#speed=1%first_frame=0%last_frame=9999#transition=0", cmd_AnimateMD2);
    TRELM_COMMAND(r, "#MD2AnimTime%md2", cmd_MD2AnimTime);
    TRELM_COMMAND(r, "%MD2AnimLength%md2", cmd_MD2AnimLength);
    TRELM_COMMAND(r, "%MD2Animating%md2", cmd_MD2Animating);
}

}  // namespace trelm::e3d
