/*
 * Md2Data holds parsed geometry shared by a model and its clones, and creates on first use one
 * device mesh whose indices are written once. Md2Model keeps the per-entity animation state. start
 * sets the frame range and an optional transition, animate advances the time each tick, and
 * blendFrames picks frames A and B and the fraction between them. render culls by the box and
 * queues the shared mesh, and flushQueue writes this entity's pose into the mesh's vertices just
 * before its draw. pose interpolates the frames, then blends from the stored transition pose.
 */
#include "engine3d/md2_model.hpp"

#include <algorithm>
#include <cmath>

#include "engine3d/frustum.hpp"
#include "engine3d/mesh.hpp"
#include "platform/graphics/display.hpp"
#include "platform/render/device_mesh.hpp"

namespace trelm::e3d {

// The mesh is freed only if it was created, and through the display that created it.
Md2Data::~Md2Data() {
    if (mesh_ && display_) display_->freeMesh(mesh_);
}

// Later calls return the first mesh whatever display they pass. A failed creation leaves mesh_
// null, so the next call tries again.
DeviceMesh* Md2Data::deviceMesh(GraphicsDisplay& display) {
    if (mesh_) return mesh_;
    const int nt = static_cast<int>(geometry.triangles.size());
    mesh_ = display.createMesh(geometry.vertexCount, nt);
    if (!mesh_) return nullptr;
    display_ = &display;
    std::uint16_t* out = mesh_->indices();
    for (int i = 0; i < nt; ++i)
        for (int k = 0; k < 3; ++k) out[i * 3 + k] = geometry.triangles[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    // Only the indices are written here; the vertices are written per draw in flushQueue.
    mesh_->markIndicesChanged(0, nt);
    return mesh_;
}

// The copy shares data_ and therefore the mesh. scratch_ is not copied because it is rebuilt on
// each use.
std::unique_ptr<Entity> Md2Model::clone() const {
    auto copy = std::make_unique<Md2Model>(data_);
    copy->copyModelFrom(*this);
    copy->mode_ = mode_;
    copy->time_ = time_;
    copy->speed_ = speed_;
    copy->first_ = first_;
    copy->last_ = last_;
    copy->length_ = length_;
    copy->frameA_ = frameA_;
    copy->frameB_ = frameB_;
    copy->fraction_ = fraction_;
    copy->progress_ = progress_;
    copy->rate_ = rate_;
    copy->transitionPose_ = transitionPose_;
    return copy;
}

// Writes 6 floats per output vertex, the position then the normal, lerped between frames A and B.
// Normals are not renormalised. For example, f = 0.25 between x = 0 and x = 8 gives 2.
void Md2Model::pose(std::vector<float>& out) const {
    const Md2Geometry& g = data_->geometry;
    const auto& normals = md2Normals();
    out.resize(static_cast<std::size_t>(g.vertexCount) * 6);
    const Md2Frame& a = g.frames[static_cast<std::size_t>(frameA_)];
    const Md2Frame& b = g.frames[static_cast<std::size_t>(frameB_)];
    const float f = fraction_;
    const auto decode = [&](const Md2Frame& fr, std::size_t i, Vec3& p, Vec3& n) {
        const auto& q = fr.packed[i];
        p = {q[0] * fr.scale.x + fr.translate.x, q[1] * fr.scale.y + fr.translate.y, q[2] * fr.scale.z + fr.translate.z};
        // A normal index of 162 or more gives a zero normal.
        n = q[3] < kMd2NormalCount ? normals[q[3]] : Vec3{};
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(g.vertexCount); ++i) {
        Vec3 pa, na, pb, nb;
        decode(a, i, pa, na);
        decode(b, i, pb, nb);
        const Vec3 p = pa + (pb - pa) * f, n = na + (nb - na) * f;
        float* o = &out[i * 6];
        o[0] = p.x, o[1] = p.y, o[2] = p.z, o[3] = n.x, o[4] = n.y, o[5] = n.z;
    }
    if (!(mode_ & kTransition) || transitionPose_.size() != out.size()) return;
    // A transition goes from the stored pose to the frame the time is on.
    const Md2Frame& to = g.frames[static_cast<std::size_t>(std::clamp(static_cast<int>(time_), 0, frameCount() - 1))];
    for (std::size_t i = 0; i < static_cast<std::size_t>(g.vertexCount); ++i) {
        Vec3 p, n;
        decode(to, i, p, n);
        const float target[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
        for (std::size_t k = 0; k < 6; ++k) {
            const float from = transitionPose_[i * 6 + k];
            out[i * 6 + k] = from + (target[k] - from) * progress_;
        }
    }
}

void Md2Model::start(int mode, float speed, int first, int last, float transition) {
    // The range is ordered and then clamped; for example, first 0 and last 9999 on a 198-frame
    // model become 0 to 197.
    if (last < first) std::swap(first, last);
    const int top = frameCount() - 1;
    first = std::clamp(first, 0, top);
    last = std::clamp(last, 0, top);
    if (transition > 0) {
        // The shown pose may itself blend from the old transition pose, so it
        // is made apart before it replaces that pose.
        pose(scratch_);
        transitionPose_.swap(scratch_);
        progress_ = 0;
        // rate_ is added once per animate call, not scaled by elapsed, so a transition of 10 ends
        // after 10 calls.
        rate_ = 1 / transition;
        mode |= kTransition;
    }
    speed_ = speed;
    first_ = first;
    last_ = last;
    length_ = last - first;
    mode_ = mode;
    // The low byte is the mode, and 1 loops. A loop always starts at first; other modes start at
    // last when speed is negative.
    time_ = ((mode & 0xFF) == 1 || speed >= 0) ? static_cast<float>(first) : static_cast<float>(last);
    // With speed zero or a single frame, one frame is held. Only the transition flag survives, so
    // animate stops once any transition ends.
    if (speed == 0 || first == last) {
        mode_ &= kTransition;
        fraction_ = 0;
        frameA_ = frameB_ = static_cast<int>(time_);
        return;
    }
    blendFrames();
}

// In loop mode, B wraps to first when A + 1 reaches last_. For example, with 0 to 10 and time 9.5,
// A is 9, B is 0 and the fraction is 0.5.
void Md2Model::blendFrames() {
    const int top = frameCount() - 1;
    frameA_ = std::clamp(static_cast<int>(std::floor(time_)), 0, top);
    frameB_ = frameA_ + 1;
    if ((mode_ & 0xFF) == 1 && frameB_ == last_) frameB_ = first_;
    frameB_ = std::clamp(frameB_, 0, top);
    fraction_ = std::clamp(time_ - static_cast<float>(frameA_), 0.0f, 1.0f);
}

void Md2Model::animate(float elapsed) {
    Object::animate(elapsed);
    if (mode_ == 0) return;
    // While a transition runs, the animation time is frozen until progress reaches 1.
    if (mode_ & kTransition) {
        progress_ += rate_;
        if (progress_ < 1) return;
        progress_ = 1;
        mode_ &= ~kTransition;
        if (mode_ == 0) return;
    }
    const int mode = mode_ & 0xFF;
    const float first = static_cast<float>(first_), last = static_cast<float>(last_);
    time_ += elapsed * speed_;
    if (time_ >= last) {
        // Mode 1 wraps by the length: 0 to 10 at 10.5 gives 0.5. Mode 2 reflects and reverses the
        // speed: 10.5 gives 9.5. Any other mode clamps and stops.
        if (mode == 1) time_ -= static_cast<float>(length_);
        else if (mode == 2) time_ = last - (time_ - last), speed_ = -speed_;
        else time_ = last, mode_ = 0;
    } else if (time_ < first) {
        if (mode == 1) time_ += static_cast<float>(length_);
        else if (mode == 2) time_ = first + (first - time_), speed_ = -speed_;
        else time_ = first, mode_ = 0;
    }
    // A step longer than the range must not leave the time outside it.
    time_ = std::clamp(time_, first, last);
    blendFrames();
}

bool Md2Model::render(const ViewInfo& view) {
    const Md2Geometry& g = data_->geometry;
    const Box box{g.boxMin, g.boxMax};
    // The frustum is moved into model space and tested against a box covering every frame, so no
    // frame's pose is culled wrongly.
    if (view.frustum && view.frustum->transformed(inverse(renderTransform())).outside(box.corners())) return false;
    if (!view.display) return false;
    DeviceMesh* mesh = data_->deviceMesh(*view.display);
    if (!mesh) return false;
    const bool blended = renderBrush_.derivedBlend() != 0;
    // Blended brushes go to queue 1 and the others to queue 0.
    queue(blended ? 1 : 0, RenderItem{mesh, 0, g.vertexCount, 0, static_cast<int>(g.triangles.size()), renderBrush_});
    return true;
}

void Md2Model::flushQueue(int index, RenderDevice& device) {
    DeviceMesh* mesh = data_->mesh();
    if (hasQueued(index) && mesh) {
        // Written right before the draw: copies share the buffer.
        pose(scratch_);
        const Md2Geometry& g = data_->geometry;
        DeviceVertex* out = mesh->lock(true);
        for (std::size_t i = 0; i < static_cast<std::size_t>(g.vertexCount); ++i) {
            const float* p = &scratch_[i * 6];
            // Each vertex gets opaque white and the same uv in both coordinate sets.
            out[i] = {p[0], p[1], p[2], p[3], p[4], p[5], 0xFFFFFFFFu, g.uvs[i][0], g.uvs[i][1], g.uvs[i][0], g.uvs[i][1]};
        }
        mesh->unlock(0, g.vertexCount);
    }
    // The base flush runs whether or not vertices were written.
    Model::flushQueue(index, device);
}

}  // namespace trelm::e3d
