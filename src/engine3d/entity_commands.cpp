// The entity commands: pivots, copying and freeing subtrees, the hierarchy,
// names and visibility, and placing, turning, scaling and measuring entities
// in their parent's space or in world space.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/model.hpp"
#include "engine3d/object.hpp"
#include "engine3d/world.hpp"
#include "language/runtime_string.hpp"

namespace trelm::e3d {

namespace {

// Degrees from the commands become the radians quatFromEuler takes, in pitch, yaw, roll order.
Quat rotationFromDegrees(float pitch, float yaw, float roll) {
    return quatFromEuler(pitch * kDegToRad, yaw * kDegToRad, roll * kDegToRad);
}

// The readers below take x as pitch, y as yaw and z as roll.
Vec3 eulerDegrees(const Quat& q) { return eulerFromQuat(q) * kRadToDeg; }

// 0 is world space.
Entity* spaceFor(std::int32_t handle) { return handle ? &entityFor(handle) : nullptr; }

// Into -π .. π.
float wrapped(float a) {
    // Each input here is a difference of two atan2 results, each in -π..π, so it lies in -2π..2π
    // and one step is enough: 0.9π - (-0.9π) = 1.8π becomes -0.2π.
    if (a < -kPi) a += kTwoPi;
    if (a >= kPi) a -= kTwoPi;
    return a;
}

// Yaw and pitch of a direction, without the sign the commands give them.
float headingOf(const Vec3& v) { return std::atan2(v.x, v.z); }
// Angle above the horizontal plane: (0, 1, 1) gives atan2(1, 1), which is 45 degrees.
float elevationOf(const Vec3& v) { return std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)); }

// The source's forward axis and the way to the destination, both in world space.
struct Aim {
    // Forward is the unnormalised z row, so it carries the source's scale; only its direction
    // matters to the angles taken from it.
    Vec3 forward, toTarget;
};
Aim aimOf(std::int32_t src, std::int32_t dest) {
    Entity& from = entityFor(src);
    Entity& to = entityFor(dest);
    const Transform& w = from.worldTransform();
    // Forward is the third row of the source's world matrix, and the way to the target is measured
    // from the source's world position.
    return {w.m.row[2], to.worldPosition() - w.pos};
}

// Entities whose asObject gives null are left as they are.
void resetObject(Entity& e) {
    if (Object* o = e.asObject()) o->reset();
}

// The tests run in this order and the first match wins; a model of none of the listed kinds reads
// as Pivot, as does any entity that is not a model.
const char* classOf(Entity& e) {
    if (e.asLight()) return "Light";
    if (e.asCamera()) return "Camera";
    if (e.asMirror()) return "Mirror";
    if (e.asListener()) return "Listener";
    Model* m = e.asModel();
    if (!m) return "Pivot";
    if (m->asSprite()) return "Sprite";
    if (m->asTerrain()) return "Terrain";
    if (m->asPlane()) return "Plane";
    if (m->asMesh()) return "Mesh";
    if (m->asMD2()) return "MD2";
    if (m->asBSP()) return "BSP";
    return "Pivot";
}

// The pre-order walk starts at root itself, so root can match its own name; the first match in
// hierarchy order is returned and later duplicates are never reached.
Entity* findInSubtree(Entity& root, std::string_view name) {
    for (Entity* e = &root; e; e = e->nextInSubtree(&root))
        if (e->name == name) return e;
    return nullptr;
}

// Turns the entity's world axis toward `v` by the fraction `rate` of the angle between them.
void alignToVector(Entity& e, Vec3 v, int axis, float rate) {
    // A zero or near-zero vector gives no direction, so the entity is left unturned.
    const float l = length(v);
    if (l <= kEpsilon) return;
    v = v / l;
    const Quat world = e.worldRotation();
    const Mat3 axes = matFromQuat(world);
    // Axis 1 picks the x row, 2 the y row, and any other value the z row.
    const std::size_t chosen = axis == 1 ? 0 : axis == 2 ? 1 : 2;
    const Vec3 a = axes.row[chosen];
    const float d = dot(a, v);
    // The axis already points along v within kEpsilon, so there is nothing to turn.
    if (d >= 1 - kEpsilon) return;
    Vec3 turnAxis;
    float half;
    if (d <= -(1 - kEpsilon)) {
        // Opposite: any perpendicular does; the entity's next axis round is one.
        turnAxis = axes.row[(chosen + 1) % 3];
        half = kPi * rate / 2;
    } else {
        // The turn axis is perpendicular to both the current axis and v. With rate 1 and a
        // perpendicular v, acos(0) = π/2, so half is π/4 and the turn is a quarter turn; rate 0.5
        // turns half the angle, so repeated calls ease toward v.
        turnAxis = normalized(cross(v, a));
        half = std::acos(d) * rate / 2;
    }
    const float s = std::sin(half);
    // (cos half, axis·sin half) is a turn of 2·half about turnAxis, combined with the current
    // world rotation; position and scale are untouched.
    e.setWorldRotation(world * Quat{std::cos(half), turnAxis.x * s, turnAxis.y * s, turnAxis.z * s});
}

}  // namespace

