// The one way a model file becomes entities: the loader by the file's
// extension, that extension's loader matrix, the file's folder as the
// texture folder while it loads.
#pragma once

#include <string>

#include "engine3d/loaders/model_description.hpp"

namespace trelm::e3d {

class Entity;
class Object;

// The root of the loaded hierarchy under `parent`, or null when the extension
// is not "x", "3ds" or "t3d" (in any case), the file cannot be read or its
// contents are not a model. `mode` is a set of model::kNoAnimation, model::kAnimationOnly.
Object* loadModelFile(const std::string& file, Entity* parent, int mode);

}  // namespace trelm::e3d
