// The collision world: rules by source type, objects by type during an
// update, and UpdateWorld itself: animation, then for each object with a
// type the sweep from where it was to where it is now against the types its
// rules name, with the stop and slide responses.
#pragma once

#include <array>
#include <vector>

#include "engine3d/sweep.hpp"

namespace trelm::e3d {

class Object;
class World;

// A sweep against one object by method (1 sphere, 2 polygon, 3 box) placed
// by `transform`; any other method never hits.
bool sweepAgainst(const SweepLine& line, Object& target, int method, const Transform& transform, CollisionInfo& info);

class CollisionWorld {
public:
    static constexpr int kTypes = 1000;

    // The first rule for a pair stays in force.
    void addRule(int source, int destination, int method, int response);
    void clearRules();
    void update(World& world, float elapsed);

private:
    struct Rule {
        int destination, method, response;
    };
    struct Plane {
        Vec3 n;
        float c;
    };
    // A sphere target is only a position and a radius: kept here, next to
    // the others of its type, they are read without visiting each object.
    struct Target {
        Object* object;
        Vec3 position;  // of its previous world transform
        float radius;
    };
    void collide(Object& mover);

    std::array<std::vector<Rule>, kTypes> rules_;
    std::array<std::vector<Target>, kTypes> lists_;
    std::vector<Object*> collected_;
    std::vector<int> slots_;  // each collected object's place in its type's list, or -1
};

}  // namespace trelm::e3d
