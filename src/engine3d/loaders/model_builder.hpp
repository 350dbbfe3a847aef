// Turns a checked model description into entities: textures and brushes
// through the engine, a mesh or pivot per node under its parent, surfaces
// per brush, computed normals, keys, then skinning and animators (each node
// after its subtree).
#pragma once

#include "engine3d/loaders/model_description.hpp"

namespace trelm::e3d {

class Entity;
class Object;

// The root of the new hierarchy, made under `parent` (or at the top).
Object& buildModel(const model::Description& d, Entity* parent);

}  // namespace trelm::e3d
