/*
 * Draws one frame of the world. collect gathers the shown objects, lets each prepare its render
 * state, and sorts them into lights, cameras, mirrors, listeners, and models, with models split by
 * whether their order is nonzero. render sets up each camera, then draws its view once through
 * each mirror and once directly. drawCamera draws models in this sequence: positive-order models
 * with z mode 1, unordered models with z mode 0, blended geometry farthest first, and
 * negative-order models last. drawModel and flush route each model's queues to the device; sprites
 * go through one shared batch, which is flushed before any other model draws.
 */
#include "engine3d/render_pass.hpp"

#include <algorithm>

#include "engine3d/camera.hpp"
#include "engine3d/light.hpp"
#include "engine3d/model.hpp"
#include "engine3d/plane_model.hpp"
#include "engine3d/world.hpp"
#include "platform/render/render_device.hpp"

namespace trelm::e3d {

namespace {

// The blended geometry's max-heap by distance, as the standard priority queue keeps it.
bool fartherFirst(const std::pair<float, Model*>& a, const std::pair<float, Model*>& b) { return a.first < b.first; }

}  // namespace

// All lists are emptied first so nothing from the previous frame survives; the vectors keep their
// storage from frame to frame.
void RenderPass::collect(World& world, float tween) {
    collected_.clear();
    unordered_.clear();
    ordered_.clear();
    cameras_.clear();
    lights_.clear();
    mirrors_.clear();
    listeners_.clear();
    world.forEachShown([this](Entity& e) {
        if (Object* o = e.asObject()) collected_.push_back(o);
    });
    for (Object* o : collected_) {
        // An object whose beginRender returns false is skipped completely: it is neither drawn nor
        // counted as a light, camera, mirror or listener.
        if (!o->beginRender(tween)) continue;
        // The casts are tried in this sequence, so an object matching more than one lands only in
        // the first list that fits.
        if (Light* l = o->asLight()) {
            lights_.push_back(&l->deviceLight());
        } else if (Camera* c = o->asCamera()) {
            cameras_.push_back(c);
        } else if (o->asMirror()) {
            mirrors_.push_back(o);
        } else if (o->asListener()) {
            listeners_.push_back(o);
        } else if (Model* m = o->asModel()) {
            if (m->order != 0) ordered_.push_back(m);
            else unordered_.push_back(m);
        }
    }
    // Largest order first; equal orders keep the hierarchy order, so the
    // parts of one model draw as the model lists them whatever else is in
    // the world (a heap would leave equal orders in its own, shifting order).
    std::stable_sort(ordered_.begin(), ordered_.end(), [](const Model* a, const Model* b) { return a->order > b->order; });
    // Cameras with a larger order render first. The sort is stable, so cameras of equal order keep
    // hierarchy order.
    std::stable_sort(cameras_.begin(), cameras_.end(), [](const Camera* a, const Camera* b) { return a->order > b->order; });
}

// collect runs before the device and display checks, so every shown object's beginRender is called
// even when nothing gets drawn.
void RenderPass::render(World& world, float tween) {
    RenderDevice* device = world.device();
    collect(world, tween);
    if (!device || !world.display()) return;
    display_ = world.display();
    // Only the first eight lights in hierarchy order reach the scene; with ten shown lights, the
    // last two are dropped.
    if (lights_.size() > 8) lights_.resize(8);
    // When beginScene fails, no camera draws, endScene is not called and listeners are not
    // updated.
    if (!device->beginScene(lights_)) return;
    // Clearing this makes the first world-space model of the scene set the identity world matrix
    // itself.
    identitySet_ = false;
    for (Camera* each : cameras_) {
        Camera& camera = *each;
        // Cameras with projMode 0 draw nothing. Mode 2 is orthographic, and any other nonzero mode
        // is perspective.
        if (camera.projMode == 0) continue;
        device->setViewport(camera.viewportX(), camera.viewportY(), camera.viewportWidth(), camera.viewportHeight());
        device->clearTarget(camera.clsColor.x, camera.clsColor.y, camera.clsColor.z, 1, 1, camera.clsColorOn,
                            camera.clsZOn);
        if (camera.projMode == 2)
            device->setOrtho(camera.nearZ(), camera.farZ(), camera.frustumWidth(), camera.frustumHeight());
        else
            device->setPerspective(camera.nearZ(), camera.farZ(), camera.frustumWidth(), camera.frustumHeight());
        device->setFogRange(camera.fogNear, camera.fogFar);
        device->setFogColor(camera.fogColor.x, camera.fogColor.y, camera.fogColor.z);
        device->setFogMode(camera.fogMode);
        // Each mirror's reflected view is drawn into the same cleared viewport before the direct
        // view.
        for (Object* mirror : mirrors_) drawCamera(camera, mirror, *device, world.display());
        drawCamera(camera, nullptr, *device, world.display());
    }
    device->endScene();
    // hear runs once for each listener entry that is the world's current listener.
    for (Object* l : listeners_)
        if (l == world.listener) world.listener->hear();
}

// Sprites only hand their queued items to the batch, which draws them later. Any other model first
// flushes the pending batch so the draw sequence holds. It then sets its world matrix: world-space
// models use the identity (null), which is skipped when it is already set; other models use their
// render transform and clear the flag.
void RenderPass::flush(Model& model, int queue, RenderDevice& device) {
    if (Sprite* sprite = model.asSprite()) {
        for (const RenderItem& item : sprite->queued(queue)) sprites_.add(*sprite, item.brush, device, *display_);
        sprite->clearQueue(queue);
        return;
    }
    sprites_.flush(device);
    if (model.worldSpace()) {
        if (!identitySet_) device.setWorldMatrix(nullptr);
        identitySet_ = true;
    } else {
        device.setWorldMatrix(model.renderTransform().floats().data());
        identitySet_ = false;
    }
    model.flushQueue(queue, device);
}

// With wholly set (ordered models), the blended queue is drawn at once. Otherwise the model joins
// the heap, keyed by the distance from the eye to the model's position rather than to its
// geometry.
void RenderPass::drawModel(Model& model, const ViewInfo& view, RenderDevice& device, bool wholly) {
    if (!model.prepareBrush(view.eye)) return;
    model.render(view);
    if (model.hasQueued(0)) flush(model, 0, device);
    if (!model.alphaQueued()) return;
    if (wholly) {
        flush(model, 1, device);
    } else {
        alphaHeap_.emplace_back(length(model.renderTransform().pos - view.eye), &model);
        std::push_heap(alphaHeap_.begin(), alphaHeap_.end(), fartherFirst);
    }
}

// The reflected view is the camera's view taken into the mirror's space, with y negated, and
// brought back. So the mirror plane is the mirror's local y = 0 plane.
void RenderPass::drawCamera(Camera& camera, Object* mirror, RenderDevice& device, GraphicsDisplay* display) {
    Transform view = camera.renderTransform();
    if (mirror) {
        const Transform& m = mirror->renderTransform();
        const Transform reflect{Mat3{{Vec3{1, 0, 0}, Vec3{0, -1, 0}, Vec3{0, 0, 1}}}, {}};
        view = compose(m, compose(reflect, compose(inverse(m), view)));
    }
    // A reflection reverses triangle winding, so both the device and the sprite batch flip their
    // front faces for the mirrored pass.
    device.setFlippedTris(mirror != nullptr);
    sprites_.setMirrored(mirror != nullptr);
    if (mirror) {
        // Only the mirror's own side is reflected: the plane through it, in
        // the reflected view's space, facing the camera.
        const Transform& m = mirror->renderTransform();
        // The mirror's local y axis is the plane normal; it is turned to point toward the camera's
        // side.
        Vec3 n = normalized(m.m.row[1]);
        if (dot(n, camera.renderTransform().pos - m.pos) < 0) n = -n;
        // The first three coefficients are that normal in the reflected view's axes. The fourth is
        // the reflected eye's signed distance from the mirror plane.
        const float plane[4] = {dot(n, view.m.row[0]), dot(n, view.m.row[1]), dot(n, view.m.row[2]),
                                dot(n, view.pos - m.pos)};
        device.setClipPlane(plane);
    } else {
        device.setClipPlane(nullptr);
    }
    // The device takes the view transform's inverse as its view matrix.
    const std::array<float, 12> inv = inverse(view).floats();
    device.setViewMatrix(inv.data());
    const Frustum frustum = camera.frustum().transformed(view);
    const ViewInfo info{view.pos, &frustum, display, &view, mirror != nullptr};

    // Because ordered_ is sorted by descending order, every positive-order model lies before this
    // point and every negative-order one after it.
    auto firstNegative = std::find_if(ordered_.begin(), ordered_.end(), [](Model* m) { return m->order < 0; });
    const auto drawBehind = [&] {
        device.setZMode(1);
        for (auto it = ordered_.begin(); it != firstNegative; ++it) drawModel(**it, info, device, true);
        sprites_.flush(device);
    };
    const auto drawDepthTested = [&] {
        device.setZMode(0);
        for (Model* m : unordered_) drawModel(*m, info, device, false);
        sprites_.flush(device);
    };
    // Blended geometry is collected separately for each camera and mirror pass.
    alphaHeap_.clear();
    // What is drawn behind everything (a sky box) shows only where no
    // unblended depth-tested drawing lands; drawn after that drawing, on the
    // pixels it left, it gives the same picture for a fraction of the fill.
    // (BSP levels queue blended surfaces with the unblended ones.)
    const bool behindLast = behindLastAllowed_ && ordered_.begin() != firstNegative &&
                            std::none_of(unordered_.begin(), unordered_.end(), [](Model* m) { return m->asBSP() != nullptr; });
    // Pixels written by the depth-tested drawing are marked, and the behind models then draw only
    // on unmarked pixels. This needs at least one positive-order model and no BSP among the
    // unordered models.
    if (behindLast) {
        device.clearCover();
        device.setCover(RenderDevice::Cover::Mark);
        drawDepthTested();
        device.setCover(RenderDevice::Cover::Unmarked);
        drawBehind();
        device.setCover(RenderDevice::Cover::Off);
    } else {
        drawBehind();
        drawDepthTested();
    }

    device.setZMode(2);
    // pop_heap with fartherFirst moves the largest distance to the back. Distances 3, 10 and 5
    // therefore flush as 10, 5, 3.
    while (!alphaHeap_.empty()) {
        std::pop_heap(alphaHeap_.begin(), alphaHeap_.end(), fartherFirst);
        Model* m = alphaHeap_.back().second;
        alphaHeap_.pop_back();
        flush(*m, 1, device);
    }
    // Sprites queued by the blended flushes are drawn before the z mode changes.
    sprites_.flush(device);

    device.setZMode(1);
    // Negative-order models draw last, with their blended queues drawn at once.
    for (auto it = firstNegative; it != ordered_.end(); ++it) drawModel(**it, info, device, true);
    sprites_.flush(device);
}

}  // namespace trelm::e3d
