/*
 * Draws an endless one-sided plane every frame. A grid over the view rectangle is projected from
 * the eye onto local y = 0, and the plane is hit by sweeps as an infinite plane. Copies share one
 * PlaneData, whose device mesh is made on first render, remade when the display changes and freed
 * with the data. Mirror and Listener add no geometry; a Listener hands its placement to the audio
 * system through hear.
 */
#include "engine3d/plane_model.hpp"

#include <vector>

#include "engine3d/frustum.hpp"
#include "engine3d/sweep.hpp"
#include "platform/audio/audio_library.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/graphics/display.hpp"
#include "platform/render/device_mesh.hpp"

namespace trelm::e3d {

PlaneData::~PlaneData() {
    if (mesh && display) display->freeMesh(mesh);
}

PlaneModel::PlaneModel(int segments) : data_(std::make_shared<PlaneData>(segments)) {}

std::unique_ptr<Entity> PlaneModel::clone() const {
    auto copy = std::make_unique<PlaneModel>(data_);
    copy->copyModelFrom(*this);
    return copy;
}

bool PlaneModel::render(const ViewInfo& view) {
    if (!view.frustum || !view.display) return false;
    const Transform toLocal = inverse(renderTransform());
    const Vec3 eye = toLocal.apply(view.eye);
    // An eye at or below the plane, or one that is not a number, sees only its back, so nothing is
    // drawn.
    if (!(eye.y > 0)) return false;
    const auto& fp = view.frustum->points;
    const Vec3 tl = toLocal.apply(fp[4]), tr = toLocal.apply(fp[5]), br = toLocal.apply(fp[6]), bl = toLocal.apply(fp[7]);
    // Any segment count gets a grid of its own size: none is overrun.
    const int s = std::max(1, data_->segments);
    std::vector<Vec3> grid(static_cast<std::size_t>((s + 1) * (s + 1)));
    auto at = [&](int i, int j) -> Vec3& { return grid[static_cast<std::size_t>(i * (s + 1) + j)]; };
    for (int i = 0; i <= s; ++i)
        for (int j = 0; j <= s; ++j) {
            const float u = static_cast<float>(i) / static_cast<float>(s), v = static_cast<float>(j) / static_cast<float>(s);
            // Bilinear fill: i runs from the tl–bl side to the tr–br side, j from the top edge to
            // the bottom edge.
            at(i, j) = (tl + (tr - tl) * u) * (1 - v) + (bl + (br - bl) * u) * v;
        }
    if (!data_->mesh || data_->display != view.display) {
        if (data_->mesh && data_->display) data_->display->freeMesh(data_->mesh);
        data_->display = view.display;
        // Each cell yields at most 5 vertices and 3 triangles; 8 segments need 320 vertices and
        // 192 triangles.
        data_->mesh = view.display->createMesh(s * s * 5, s * s * 3);
        if (!data_->mesh) return false;
    }
    DeviceVertex* out = data_->mesh->lock(true);
    std::uint16_t* idx = data_->mesh->indices();
    int nv = 0, nt = 0;
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j) {
            const Vec3 corners[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            Vec3 points[5];
            int n = 0;
            // Walks the cell's edges. Where an edge crosses y = 0, the crossing is kept; a corner
            // at or below the plane is projected from the eye onto it. Corners above the plane add
            // nothing. Example: eye y 10 and corner y −10 take the point halfway between them.
            for (int k = 0; k < 4 && n < 5; ++k) {
                const Vec3& prev = corners[(k + 3) % 4];
                const Vec3& cur = corners[k];
                if ((prev.y > 0) != (cur.y > 0) && n < 5) points[n++] = prev + (cur - prev) * (prev.y / (prev.y - cur.y));
                if (!(cur.y > 0) && n < 5) points[n++] = eye + (cur - eye) * (eye.y / (eye.y - cur.y));
            }
            // A cell wholly above the horizon leaves fewer than 3 points and adds nothing.
            if (n < 3) continue;
            const int first = nv;
            for (int k = 0; k < n; ++k) {
                const Vec3& p = points[k];
                // Flat, up-facing vertices whose texture coordinates are the local x and z, so a
                // texture repeats once per unit.
                out[nv++] = {p.x, 0, p.z, 0, 1, 0, 0xFFFFFFFF, p.x, p.z, p.x, p.z};
            }
            // Fan triangulation: n points give n − 2 triangles, all starting at the cell's first
            // vertex.
            for (int k = 1; k + 1 < n; ++k) {
                idx[nt * 3] = static_cast<std::uint16_t>(first);
                idx[nt * 3 + 1] = static_cast<std::uint16_t>(first + k);
                idx[nt * 3 + 2] = static_cast<std::uint16_t>(first + k + 1);
                ++nt;
            }
        }
    data_->mesh->unlock(0, nv);
    if (nv <= 2) return false;
    // A blended render brush sends the plane to queue 1, otherwise to queue 0.
    queue(renderBrush_.derivedBlend() ? 1 : 0, RenderItem{data_->mesh, 0, nv, 0, nt, renderBrush_});
    return true;
}

bool PlaneModel::collide(const SweepLine& line, CollisionInfo& info, const Transform& world) {
    // The plane's distance is measured in the sweep's own space, where the
    // radius is: in a scaled (or sphere-space) frame a local-space distance
    // would let an ellipsoid sink into the plane.
    const Vec3 n = normalized(cofactor(world.m).apply({0, 1, 0}));
    const float nd = dot(n, line.dir);
    // Only a sweep moving toward the front face can hit.
    if (!(nd < 0)) return false;
    // Solves for the time when the centre is `radius` from the plane. Example: distance 5, radius
    // 1, nd −2 gives t = 2.
    const float t = (line.radius - dot(n, line.origin - world.pos)) / nd;
    // Rejects contacts no earlier than the current one, and a start more than 0.001 behind the
    // plane.
    if (t >= info.time || -t * nd < -0.001f) return false;
    info.time = t;
    info.normal = n;
    return true;
}

std::unique_ptr<Entity> Mirror::clone() const {
    auto copy = std::make_unique<Mirror>();
    copy->copyObjectFrom(*this);
    return copy;
}

std::unique_ptr<Entity> Listener::clone() const {
    auto copy = std::make_unique<Listener>();
    copy->copyObjectFrom(*this);
    return copy;
}

void Listener::hear() {
    AudioSystem* audio = openAudioSystem();
    if (!audio) return;
    const Transform& t = worldTransform();
    // Forward is the z axis and up the y axis, normalised so scale does not change them.
    const Vec3 forward = normalized(t.m.row[2]), up = normalized(t.m.row[1]);
    audio->setListener({t.pos.x, t.pos.y, t.pos.z}, {velocity.x, velocity.y, velocity.z}, {forward.x, forward.y, forward.z},
                       {up.x, up.y, up.z});
}

Listener::~Listener() {
    // Only the active listener resets the audio listener, to the origin with forward +z and up +y.
    if (!active) return;
    if (AudioSystem* audio = openAudioSystem()) audio->setListener({0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0});
}

}  // namespace trelm::e3d
