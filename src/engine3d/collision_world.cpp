/*
 * Runs the collision step of a world update. update collects enabled objects and files those with
 * types 1 to 999 into per-type target lists at their previous positions. It then animates each
 * object in turn and, for each typed one, calls collide to sweep its move from the previous to the
 * current world position. collide works where y is stretched so the mover's ellipsoid becomes a
 * sphere of its x radius, and it repeats the sweep after each hit, stopping or sliding along
 * contact planes by the rule's response.
 */
#include "engine3d/collision_world.hpp"

#include <cmath>

#include "engine3d/object.hpp"
#include "engine3d/world.hpp"

namespace trelm::e3d {

namespace {

// A move no larger than this on every axis counts as none, and a slide this short ends the loop.
constexpr float kSmall = 1e-6f;

// Sphere space: y stretched by k so the mover's ellipsoid is a sphere.
Vec3 stretch(const Vec3& v, float k) { return {v.x, v.y * k, v.z}; }

Transform stretch(const Transform& t, float k) {
    // Carries a target's transform into the mover's sphere space, so box and polygon tests see the
    // same stretch as the line.
    Transform s = t;
    for (Vec3& row : s.m.row) row.y *= k;
    s.pos.y *= k;
    return s;
}

// Where the line of the two planes' intersection passes closest to p.
Vec3 ontoCrease(const Vec3& p, const Vec3& n1, float c1, const Vec3& n2, float c2) {
    // Planes here have the form n·x + c = 0. onLine is a point on both planes, found from the two
    // equations and divided by |n1×n2|, and p is projected onto the crease through it. The caller
    // rules out nearly parallel planes, where the cross product vanishes.
    const Vec3 u = normalized(cross(n1, n2));
    const float det = dot(u, cross(n1, n2));
    const Vec3 onLine = (cross(n2, u) * -c1 + cross(u, n1) * -c2) / det;
    return onLine + u * dot(p - onLine, u);
}

}  // namespace

bool sweepAgainst(const SweepLine& line, Object& target, int method, const Transform& transform, CollisionInfo& info) {
    switch (method) {
        // Sphere targets use their x radius only.
        case 1: return sweepSphere(line, transform.pos, target.radii.x, info);
        case 2: return target.collide(line, info, transform);
        case 3: return sweepBox(line, transform, target.box, info);
        default: return false;
    }
}

void CollisionWorld::addRule(int source, int destination, int method, int response) {
    // Types outside the lists have nowhere to go.
    if (source < 0 || source >= kTypes || destination < 0 || destination >= kTypes) return;
    auto& rules = rules_[static_cast<std::size_t>(source)];
    // A repeated destination for the same source is ignored, so the first method and response stay
    // in force.
    for (const Rule& r : rules)
        if (r.destination == destination) return;
    rules.push_back({destination, method, response});
}

void CollisionWorld::clearRules() {
    for (auto& r : rules_) r.clear();
}

void CollisionWorld::update(World& world, float elapsed) {
    world.stats[0] = 0;
    collected_.clear();
    world.forEachEnabled([this](Entity& e) {
        if (Object* o = e.asObject()) collected_.push_back(o);
    });
    slots_.clear();
    for (Object* o : collected_) {
        int slot = -1;
        // Type 0 objects are never targets, and they get slot -1.
        if (o->collisionType > 0 && o->collisionType < kTypes) {
            auto& list = lists_[static_cast<std::size_t>(o->collisionType)];
            slot = static_cast<int>(list.size());
            // Targets start at their previous world position; an object that moves earlier in this
            // update has its entry moved to where it ended, so later movers meet it there.
            list.push_back({o, o->previousWorld.pos, o->radii.x});
        }
        slots_.push_back(slot);
    }
    for (std::size_t i = 0; i < collected_.size(); ++i) {
        Object* o = collected_[i];
        o->elapsed = elapsed;
        o->collisions.clear();
        o->animate(elapsed);
        if (o->collisionType != 0) collide(*o);
        const Transform& now = o->worldTransform();
        // A step of no time has no speed (rather than an infinite one).
        o->velocity = elapsed != 0 ? (now.pos - o->previousWorld.pos) / elapsed : Vec3{};
        o->previousWorld = now;
        if (slots_[i] >= 0)
            lists_[static_cast<std::size_t>(o->collisionType)][static_cast<std::size_t>(slots_[i])].position = now.pos;
    }
    // The lists last only for this update; clearing by each object's type empties every list that
    // was filled.
    for (Object* o : collected_)
        if (o->collisionType > 0 && o->collisionType < kTypes) lists_[static_cast<std::size_t>(o->collisionType)].clear();
}

void CollisionWorld::collide(Object& mover) {
    if (mover.collisionType < 0 || mover.collisionType >= kTypes) return;
    const auto& rules = rules_[static_cast<std::size_t>(mover.collisionType)];
    const Vec3 start = mover.previousWorld.pos;
    const Vec3 end = mover.worldPosition();
    if (std::fabs(end.x - start.x) <= kSmall && std::fabs(end.y - start.y) <= kSmall &&
        std::fabs(end.z - start.z) <= kSmall) {
        // A move this small is undone exactly, and nothing is tested or recorded.
        if (!(end == start)) mover.setWorldPosition(start);
        return;
    }
    const float rx = mover.radii.x, ry = mover.radii.y;
    // With rx 1 and ry 2, k is 0.5, so the ellipsoid's half-height of 2 becomes 1, matching the x
    // radius.
    const float k = rx != ry ? rx / ry : 1.0f;
    const Vec3 m = stretch(end, k) - stretch(start, k);
    float length = std::sqrt(dot(m, m));
    // sideways is the x–z part of the move, which the stretch leaves unchanged; responses 2 and 3
    // clamp slides to what remains of length or sideways.
    float sideways = std::sqrt(m.x * m.x + m.z * m.z);
    Vec3 origin = stretch(start, k);
    Vec3 dir = m;
    Vec3 dest = stretch(end, k);
    Vec3 final = dest;
    std::array<Plane, 2> planes{};
    int planeCount = 0;
    int hits = 0;
    for (;;) {
        CollisionInfo info;
        Object* hit = nullptr;
        int response = 0;
        const SweepLine line{origin, dir, rx};
        // One info gathers every rule's tests in this pass, and hit and response come from the
        // last test that reported a hit.
        for (const Rule& rule : rules) {
            const auto found = [&](Object* target) {
                hit = target;
                response = rule.response;
                // Only polygon contacts name a surface and triangle.
                if (rule.method != 2) {
                    info.surface = 0;
                    info.triangle = 65535;
                }
            };
            const auto& targets = lists_[static_cast<std::size_t>(rule.destination)];
            if (rule.method == 1) {
                const SphereSieve sieve(line);
                for (const Target& target : targets) {
                    const Vec3 centre = stretch(target.position, k);
                    if (!sieve.mayHit(centre, target.radius) || target.object == &mover) continue;
                    if (sweepSphere(line, centre, target.radius, info)) found(target.object);
                }
                continue;
            }
            for (const Target& target : targets) {
                if (target.object == &mover) continue;
                // Other targets are placed by their previousWorld, which an earlier mover in this
                // update has already advanced to its new pose.
                if (sweepAgainst(line, *target.object, rule.method, stretch(target.object->previousWorld, k), info))
                    found(target.object);
            }
        }
        if (!hit) {
            final = dest;
            break;
        }
        // After ten hits in one move, the mover goes back to its start.
        if (++hits == 10) {
            mover.setWorldPosition(start);
            return;
        }
        const Vec3& n = info.normal;
        const Vec3 contact = line.at(info.time);
        // contact is the sphere centre at the time of contact, and stepping rx against the normal
        // gives the touching point; only its y is unstretched for the record, while time and
        // normal stay as found.
        const Vec3 p = contact - n * rx;
        CollisionRecord record{hit->handle(), {p.x, p.y / k, p.z}, info.time, n, info.surface, info.triangle};
        mover.collisions.push_back(record);
        record.entity = mover.handle();
        // The target gets the same record, naming the mover instead.
        hit->collisions.push_back(record);

        // The contact plane, 0.001 behind the true contact.
        const float c = -dot(n, contact) - 0.001f;
        const float nd = dot(n, dir);
        const float tPlane = nd != 0 ? -(dot(n, origin) + c) / nd : 0;
        // tPlane is where the line meets the backed-off plane; advancing there shrinks the
        // budgets, so tPlane 0.25 with length 8 leaves 6.
        if (tPlane > 0) {
            origin = origin + dir * tPlane;
            length *= 1 - tPlane;
            sideways *= 1 - tPlane;
        }
        if (response == 1) {
            final = origin;
            break;
        }
        Vec3 slide = dest - n * (dot(n, dest) + c);
        if (planeCount == 1) {
            const Plane& p0 = planes[0];
            // With one earlier plane: a slide that stays in front of it forgets that plane, nearly
            // parallel planes undo the move, and otherwise the slide runs along their crease.
            if (dot(p0.n, slide) + p0.c >= 0) {
                planeCount = 0;
            } else if (std::fabs(dot(n, p0.n)) >= 0.999999f) {
                mover.setWorldPosition(start);
                return;
            } else {
                slide = ontoCrease(dest, n, c, p0.n, p0.c);
            }
        } else if (planeCount == 2) {
            // With two earlier planes, a slide behind either one stops the mover; otherwise both
            // planes are dropped.
            if (dot(planes[0].n, slide) + planes[0].c < 0 || dot(planes[1].n, slide) + planes[1].c < 0) {
                final = origin;
                break;
            }
            planeCount = 0;
        }
        Vec3 v = slide - origin;
        // A slide that runs against the original move stops the mover instead of carrying it
        // backward.
        if (dot(v, m) <= 0) {
            final = origin;
            break;
        }
        if (response == 3) {
            const float s = std::sqrt(v.x * v.x + v.z * v.z);
            if (s <= kSmall) {
                final = origin;
                break;
            }
            // The whole step is scaled to the sideways budget: with sideways 2 and v = (3,1,4), s
            // is 5, so v becomes (1.2,0.4,1.6).
            if (s > sideways) v *= sideways / s;
        } else {
            // Responses other than 2 and 3 also reach here, and they slide without clamping.
            const float l = std::sqrt(dot(v, v));
            if (l <= kSmall) {
                final = origin;
                break;
            }
            if (response == 2 && l > length) v *= length / l;
        }
        dir = v;
        dest = origin + v;
        // At most two planes are kept, and the new one fills slot 0 or 1.
        planes[static_cast<std::size_t>(planeCount < 2 ? planeCount : 1)] = {n, c};
        if (planeCount < 2) ++planeCount;
    }
    // Without a hit, the animated position stands; otherwise final is taken back out of sphere
    // space.
    if (hits > 0) mover.setWorldPosition({final.x, final.y / k, final.z});
}

}  // namespace trelm::e3d
