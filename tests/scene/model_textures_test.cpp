// Model files on a 3D display: the textures they name are found in the
// model's own folder whatever folder and letter case the file gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine3d/model_files.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/world.hpp"
#include "picture_files.hpp"
#include "scene/scene_run.hpp"

namespace trelm {
namespace {

namespace fs = std::filesystem;

TEST(ModelTextures, EachFormatFindsItsTexturesBesideTheModel) {
    const fs::path dir = fs::temp_directory_path() / ("trelm-model-textures-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* name : {"skin.png", "paint.png"})
        test::writePng((dir / name).string(), 4, 2, [](int, int) { return 0xFF20C040u; });
    t3d::File model = test::sampleT3d();
    model.textures[0].file = "maps\\SKIN.PNG";  // a folder that is not there, another case
    const std::pair<std::string, std::string> files[] = {
        {"model.t3d", t3d::write(model)},
        {"box.3ds", test::sample3ds()},
        {"arm.x", test::sampleX(true)},
    };
    for (const auto& [name, bytes] : files) test::writeBytes((dir / name).string(), bytes);

    const bool ran = test::withScene(32, 32, [&] {
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(name);
            const int root = LoadAnimMesh((dir / name).string());
            ASSERT_NE(root, 0);
            EXPECT_TRUE(e3d::world().textureDirectory.empty());
            // The texture of the first textured surface anywhere in the model.
            std::shared_ptr<e3d::TextureData> texture;
            std::function<void(int)> search = [&](int e) {
                if (e3d::Model* m = e3d::world().find(e)->asModel(); m && m->asMesh())
                    for (const auto& s : m->asMesh()->data().surfaces)
                        if (!texture) texture = s->brush().texture(0);
                for (int i = 1; i <= CountChildren(e); ++i) search(GetChild(e, i));
            };
            search(root);
            ASSERT_TRUE(texture);
            ASSERT_TRUE(texture->frame(0));
            EXPECT_EQ(texture->frames->file(), (dir / (name == "box.3ds" ? "paint.png" : "skin.png")).string());
        }
    });
    fs::remove_all(dir);
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace
}  // namespace trelm
