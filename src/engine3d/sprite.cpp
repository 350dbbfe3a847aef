/*
 * Builds each sprite as a world-space quad and draws runs of sprites in batches. Each frame the
 * quad comes from the render transform, view mode, handle, rotation and scale; rotation and scale
 * are interpolated by tween between their captured and current values. A placeholder item is
 * queued in the opaque or blended queue according to the brush. SpriteBatch collects the quads of
 * consecutive same-brush sprites that the render pass hands it, and draws them with one indexed
 * call from a device mesh it grows and reuses per display.
 */
#include "engine3d/sprite.hpp"

#include <algorithm>
#include <cmath>

#include "engine3d/frustum.hpp"
#include "platform/graphics/display.hpp"
#include "platform/render/device_mesh.hpp"
#include "platform/render/render_device.hpp"

namespace trelm::e3d {

namespace {
// 16-bit indices reach 65,536 vertices: 16,384 quads a draw.
constexpr int kMostQuadsADraw = 16384;
}

Sprite::Sprite() { setFX(1); }

// Only model state and the public sprite fields are copied; the captured and render values start
// at their defaults.
std::unique_ptr<Entity> Sprite::clone() const {
    auto copy = std::make_unique<Sprite>();
    copy->copyModelFrom(*this);
    copy->handleX = handleX;
    copy->handleY = handleY;
    copy->rotation = rotation;
    copy->scaleX = scaleX;
    copy->scaleY = scaleY;
    copy->viewMode = viewMode;
    return copy;
}

void Sprite::capture() {
    Model::capture();
    capturedRotation_ = rotation;
    capturedScaleX_ = scaleX;
    capturedScaleY_ = scaleY;
}

bool Sprite::beginRender(float tween) {
    const bool drawn = Model::beginRender(tween);
    renderRotation_ = rotation;
    renderScaleX_ = scaleX;
    renderScaleY_ = scaleY;
    // Without a capture, or at tween 1, the current values are used. With a captured rotation of
    // 0, a current rotation of 1 and tween 0.25, the result is 0.25.
    if (captured && tween != 1) {
        renderRotation_ = capturedRotation_ + (rotation - capturedRotation_) * tween;
        renderScaleX_ = capturedScaleX_ + (scaleX - capturedScaleX_) * tween;
        renderScaleY_ = capturedScaleY_ + (scaleY - capturedScaleY_) * tween;
    }
    return drawn;
}

bool Sprite::render(const ViewInfo& view) {
    const Transform& r = renderTransform();
    // With no view matrix, the view's rotation is the identity.
    const Mat3 v = view.view ? view.view->m : Mat3{};
    Mat3 o;
    // Mode 1 takes the view's rotation. Mode 3 keeps the view's z axis, with x perpendicular to
    // the sprite's own y axis. Mode 4 turns the sprite about y by the view's heading. Any other
    // mode keeps the sprite's own orientation.
    switch (viewMode) {
        case 1: o = v; break;
        case 3: {
            const Vec3 z = normalized(v.row[2]);
            const Vec3 x = normalized(cross(r.m.row[1], z));
            o = Mat3{{x, cross(z, x), z}};
            break;
        }
        case 4: {
            const Vec3 vz = v.row[2];
            o = r.m * matFromQuat(quatFromEuler(0, -std::atan2(vz.x, vz.z), 0));
            break;
        }
        default: o = r.m; break;
    }
    const float c = std::cos(renderRotation_), s = std::sin(renderRotation_);
    // The quad is rotated and scaled within its own plane before it is oriented.
    const Mat3 spin{{Vec3{c * renderScaleX_, s * renderScaleX_, 0}, Vec3{-s * renderScaleY_, c * renderScaleY_, 0},
                     Vec3{0, 0, 1}}};
    const Transform t{spin * o, r.pos};
    // The corners span ±1, shifted by the handle. With handleX 1, x runs from -2 to 0, so the
    // quad's right edge sits on the sprite's position.
    const Vec3 corners[4] = {{-1 - handleX, 1 - handleY, 0}, {1 - handleX, 1 - handleY, 0},
                             {1 - handleX, -1 - handleY, 0}, {-1 - handleX, -1 - handleY, 0}};
    for (int i = 0; i < 4; ++i) quad_[static_cast<std::size_t>(i)] = t.apply(corners[i]);
    // A quad outside the frustum queues nothing.
    if (view.frustum && view.frustum->outside(quad_)) return false;
    // The quad itself goes to the batch when the queue is drawn.
    queue(renderBrush_.derivedBlend() ? 1 : 0, RenderItem{nullptr, 0, 4, 0, 2, renderBrush_});
    return true;
}

// The mesh is freed through the display that created it.
SpriteBatch::~SpriteBatch() {
    if (mesh_ && display_) display_->freeMesh(mesh_);
}

void SpriteBatch::add(const Sprite& sprite, const Brush& brush, RenderDevice& device, GraphicsDisplay& display) {
    // Pending quads are drawn first when the brush changes or the batch holds 16,384 quads.
    if (!quads_.empty() && (!(brush == brush_) || static_cast<int>(quads_.size()) == kMostQuadsADraw)) flush(device);
    // The mesh belongs to one display, so switching displays frees it and the next flush makes a
    // new one.
    if (display_ != &display) {
        if (mesh_ && display_) display_->freeMesh(mesh_);
        mesh_ = nullptr;
        room_ = 0;
        display_ = &display;
    }
    if (quads_.empty()) brush_ = brush;
    quads_.push_back(sprite.quad());
}

void SpriteBatch::flush(RenderDevice& device) {
    if (quads_.empty()) return;
    const int n = static_cast<int>(quads_.size());
    // The room grows to at least 256 quads, at least n, and at least double, capped at 16,384.
    // With a room of 256 and 300 quads, the room becomes 512.
    if (n > room_) {
        if (mesh_) display_->freeMesh(mesh_);
        room_ = std::min(kMostQuadsADraw, std::max({256, n, room_ * 2}));
        mesh_ = display_->createMesh(room_ * 4, room_ * 2);
        // When the mesh cannot be made, the pending quads are dropped undrawn.
        if (!mesh_) {
            room_ = 0;
            quads_.clear();
            return;
        }
    }
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    DeviceVertex* v = mesh_->lock(true);
    for (int q = 0; q < n; ++q)
        for (int k = 0; k < 4; ++k) {
            const Vec3& p = quads_[static_cast<std::size_t>(q)][static_cast<std::size_t>(k)];
            // Normals are zero and the colour is opaque white; both UV sets get the corner's
            // coordinates.
            v[q * 4 + k] = {p.x, p.y, p.z, 0, 0, 0, 0xFFFFFFFF, uv[k][0], uv[k][1], uv[k][0], uv[k][1]};
        }
    mesh_->unlock(0, n * 4);
    std::uint16_t* idx = mesh_->indices();
    // Each quad is two triangles; the mirrored index lists reverse their winding.
    static const int front[6] = {0, 1, 2, 0, 2, 3}, mirrored[6] = {0, 2, 1, 0, 3, 2};
    const int* order = mirrored_ ? mirrored : front;
    for (int q = 0; q < n; ++q)
        for (int k = 0; k < 6; ++k) idx[q * 6 + k] = static_cast<std::uint16_t>(q * 4 + order[k]);
    // The quads are already in world space, so the identity world matrix is used.
    device.setWorldMatrix(nullptr);
    device.setRenderState(brush_.renderState());
    device.renderMesh(*mesh_, 0, n * 4, 0, n * 2);
    quads_.clear();
}

}  // namespace trelm::e3d
