// The scene the rendering figures are measured on, drawn once and compared
// with its reference picture: the benchmark measures a scene that is right.
#include <gtest/gtest.h>

#include "scene/build_standard_scene.hpp"
#include "scene/scene_run.hpp"

namespace trelm {
namespace {

TEST(StandardScene, MatchesItsReferencePicture) {
    bool ran = false;
    const auto errors = test::runGraphics([&] {
        if (!test::haveWindow()) return;
        standard_scene::build();
        ran = true;
        RenderWorld();
        EXPECT_EQ(TrisRendered(), 54 * 960 + 20000 + 12);
        EXPECT_EQ(test::compareWithReference("scene_standard", test::renderedFrame(), 8, 0.01), "");
    });
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    if (!ran) GTEST_SKIP() << "no window";
}

}  // namespace
}  // namespace trelm
