// Tests of the 3D device drive it directly inside a real run: Graphics3D
// opens a window display and its device, then the body draws.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics/graphics_run.hpp"
#include "platform/graphics/graphics_library.hpp"
#include "platform/render/device_mesh.hpp"
#include "platform/render/render_device.hpp"
#include "render/image_compare.hpp"

namespace trelm::test {

// Runs `body` with a 3D display of the size given; false when there is no
// window to open one on (the caller skips).
inline bool withDevice(int width, int height, const std::function<void(GraphicsDisplay&, RenderDevice&)>& body) {
    bool ran = false;
    const auto errors = runGraphics([&] {
        if (!haveWindow()) return;
        Graphics3D(width, height, 0, 2);
        GraphicsDisplay& d = *graphicsState().display;
        ASSERT_NE(d.device(), nullptr);
        ran = true;
        body(d, *d.device());
    });
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    return ran;
}

// What the back buffer holds (read through the canvas, as 2D drawing sees it).
inline Frame backBuffer(GraphicsDisplay& d) {
    Canvas& c = d.back();
    Frame f;
    f.width = c.width();
    f.height = c.height();
    f.argb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            f.argb[static_cast<std::size_t>(y * f.width + x)] = c.getPixelFast(x, y) | 0xFF000000u;
    return f;
}

inline DeviceVertex vertex(float x, float y, float z, std::uint32_t argb = 0xFFFFFFFF, float u = 0, float v = 0) {
    return {x, y, z, 0, 0, -1, argb, u, v, u, v};
}

// A square of side 2 * half at depth z facing the camera, listed clockwise
// as seen (top left, top right, bottom right, bottom left), UVs 0..1 from the
// top left; two triangles.
inline void fillQuad(DeviceMesh& m, float cx, float cy, float z, float half, std::uint32_t argb = 0xFFFFFFFF) {
    DeviceVertex* v = m.lock(true);
    v[0] = vertex(cx - half, cy + half, z, argb, 0, 0);
    v[1] = vertex(cx + half, cy + half, z, argb, 1, 0);
    v[2] = vertex(cx + half, cy - half, z, argb, 1, 1);
    v[3] = vertex(cx - half, cy - half, z, argb, 0, 1);
    m.unlock();
    std::uint16_t* i = m.indices();
    const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) i[k] = order[k];
}

// A camera at the origin looking along +z (the projection as it was set);
// the scene starts cleared to grey.
inline void beginFrame(RenderDevice& dev, std::vector<DeviceLight*> lights = {}, std::uint32_t clear = 0xFF404040) {
    dev.beginScene(lights);
    dev.setViewMatrix(nullptr);
    dev.setWorldMatrix(nullptr);
    dev.clearTarget(static_cast<float>((clear >> 16) & 255) / 255, static_cast<float>((clear >> 8) & 255) / 255,
                    static_cast<float>(clear & 255) / 255, 1, 1, true, true);
}

}  // namespace trelm::test
