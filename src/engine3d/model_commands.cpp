// Model files as commands: LoadMesh collapses a loaded hierarchy into one
// mesh, LoadAnimMesh keeps it, LoadAnimSeq takes its keys as new sequences.
#include <cstdint>
#include <map>
#include <string>

#include "core/symbol_registry.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/loaders/load_model.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/world.hpp"
#include "language/runtime_string.hpp"

namespace trelm::e3d {

namespace {

// Children before their parent, siblings in order.
template <typename F>
void postOrder(Entity& e, F&& f) {
    // Recursion visits every child subtree before calling f on e itself.
    for (Entity* c = e.firstChild(); c; c = c->nextSibling()) postOrder(*c, f);
    f(e);
}

}  // namespace

extern "C" {

// Loads without a parent and without animation. On a failed load it returns 0 before any mesh is
// created. Otherwise it merges every mesh of the loaded tree into one new mesh under `parent` and
// frees the loaded tree.
std::int32_t cmd_LoadMesh(RuntimeString* file, std::int32_t parent) {
    const std::string name = takeString(file);
    World& w = world();
    Entity* p = parentFor(parent);
    Object* root = loadModelFile(name, nullptr, model::kNoAnimation);
    if (!root) return 0;
    Mesh& out = w.insert(std::make_unique<Mesh>(), p);
    postOrder(*root, [&](Entity& e) {
        Model* m = e.asModel();
        Mesh* mesh = m ? m->asMesh() : nullptr;
        if (!mesh) return;
        const Transform t = e.worldTransform();
        // Puts this part's geometry into world space before merging; the loaded copy is freed
        // afterwards, so the change is not kept.
        mesh->transform(t.m, t.pos);
        out.add(*mesh);
    });
    w.free(*root);
    return out.handle();
}

std::int32_t cmd_LoadAnimMesh(RuntimeString* file, std::int32_t parent) {
    const std::string name = takeString(file);
    world();
    Entity* p = parentFor(parent);
    Object* root = loadModelFile(name, p, 0);
    if (!root) return 0;
    if (root->animator) root->animator->animate(1, 0, 0, 0);
    return root->handle();
}

std::int32_t cmd_LoadAnimSeq(std::int32_t entity, RuntimeString* file) {
    const std::string name = takeString(file);
    Object& target = objectFor(entity);
    // Returns -1 when the target has no animator to take sequences.
    if (!target.animator) return -1;
    Animator& into = *target.animator;
    Object* loaded = loadModelFile(name, nullptr, model::kAnimationOnly);
    // A file that does not load adds nothing; -1 cannot be taken for a sequence.
    if (!loaded) return -1;
    if (Animator* from = loaded->animator.get()) {
        // emplace leaves the first index in place when several loaded entities share a name.
        std::map<std::string, int> byName;  // the first loaded entity of each name
        for (std::size_t i = 0; i < from->entities().size(); ++i)
            byName.emplace(from->entities()[i]->name, static_cast<int>(i));
        const auto none = std::make_shared<const KeySet>();
        for (int s = 0; s < from->sequenceCount(); ++s) {
            std::vector<SharedKeys> keys;
            for (const Object* e : into.entities()) {
                const auto it = byName.find(e->name);
                // Keeps `keys` one-to-one with the target's entities: each takes the keys of the
                // same-named loaded entity, or the shared empty key set when no name matches.
                keys.push_back(it == byName.end() ? none : from->keys(it->second, s));
            }
            into.addSequence(from->sequenceLength(s), std::move(keys));
        }
    }
    world().free(*loaded);
    // Index of the last sequence; when the loaded file had no animator, nothing was added and this
    // is the target's existing last index.
    return into.sequenceCount() - 1;
}

}  // extern "C"

void linkModelCommands(Registrar& r) {
    TRELM_COMMAND(r, "%LoadMesh$file%parent=0", cmd_LoadMesh);
    TRELM_COMMAND(r, "%LoadAnimMesh$file%parent=0", cmd_LoadAnimMesh);
    TRELM_COMMAND(r, "%LoadAnimSeq%entity$file", cmd_LoadAnimSeq);
}

}  // namespace trelm::e3d