extern "C" {

// ---- creating, copying, freeing ----

std::int32_t cmd_CreatePivot(std::int32_t parent) {
    World& w = world();
    // insert takes ownership of the new pivot and links it under the parent; the returned handle
    // is the one the other commands take.
    return w.insert(std::make_unique<Pivot>(), parentFor(parent)).handle();
}

std::int32_t cmd_CopyEntity(std::int32_t entity, std::int32_t parent) {
    World& w = world();
    Entity& source = entityFor(entity);
    return w.copy(source, parentFor(parent)).handle();
}

void cmd_FreeEntity(std::int32_t entity) {
    // Handle 0 is ignored instead of being passed to entityFor.
    if (entity == 0) return;
    Entity& e = entityFor(entity);
    world().free(e);
}

void cmd_ClearWorld(std::int32_t entities, std::int32_t brushes, std::int32_t textures) {
    World& w = world();
    if (entities) {
        while (Entity* root = w.firstRoot()) w.free(*root);
        // Otherwise the listener pointer would still refer to an entity freed above.
        w.listener = nullptr;
    }
    if (brushes) w.brushes.clear();
    if (textures) w.textures.clear();
}

// ---- the hierarchy ----

void cmd_EntityParent(std::int32_t entity, std::int32_t parent, std::int32_t global) {
    World& w = world();
    Entity& e = entityFor(entity);
    Entity* p = parentFor(parent);
    // A parent that is the entity or one of its descendants would make a cycle, so it is refused
    // before anything changes.
    if (p == &e || (p && e.isAncestorOf(p))) raiseRuntimeError("Entity cannot be parented to itself!");
    // With the same parent nothing moves and no object is reset.
    if (e.parent() == p) return;
    if (global) {
        // In global mode the world transform is kept across the reparent, so the entity stays
        // where it was and its local transform is worked out again against the new parent.
        const Transform keep = e.worldTransform();
        w.setParent(e, p);
        e.setWorldTransform(keep);
    } else {
        // Otherwise the local transform is kept and the entity jumps with its new parent, so its
        // object state is reset, as ShowEntity does.
        w.setParent(e, p);
        resetObject(e);
    }
}

std::int32_t cmd_GetParent(std::int32_t entity) {
    Entity* p = entityFor(entity).parent();
    // A root entity gives 0.
    return p ? p->handle() : 0;
}

std::int32_t cmd_CountChildren(std::int32_t entity) {
    std::int32_t n = 0;
    // Counts direct children only, not the whole subtree.
    for (Entity* c = entityFor(entity).firstChild(); c; c = c->nextSibling()) ++n;
    return n;
}

std::int32_t cmd_GetChild(std::int32_t entity, std::int32_t index) {
    Entity* c = entityFor(entity).firstChild();
    // Indexes are 1-based, and 0 or less, or past the last child, gives 0: with three children,
    // index 2 steps once from the first.
    if (index < 1) return 0;
    for (std::int32_t i = 1; c && i < index; ++i) c = c->nextSibling();
    return c ? c->handle() : 0;
}

std::int32_t cmd_FindChild(std::int32_t entity, RuntimeString* name) {
    const std::string wanted = takeString(name);
    // Searches grandchildren and deeper too, not only direct children.
    Entity* found = findInSubtree(entityFor(entity), wanted);
    return found ? found->handle() : 0;
}

// ---- names, class, visibility, order ----

void cmd_NameEntity(std::int32_t entity, RuntimeString* name) {
    std::string text = takeString(name);
    // Duplicate names are allowed; FindChild returns the first in hierarchy order.
    entityFor(entity).name = std::move(text);
}

RuntimeString* cmd_EntityName(std::int32_t entity) { return newString(entityFor(entity).name); }

RuntimeString* cmd_EntityClass(std::int32_t entity) { return newString(classOf(entityFor(entity))); }

void cmd_HideEntity(std::int32_t entity) {
    Entity& e = entityFor(entity);
    // Both flags change together, and ShowEntity sets them back as a pair.
    e.visible = false;
    e.enabled = false;
}

void cmd_ShowEntity(std::int32_t entity) {
    Entity& e = entityFor(entity);
    e.visible = true;
    e.enabled = true;
    // It must not sweep from where it was hidden.
    resetObject(e);
}

void cmd_EntityOrder(std::int32_t entity, std::int32_t order) {
    Entity& e = entityFor(entity);
    // Only models and cameras take a render order; any other entity raises a runtime error.
    Object* o = e.asModel() || e.asCamera() ? e.asObject() : nullptr;
    if (!o) raiseRuntimeError("Entity is not a model or camera");
    o->order = order;
}

// ---- placing, turning, scaling ----

void cmd_PositionEntity(std::int32_t entity, float x, float y, float z, std::int32_t global) {
    Entity& e = entityFor(entity);
    if (global) e.setWorldPosition({x, y, z});
    else e.setLocalPosition({x, y, z});
}

void cmd_MoveEntity(std::int32_t entity, float x, float y, float z) {
    Entity& e = entityFor(entity);
    // The offset is turned by the entity's own local rotation, so it moves along its own axes, and
    // the result is added in the parent's space; scale is not applied.
    e.setLocalPosition(e.localPosition() + matFromQuat(e.localRotation()).apply({x, y, z}));
}

void cmd_TranslateEntity(std::int32_t entity, float x, float y, float z, std::int32_t global) {
    Entity& e = entityFor(entity);
    // Unlike MoveEntity, the offset is not rotated: it runs along the parent's axes, or along the
    // world's when global.
    if (global) e.setWorldPosition(e.worldPosition() + Vec3{x, y, z});
    else e.setLocalPosition(e.localPosition() + Vec3{x, y, z});
}

void cmd_RotateEntity(std::int32_t entity, float pitch, float yaw, float roll, std::int32_t global) {
    Entity& e = entityFor(entity);
    const Quat q = rotationFromDegrees(pitch, yaw, roll);
    // Replaces the rotation outright, where TurnEntity combines with the current one.
    if (global) e.setWorldRotation(q);
    else e.setLocalRotation(q);
}

void cmd_TurnEntity(std::int32_t entity, float pitch, float yaw, float roll, std::int32_t global) {
    Entity& e = entityFor(entity);
    const Quat turn = rotationFromDegrees(pitch, yaw, roll);
    // The left factor turns first: about the entity's own axes, or after its
    // whole world rotation about the world's.
    if (global) e.setWorldRotation(e.worldRotation() * turn);
    else e.setLocalRotation(turn * e.localRotation());
}

void cmd_ScaleEntity(std::int32_t entity, float x, float y, float z, std::int32_t global) {
    Entity& e = entityFor(entity);
    // The scale is absolute, not a multiple of the current one.
    if (global) e.setWorldScale({x, y, z});
    else e.setLocalScale({x, y, z});
}

void cmd_PointEntity(std::int32_t entity, std::int32_t target, float roll) {
    Entity& e = entityFor(entity);
    const Vec3 d = entityFor(target).worldPosition() - e.worldPosition();
    // Uses the same signs as VectorYaw and VectorPitch: a target straight along +x gives heading
    // π/2 and so yaw -90 degrees, and roll is the only angle taken from the caller.
    e.setWorldRotation(quatFromEuler(-elevationOf(d), -headingOf(d), roll * kDegToRad));
}

void cmd_AlignToVector(std::int32_t entity, float x, float y, float z, std::int32_t axis, float rate) {
    alignToVector(entityFor(entity), {x, y, z}, axis, rate);
}

// ---- reading back ----

float cmd_EntityX(std::int32_t entity, std::int32_t global) {
    Entity& e = entityFor(entity);
    return global ? e.worldPosition().x : e.localPosition().x;
}

float cmd_EntityY(std::int32_t entity, std::int32_t global) {
    Entity& e = entityFor(entity);
    return global ? e.worldPosition().y : e.localPosition().y;
}

float cmd_EntityZ(std::int32_t entity, std::int32_t global) {
    Entity& e = entityFor(entity);
    return global ? e.worldPosition().z : e.localPosition().z;
}

float cmd_EntityPitch(std::int32_t entity, std::int32_t global) {
    Entity& e = entityFor(entity);
    return eulerDegrees(global ? e.worldRotation() : e.localRotation()).x;
}

float cmd_EntityYaw(std::int32_t entity, std::int32_t global) {
    Entity& e = entityFor(entity);
    return eulerDegrees(global ? e.worldRotation() : e.localRotation()).y;
}

float cmd_EntityRoll(std::int32_t entity, std::int32_t global) {
    Entity& e = entityFor(entity);
    return eulerDegrees(global ? e.worldRotation() : e.localRotation()).z;
}

float cmd_GetMatElement(std::int32_t entity, std::int32_t row, std::int32_t column) {
    const Transform& w = entityFor(entity).worldTransform();
    // Rows 0..2 are the world matrix rows (axes, with scale), row 3 is the world position, and
    // columns run 0..2; anything else gives 0, though entityFor has already run.
    if (row < 0 || row > 3 || column < 0 || column > 2) return 0;
    const Vec3& r = row == 3 ? w.pos : w.m.row[static_cast<std::size_t>(row)];
    return r[column];
}

float cmd_EntityDistance(std::int32_t source_entity, std::int32_t destination_entity) {
    const Vec3 a = entityFor(source_entity).worldPosition();
    // Straight-line distance between the two world positions.
    return length(entityFor(destination_entity).worldPosition() - a);
}

// ---- between spaces ----

void cmd_TFormPoint(float x, float y, float z, std::int32_t source_entity, std::int32_t dest_entity) {
    World& w = world();
    Vec3 p{x, y, z};
    // Source space goes to world space, then world space goes into the destination's space through
    // its inverse; 0 on either side skips that step, and the result waits for TFormedX/Y/Z.
    if (Entity* s = spaceFor(source_entity)) p = s->worldTransform().apply(p);
    if (Entity* d = spaceFor(dest_entity)) p = inverse(d->worldTransform()).apply(p);
    w.tformed = p;
}

void cmd_TFormVector(float x, float y, float z, std::int32_t source_entity, std::int32_t dest_entity) {
    World& w = world();
    Vec3 v{x, y, z};
    if (Entity* s = spaceFor(source_entity)) v = s->worldTransform().applyVector(v);
    // Vectors ignore translation, so only the matrices are used, forward and inverse.
    if (Entity* d = spaceFor(dest_entity)) v = inverse(d->worldTransform().m).apply(v);
    w.tformed = v;
}

void cmd_TFormNormal(float x, float y, float z, std::int32_t source_entity, std::int32_t dest_entity) {
    World& w = world();
    // Normals go through the inverse transpose, so they stay perpendicular to
    // the surfaces under non-uniform scale.
    Vec3 n{x, y, z};
    if (Entity* s = spaceFor(source_entity)) n = transposed(inverse(s->worldTransform().m)).apply(n);
    // The inverse of an inverse transpose is the plain transpose, which takes the normal into the
    // destination; the final normalize means the input's length is not kept.
    if (Entity* d = spaceFor(dest_entity)) n = transposed(d->worldTransform().m).apply(n);
    w.tformed = normalized(n);
}

// These read what the last TForm command stored in the shared world state.
float cmd_TFormedX() { return world().tformed.x; }
float cmd_TFormedY() { return world().tformed.y; }
float cmd_TFormedZ() { return world().tformed.z; }

// The heading is measured from +z toward +x and then negated: (1, 0, 0) gives atan2(1, 0) = 90, so
// -90, and (0, 0, 1) gives 0.
float cmd_VectorYaw(float x, float y, float z) { return -headingOf({x, y, z}) * kRadToDeg; }

// The elevation is negated, so an upward direction such as (0, 1, 1) gives -45.
float cmd_VectorPitch(float x, float y, float z) { return -elevationOf({x, y, z}) * kRadToDeg; }

float cmd_DeltaYaw(std::int32_t src_entity, std::int32_t dest_entity) {
    const Aim a = aimOf(src_entity, dest_entity);
    // The heading of the source's forward axis minus the heading to the target, wrapped: facing +z
    // with the target along +x gives 0 - 90 = -90.
    return wrapped(headingOf(a.forward) - headingOf(a.toTarget)) * kRadToDeg;
}

float cmd_DeltaPitch(std::int32_t src_entity, std::int32_t dest_entity) {
    const Aim a = aimOf(src_entity, dest_entity);
    // The same for elevation: with a level forward axis and the target straight above, 0 - 90
    // gives -90.
    return wrapped(elevationOf(a.forward) - elevationOf(a.toTarget)) * kRadToDeg;
}

}  // extern "C"

