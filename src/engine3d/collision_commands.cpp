/*
 * Script-facing collision commands. Each extern "C" function resolves its entity handle with
 * objectFor and then does one of three things: edits the object's collision settings (type, radii,
 * box), forwards to the world's CollisionWorld (rules and UpdateWorld), or reads the collision
 * records the last update left on the object. Records are addressed by a 1-based index through
 * recordOf, and linkCollisionCommands registers every function under its command signature.
 */
#include <cstdint>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/object.hpp"
#include "engine3d/world.hpp"

namespace trelm::e3d {

namespace {

// Indices are 1-based: with three records, index 3 reads collisions[2], while 0 or 4 raises a
// runtime error.
const CollisionRecord& recordOf(std::int32_t entity, std::int32_t index) {
    const Object& o = objectFor(entity);
    if (index <= 0 || index > static_cast<std::int32_t>(o.collisions.size()))
        raiseRuntimeError("Collision index out of range");
    return o.collisions[static_cast<std::size_t>(index - 1)];
}

// Entities that are not objects are left untouched; an object is reset after its type changes.
void setType(Entity& e, std::int32_t type) {
    if (Object* o = e.asObject()) {
        o->collisionType = type;
        o->reset();
    }
}

}  // namespace

extern "C" {

void cmd_Collisions(std::int32_t source_type, std::int32_t destination_type, std::int32_t method,
                    std::int32_t response) {
    // addRule drops types outside 0..kTypes-1 and any second rule for the same source and
    // destination, with no error.
    world().collisionWorld.addRule(source_type, destination_type, method, response);
}

void cmd_ClearCollisions() { world().collisionWorld.clearRules(); }

void cmd_UpdateWorld(float elapsed_time) {
    World& w = world();
    w.collisionWorld.update(w, elapsed_time);
}

void cmd_EntityType(std::int32_t entity, std::int32_t collision_type, std::int32_t recursive) {
    Object& o = objectFor(entity);
    // kTypes is 1000, so valid IDs are 0 through 999; the check runs before any change, so a bad
    // ID leaves the entity as it was.
    if (collision_type < 0 || collision_type >= CollisionWorld::kTypes)
        raiseRuntimeError("EntityType ID must be in the range 0...999");
    setType(o, collision_type);
    // nextInSubtree, bounded by this entity, visits every descendant depth-first and stops before
    // leaving its subtree; non-object descendants are walked through but not retyped.
    if (recursive)
        for (Entity* d = o.firstChild() ? o.nextInSubtree(&o) : nullptr; d; d = d->nextInSubtree(&o)) setType(*d, collision_type);
}

std::int32_t cmd_GetEntityType(std::int32_t entity) { return objectFor(entity).collisionType; }

void cmd_EntityRadius(std::int32_t entity, float x_radius, float y_radius) {
    // The y radius falls back to x when given as 0, and z always copies x: EntityRadius e,2 gives
    // (2,2,2), and EntityRadius e,2,3 gives (2,3,2).
    objectFor(entity).radii = {x_radius, y_radius == 0 ? x_radius : y_radius, x_radius};
}

void cmd_EntityBox(std::int32_t entity, float x, float y, float z, float width, float height, float depth) {
    Object& o = objectFor(entity);
    const float at[3] = {x, y, z}, size[3] = {width, height, depth};
    // box holds minimums in 0..2 and maximums in 3..5; a negative size extends downward from the
    // given corner, so x=5 with width=-2 gives 3..5 on x.
    for (std::size_t a = 0; a < 3; ++a) {
        o.box[a] = size[a] < 0 ? at[a] + size[a] : at[a];
        o.box[a + 3] = size[a] < 0 ? at[a] : at[a] + size[a];
    }
}

void cmd_ResetEntity(std::int32_t entity) { objectFor(entity).reset(); }

std::int32_t cmd_EntityCollided(std::int32_t entity, std::int32_t type) {
    World& w = world();
    // Records are scanned in the order the last update added them. A record whose other entity is
    // gone or is not an object is skipped, and 0 means no match.
    for (const CollisionRecord& r : objectFor(entity).collisions) {
        Entity* other = w.find(r.entity);
        Object* o = other ? other->asObject() : nullptr;
        if (o && o->collisionType == type) return r.entity;
    }
    return 0;
}

std::int32_t cmd_CountCollisions(std::int32_t entity) {
    return static_cast<std::int32_t>(objectFor(entity).collisions.size());
}

float cmd_CollisionX(std::int32_t entity, std::int32_t index) { return recordOf(entity, index).point.x; }
float cmd_CollisionY(std::int32_t entity, std::int32_t index) { return recordOf(entity, index).point.y; }
float cmd_CollisionZ(std::int32_t entity, std::int32_t index) { return recordOf(entity, index).point.z; }
float cmd_CollisionNX(std::int32_t entity, std::int32_t index) { return recordOf(entity, index).normal.x; }
float cmd_CollisionNY(std::int32_t entity, std::int32_t index) { return recordOf(entity, index).normal.y; }
float cmd_CollisionNZ(std::int32_t entity, std::int32_t index) { return recordOf(entity, index).normal.z; }
float cmd_CollisionTime(std::int32_t entity, std::int32_t index) { return recordOf(entity, index).time; }

std::int32_t cmd_CollisionEntity(std::int32_t entity, std::int32_t index) {
    const std::int32_t other = recordOf(entity, index).entity;
    // The stored handle is returned only while the world can still find it, so a freed entity
    // reads as 0.
    return world().find(other) ? other : 0;
}

std::int32_t cmd_CollisionSurface(std::int32_t entity, std::int32_t index) {
    const std::int32_t surface = recordOf(entity, index).surface;
    return world().surfaces.find(surface) ? surface : 0;
}

std::int32_t cmd_CollisionTriangle(std::int32_t entity, std::int32_t index) {
    // Returned unchecked; records from sphere and box methods carry 65535 here.
    return recordOf(entity, index).triangle;
}

}  // extern "C"

void linkCollisionCommands(Registrar& r) {
    // In each signature % marks an int and # a float, matching the C parameter types; a sigil
    // before the name gives the return type, no sigil means no result, and =n gives a default.
    TRELM_COMMAND(r, "Collisions%source_type%destination_type%method%response", cmd_Collisions);
    TRELM_COMMAND(r, "ClearCollisions", cmd_ClearCollisions);
    TRELM_COMMAND(r, "UpdateWorld#elapsed_time=1", cmd_UpdateWorld);
    TRELM_COMMAND(r, "EntityType%entity%collision_type%recursive=0", cmd_EntityType);
    TRELM_COMMAND(r, "%GetEntityType%entity", cmd_GetEntityType);
    TRELM_COMMAND(r, "EntityRadius%entity#x_radius#y_radius=0", cmd_EntityRadius);
    TRELM_COMMAND(r, "EntityBox%entity#x#y#z#width#height#depth", cmd_EntityBox);
    TRELM_COMMAND(r, "ResetEntity%entity", cmd_ResetEntity);
    TRELM_COMMAND(r, "%EntityCollided%entity%type", cmd_EntityCollided);
    TRELM_COMMAND(r, "%CountCollisions%entity", cmd_CountCollisions);
    TRELM_COMMAND(r, "#CollisionX%entity%collision_index", cmd_CollisionX);
    TRELM_COMMAND(r, "#CollisionY%entity%collision_index", cmd_CollisionY);
    TRELM_COMMAND(r, "#CollisionZ%entity%collision_index", cmd_CollisionZ);
    TRELM_COMMAND(r, "#CollisionNX%entity%collision_index", cmd_CollisionNX);
    TRELM_COMMAND(r, "#CollisionNY%entity%collision_index", cmd_CollisionNY);
    TRELM_COMMAND(r, "#CollisionNZ%entity%collision_index", cmd_CollisionNZ);
    TRELM_COMMAND(r, "#CollisionTime%entity%collision_index", cmd_CollisionTime);
    TRELM_COMMAND(r, "%CollisionEntity%entity%collision_index", cmd_CollisionEntity);
    TRELM_COMMAND(r, "%CollisionSurface%entity%collision_index", cmd_CollisionSurface);
    TRELM_COMMAND(r, "%CollisionTriangle%entity%collision_index", cmd_CollisionTriangle);
}

}  // namespace trelm::e3d
