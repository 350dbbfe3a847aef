// Every model of the folder and the textures only they use.
#include "data_folder.hpp"
#include "generators.hpp"
#include "models/logo.hpp"
#include "models/powerbar.hpp"
#include "models/scene_preview.hpp"
#include "models/scenes.hpp"

namespace assets {

void makeModels(DataFolder& out) {
    makeScenes(out);
    makeScenePreviews(out);
    makeLogo(out);
    makePowerBar(out);
}

}  // namespace assets
