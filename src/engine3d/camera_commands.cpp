/*
 * Script commands for cameras: each finds its camera or entity from a handle and changes or
 * queries it. linkCameraCommands registers them under their script names and signatures.
 * CameraProject leaves its result in the world, where ProjectedX, ProjectedY and ProjectedZ read
 * it back.
 */
#include <cstdint>

#include "core/symbol_registry.hpp"
#include "engine3d/camera.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/world.hpp"
#include "platform/graphics/graphics_library.hpp"

namespace trelm::e3d {

extern "C" {

std::int32_t cmd_CreateCamera(std::int32_t parent) {
    World& w = world();
    Entity* p = parentFor(parent);
    // Without a display the camera starts with an empty viewport; otherwise it takes the current
    // buffer's viewport.
    IntRect v{0, 0, 0, 0};
    if (graphicsState().display) v = currentBuffer().viewport();
    return w.insert(std::make_unique<Camera>(v.x0, v.y0, v.width(), v.height()), p).handle();
}

void cmd_CameraZoom(std::int32_t camera, float zoom) { cameraFor(camera).setZoom(zoom); }

void cmd_CameraRange(std::int32_t camera, float near_distance, float far_distance) {
    cameraFor(camera).setRange(near_distance, far_distance);
}

void cmd_CameraClsColor(std::int32_t camera, float red, float green, float blue) {
    // Channels come as 0 to 255 and are stored as 0 to 1; e.g. 255 becomes 1.
    cameraFor(camera).clsColor = {red / 255, green / 255, blue / 255};
}

void cmd_CameraClsMode(std::int32_t camera, std::int32_t cls_color, std::int32_t cls_zbuffer) {
    Camera& c = cameraFor(camera);
    c.clsColorOn = cls_color != 0;
    c.clsZOn = cls_zbuffer != 0;
}

void cmd_CameraProjMode(std::int32_t camera, std::int32_t mode) { cameraFor(camera).projMode = mode; }

void cmd_CameraViewport(std::int32_t camera, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    cameraFor(camera).setViewport(x, y, width, height);
}

void cmd_CameraFogColor(std::int32_t camera, float red, float green, float blue) {
    cameraFor(camera).fogColor = {red / 255, green / 255, blue / 255};
}

void cmd_CameraFogRange(std::int32_t camera, float near_distance, float far_distance) {
    Camera& c = cameraFor(camera);
    c.fogNear = near_distance;
    c.fogFar = far_distance;
}

void cmd_CameraFogMode(std::int32_t camera, std::int32_t mode) { cameraFor(camera).fogMode = mode; }

void cmd_CameraProject(std::int32_t camera, float x, float y, float z) {
    Camera& c = cameraFor(camera);
    World& w = world();
    // The world point is moved into camera space first.
    const Vec3 p = inverse(c.worldTransform()).apply({x, y, z});
    const float vw = static_cast<float>(c.viewportWidth()), vh = static_cast<float>(c.viewportHeight());
    // Mode 2 maps x and y without dividing by depth. Other modes project onto the near plane. E.g.
    // near 1, frustum 2 by 1.5, viewport 640 x 480 and camera-space point (1, 0, 2): x = (0.5 / 2
    // + 0.5) * 640 = 480, and y = 0.5 * 480 = 240. The z kept is the near distance, not the depth.
    if (c.projMode == 2) {
        w.projected = {(p.x / c.frustumWidth() + 0.5f) * vw, (0.5f - p.y / c.frustumHeight()) * vh, c.nearZ()};
    } else if (p.z > 0 && p.z <= c.farZ()) {
        const float n = c.nearZ();
        w.projected = {(n * p.x / p.z / c.frustumWidth() + 0.5f) * vw, (0.5f - n * p.y / p.z / c.frustumHeight()) * vh,
                       n};
    } else {
        // Points at or behind the camera, or beyond the far distance, project to all zeros.
        w.projected = {};
    }
}

float cmd_ProjectedX() { return world().projected.x; }
float cmd_ProjectedY() { return world().projected.y; }
float cmd_ProjectedZ() { return world().projected.z; }

std::int32_t cmd_EntityInView(std::int32_t entity, std::int32_t camera) {
    Entity& e = entityFor(entity);
    Camera& c = cameraFor(camera);
    const Transform toCamera = inverse(c.worldTransform());
    Model* model = e.asModel();
    Mesh* mesh = model ? model->asMesh() : nullptr;
    // A mesh is tested by the eight corners of its bounds in camera space. Any other entity is
    // tested by its position alone, and the result is 1 unless the frustum reports the points
    // outside.
    if (mesh) {
        std::array<Vec3, 8> corners = mesh->data().bounds().corners();
        const Transform& world = mesh->worldTransform();
        for (Vec3& p : corners) p = toCamera.apply(world.apply(p));
        return c.frustum().outside(corners) ? 0 : 1;
    }
    const Vec3 p = toCamera.apply(e.worldPosition());
    return c.frustum().outside(std::span<const Vec3>(&p, 1)) ? 0 : 1;
}

}  // extern "C"

// Each line binds a script name and its parameter signature to the command function above.
void linkCameraCommands(Registrar& r) {
    TRELM_COMMAND(r, "%CreateCamera%parent=0", cmd_CreateCamera);
    TRELM_COMMAND(r, "CameraZoom%camera#zoom", cmd_CameraZoom);
    TRELM_COMMAND(r, "CameraRange%camera#near#far", cmd_CameraRange);
    TRELM_COMMAND(r, "CameraClsColor%camera#red#green#blue", cmd_CameraClsColor);
    TRELM_COMMAND(r, "CameraClsMode%camera%cls_color%cls_zbuffer", cmd_CameraClsMode);
    TRELM_COMMAND(r, "CameraProjMode%camera%mode", cmd_CameraProjMode);
    TRELM_COMMAND(r, "CameraViewport%camera%x%y%width%height", cmd_CameraViewport);
    TRELM_COMMAND(r, "CameraFogColor%camera#red#green#blue", cmd_CameraFogColor);
    TRELM_COMMAND(r, "CameraFogRange%camera#near#far", cmd_CameraFogRange);
    TRELM_COMMAND(r, "CameraFogMode%camera%mode", cmd_CameraFogMode);
    TRELM_COMMAND(r, "CameraProject%camera#x#y#z", cmd_CameraProject);
    TRELM_COMMAND(r, "#ProjectedX", cmd_ProjectedX);
    TRELM_COMMAND(r, "#ProjectedY", cmd_ProjectedY);
    TRELM_COMMAND(r, "#ProjectedZ", cmd_ProjectedZ);
    TRELM_COMMAND(r, "%EntityInView%entity%camera", cmd_EntityInView);
}

}  // namespace trelm::e3d