// In each spec, a leading %, # or $ marks an int, float or string result (no mark means none), the
// same marks give each parameter's type, and =value gives a default; global defaults to 1 for
// EntityParent but to 0 for placing and reading.
void linkEntityCommands(Registrar& r) {
    TRELM_COMMAND(r, "%CreatePivot%parent=0", cmd_CreatePivot);
    TRELM_COMMAND(r, "%CopyEntity%entity%parent=0", cmd_CopyEntity);
    TRELM_COMMAND(r, "FreeEntity%entity", cmd_FreeEntity);
    TRELM_COMMAND(r, "ClearWorld%entities=1%brushes=1%textures=1", cmd_ClearWorld);
    TRELM_COMMAND(r, "EntityParent%entity%parent%global=1", cmd_EntityParent);
    TRELM_COMMAND(r, "%GetParent%entity", cmd_GetParent);
    TRELM_COMMAND(r, "%CountChildren%entity", cmd_CountChildren);
    TRELM_COMMAND(r, "%GetChild%entity%index", cmd_GetChild);
    TRELM_COMMAND(r, "%FindChild%entity$name", cmd_FindChild);
    TRELM_COMMAND(r, "NameEntity%entity$name", cmd_NameEntity);
    TRELM_COMMAND(r, "$EntityName%entity", cmd_EntityName);
    TRELM_COMMAND(r, "$EntityClass%entity", cmd_EntityClass);
    TRELM_COMMAND(r, "HideEntity%entity", cmd_HideEntity);
    TRELM_COMMAND(r, "ShowEntity%entity", cmd_ShowEntity);
    TRELM_COMMAND(r, "EntityOrder%entity%order", cmd_EntityOrder);
    TRELM_COMMAND(r, "PositionEntity%entity#x#y#z%global=0", cmd_PositionEntity);
    TRELM_COMMAND(r, "MoveEntity%entity#x#y#z", cmd_MoveEntity);
    TRELM_COMMAND(r, "TranslateEntity%entity#x#y#z%global=0", cmd_TranslateEntity);
    TRELM_COMMAND(r, "RotateEntity%entity#pitch#yaw#roll%global=0", cmd_RotateEntity);
    TRELM_COMMAND(r, "TurnEntity%entity#pitch#yaw#roll%global=0", cmd_TurnEntity);
    TRELM_COMMAND(r, "ScaleEntity%entity#x_scale#y_scale#z_scale%global=0", cmd_ScaleEntity);
    TRELM_COMMAND(r, "PointEntity%entity%target#roll=0", cmd_PointEntity);
    TRELM_COMMAND(r, "AlignToVector%entity#vector_x#vector_y#vector_z%axis#rate=1", cmd_AlignToVector);
    TRELM_COMMAND(r, "#EntityX%entity%global=0", cmd_EntityX);
    TRELM_COMMAND(r, "#EntityY%entity%global=0", cmd_EntityY);
    TRELM_COMMAND(r, "#EntityZ%entity%global=0", cmd_EntityZ);
    TRELM_COMMAND(r, "#EntityPitch%entity%global=0", cmd_EntityPitch);
    TRELM_COMMAND(r, "#EntityYaw%entity%global=0", cmd_EntityYaw);
    TRELM_COMMAND(r, "#EntityRoll%entity%global=0", cmd_EntityRoll);
    TRELM_COMMAND(r, "#GetMatElement%entity%row%column", cmd_GetMatElement);
    TRELM_COMMAND(r, "#EntityDistance%source_entity%destination_entity", cmd_EntityDistance);
    TRELM_COMMAND(r, "TFormPoint#x#y#z%source_entity%dest_entity", cmd_TFormPoint);
    TRELM_COMMAND(r, "TFormVector#x#y#z%source_entity%dest_entity", cmd_TFormVector);
    TRELM_COMMAND(r, "TFormNormal#x#y#z%source_entity%dest_entity", cmd_TFormNormal);
    TRELM_COMMAND(r, "#TFormedX", cmd_TFormedX);
    TRELM_COMMAND(r, "#TFormedY", cmd_TFormedY);
    TRELM_COMMAND(r, "#TFormedZ", cmd_TFormedZ);
    TRELM_COMMAND(r, "#VectorYaw#x#y#z", cmd_VectorYaw);
    TRELM_COMMAND(r, "#VectorPitch#x#y#z", cmd_VectorPitch);
    TRELM_COMMAND(r, "#DeltaYaw%src_entity%dest_entity", cmd_DeltaYaw);
    TRELM_COMMAND(r, "#DeltaPitch%src_entity%dest_entity", cmd_DeltaPitch);
}

}  // namespace trelm::e3d
