// Scene tests run a program body on a 3D display through the public C++ face
// and look at what RenderWorld drew (through the back buffer, as 2D commands
// see it).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "graphics/graphics_run.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "render/render_fixture.hpp"
#include "trelm/commands.hpp"

namespace trelm::test {

// Runs `body` after Graphics3D(width, height); false when no window can be
// opened. Unless the body raises errors on purpose, it must raise none.
inline bool withScene(int width, int height, const std::function<void()>& body, bool raisesOnPurpose = false) {
    bool ran = false;
    const auto errors = runGraphics([&] {
        if (!haveWindow()) return;
        Graphics3D(width, height, 0, 2);
        SetBuffer(BackBuffer());
        ran = true;
        body();
    });
    if (!raisesOnPurpose) {
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    }
    return ran;
}

inline Frame renderedFrame() { return backBuffer(*graphicsState().display); }

inline std::uint32_t pixelAt(int x, int y) { return graphicsState().display->back().getPixelFast(x, y) & 0xFFFFFFu; }

// A camera at (0, 0, -distance) looking along +z.
inline int frontCamera(float distance = 5) {
    const int camera = CreateCamera();
    PositionEntity(camera, 0, 0, -distance);
    return camera;
}

// A flat square of side 2 facing -z (toward a front camera), UVs 0..1.
inline int makeQuad(float x, float y, float z) {
    const int mesh = CreateMesh();
    const int s = CreateSurface(mesh);
    AddVertex(s, -1, 1, 0, 0, 0);
    AddVertex(s, 1, 1, 0, 1, 0);
    AddVertex(s, 1, -1, 0, 1, 1);
    AddVertex(s, -1, -1, 0, 0, 1);
    for (int v = 0; v < 4; ++v) VertexNormal(s, v, 0, 0, -1);
    AddTriangle(s, 0, 1, 2);
    AddTriangle(s, 0, 2, 3);
    PositionEntity(mesh, x, y, z);
    return mesh;
}

}  // namespace trelm::test
