/*
 * Keeps a model's entity brush and render brush in step and runs its per-frame render steps. Each
 * setter changes the entity brush and raises brushChanged_. beginRender works out this frame's
 * alpha, tweened from the captured alpha. prepareBrush, which reads that alpha and so must follow
 * beginRender, applies the distance fade and refreshes the render brush. Subclasses' render fills
 * the two queues, and flushQueue draws one queue and empties it.
 */
#include "engine3d/model.hpp"

#include "platform/render/render_device.hpp"

namespace trelm::e3d {

bool Model::beginRender(float tween) {
    Object::beginRender(tween);
    const float alpha = brush_.data().state.alpha;
    renderAlpha_ = alpha;
    // Alpha is blended only when captured and tween is not 1. Example: captured 0.2, current 1,
    // tween 0.5 gives 0.2 + 0.8 × 0.5 = 0.6.
    if (captured && tween != 1 && capturedAlpha_ != alpha) renderAlpha_ = capturedAlpha_ + (alpha - capturedAlpha_) * tween;
    // At alpha 0 or below the model sits this frame out.
    return renderAlpha_ > 0;
}

void Model::capture() {
    Object::capture();
    capturedAlpha_ = brush_.data().state.alpha;
}

// A plain model queues nothing.
bool Model::render(const ViewInfo&) { return false; }

void Model::flushQueue(int index, RenderDevice& device) {
    auto& q = queues_[static_cast<std::size_t>(index)];
    // Walks the queue backwards, so the last item queued is drawn first; each item sets its own
    // brush state before its mesh.
    for (auto it = q.rbegin(); it != q.rend(); ++it) {
        device.setRenderState(it->brush.renderState());
        device.renderMesh(*it->mesh, it->firstVertex, it->vertexCount, it->firstTriangle, it->triangleCount);
    }
    // Emptied after drawing so the next render starts from nothing.
    q.clear();
}

bool Model::prepareBrush(const Vec3& eye) {
    float alpha = renderAlpha_;
    if (autoFade) {
        // Fade example: fadeNear 10, fadeFar 20, distance 15 scales alpha by 1 − 5/10 = 0.5.
        // Because the far test comes first, equal near and far never reach the division.
        const float d = length(eye - renderTransform().pos);
        if (d >= fadeFar) return false;
        if (d >= fadeNear) {
            alpha *= 1 - (d - fadeNear) / (fadeFar - fadeNear);
            if (alpha <= 0) return false;
        }
    }
    bool changed = false;
    // The copy brings back the entity brush's own alpha, so the faded alpha is compared and set
    // again below.
    if (brushChanged_) {
        renderBrush_ = brush_;
        brushChanged_ = false;
        changed = true;
    }
    // Comparing first keeps a steady alpha from calling brushChanged every frame.
    if (renderBrush_.data().state.alpha != alpha) {
        renderBrush_.setAlpha(alpha);
        changed = true;
    }
    if (changed) brushChanged();
    return true;
}

void Model::setBrush(const Brush& brush) {
    brush_ = brush;
    // Setters only mark the change; the render brush picks it up at the next prepareBrush.
    brushChanged_ = true;
}

void Model::setColor(float red, float green, float blue) {
    brush_.setColor(red, green, blue);
    brushChanged_ = true;
}

void Model::setAlpha(float alpha) {
    brush_.setAlpha(alpha);
    brushChanged_ = true;
}

void Model::setShininess(float shininess) {
    brush_.setShininess(shininess);
    brushChanged_ = true;
}

void Model::setTexture(std::shared_ptr<TextureData> texture, int frame, int index) {
    brush_.setTexture(std::move(texture), frame, index);
    brushChanged_ = true;
}

void Model::setBlend(int blend) {
    brush_.setBlend(blend);
    brushChanged_ = true;
}

void Model::setFX(int fx) {
    brush_.setFx(fx);
    brushChanged_ = true;
}

void Model::copyModelFrom(const Model& source) {
    // The render brush, the queues and brushChanged_ are not copied.
    copyObjectFrom(source);
    kind = source.kind;
    brush_ = source.brush_;
    autoFade = source.autoFade;
    fadeNear = source.fadeNear;
    fadeFar = source.fadeFar;
}

}  // namespace trelm::e3d
