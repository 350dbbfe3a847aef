// The 3D models on the menus: where they reach on the screen, for what
// --report tells (tests check that no text runs into them), and marbles that
// look round wherever they are.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "game.hpp"
#include "gui.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// A large model's outline keeps this many slices of its height.
constexpr int kSlices = 32;

struct Point {
    float distance, height;
};

// The entity's own scale on each axis: how long its unit vectors are in its parent's space.
std::array<float, 3> ownscale(int entity) {
    std::array<float, 3> scale{};
    for (int axis = 0; axis < 3; ++axis) {
        trelm::TFormVector(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, entity, trelm::GetParent(entity));
        scale[static_cast<std::size_t>(axis)] = std::hypot(trelm::TFormedX(), trelm::TFormedY(), trelm::TFormedZ());
    }
    return scale;
}

// Every vertex of the entity and its children in the root's units, scaled by
// the root's own scale, as (distance from its y axis, height).
void collect(int entity, int root, const std::array<float, 3>& scale, std::vector<Point>& points) {
    for (int si = 1; si <= trelm::CountSurfaces(entity); ++si) {
        const int surface = trelm::GetSurface(entity, si);
        for (int v = 0; v < trelm::CountVertices(surface); ++v) {
            trelm::TFormPoint(trelm::VertexX(surface, v), trelm::VertexY(surface, v), trelm::VertexZ(surface, v), entity, root);
            points.push_back({std::hypot(scale[0] * trelm::TFormedX(), scale[2] * trelm::TFormedZ()), scale[1] * trelm::TFormedY()});
        }
    }
    for (int c = 1; c <= trelm::CountChildren(entity); ++c) collect(trelm::GetChild(entity, c), root, scale, points);
}

// The rings the vertices turn on. A model with few of them (a sphere's
// latitudes) keeps them all; a larger one keeps the widest in each slice of
// its height, and its lowest and highest.
std::vector<std::array<float, 2>> outline(int entity, const std::array<float, 3>& scale) {
    std::vector<Point> points;
    collect(entity, entity, scale, points);
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
        return a.height != b.height ? a.height < b.height : a.distance > b.distance;
    });
    // The same ring many times over (a vertex per segment) counts once.
    points.erase(std::unique(points.begin(), points.end(),
                             [](const Point& a, const Point& b) {
                                 return std::abs(a.height - b.height) <= 1e-6f * (1 + std::abs(a.height)) &&
                                        std::abs(a.distance - b.distance) <= 1e-6f * (1 + a.distance);
                             }),
                 points.end());
    std::vector<std::array<float, 2>> rings;
    if (points.size() <= 4 * kSlices) {
        for (const Point& p : points) rings.push_back({p.distance, p.height});
        return rings;
    }
    const float low = points.front().height, high = points.back().height;
    const float slice = std::max((high - low) / kSlices, std::numeric_limits<float>::min());
    std::array<const Point*, kSlices> widest{};
    for (const Point& p : points) {
        const auto at = static_cast<std::size_t>(std::min(kSlices - 1, static_cast<int>((p.height - low) / slice)));
        if (!widest[at] || p.distance > widest[at]->distance) widest[at] = &p;
    }
    rings.push_back({points.front().distance, low});
    for (const Point* p : widest)
        if (p) rings.push_back({p->distance, p->height});
    rings.push_back({points.back().distance, high});
    return rings;
}

struct Ring3 {
    float x, y, z;
};

// The least and greatest of (n + nu cos a + nv sin a) / (d + du cos a + dv sin a)
// over a turn: where its derivative is 0, p sin a + q cos a + r = 0. Exact, so
// the answer does not change as the ring turns.
std::pair<float, float> ratioRange(float n, float nu, float nv, float d, float du, float dv) {
    const double p = static_cast<double>(n) * du - static_cast<double>(nu) * d;
    const double q = static_cast<double>(nv) * d - static_cast<double>(n) * dv;
    const double r = static_cast<double>(nv) * du - static_cast<double>(nu) * dv;
    auto at = [&](double a) {
        return static_cast<float>((n + nu * std::cos(a) + nv * std::sin(a)) / (d + du * std::cos(a) + dv * std::sin(a)));
    };
    const double m = std::hypot(p, q);
    if (m <= std::abs(r) || m == 0) {
        const float only = n / d;  // a ring seen edge on from its axis: no turn moves it
        return {only, only};
    }
    const double phi = std::atan2(p, q), spread = std::acos(-r / m);
    const float one = at(phi + spread), other = at(phi - spread);
    return {std::min(one, other), std::max(one, other)};
}

}  // namespace

void addmenumodel(int entity, const std::string& name) {
    if (!entity) return;
    forgetmenumodel(entity);
    const std::array<float, 3> scale = ownscale(entity);
    if (scale[0] <= 0 || scale[1] <= 0 || scale[2] <= 0) return;
    gui().models.push_back({entity, name, scale, outline(entity, scale)});
}

void forgetmenumodel(int entity) {
    auto& models = gui().models;
    models.erase(std::remove_if(models.begin(), models.end(), [&](const tmodel& m) { return m.entity == entity; }), models.end());
}

MenuBox modelbox(const tmodel& model) {
    const Gui& s = gui();
    const int camera = game().camera;
    MenuBox box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                std::numeric_limits<float>::lowest()};
    bool any = false;
    for (const auto& [distance, height] : model.rings) {
        // The ring in the camera's space: c + u cos a + v sin a. The camera's
        // own scale cancels out of the perspective's ratios.
        const auto& [sx, sy, sz] = model.scale;
        trelm::TFormPoint(0, height / sy, 0, model.entity, camera);
        const Ring3 c{trelm::TFormedX(), trelm::TFormedY(), trelm::TFormedZ()};
        trelm::TFormVector(distance / sx, 0, 0, model.entity, camera);
        const Ring3 u{trelm::TFormedX(), trelm::TFormedY(), trelm::TFormedZ()};
        trelm::TFormVector(0, 0, distance / sz, model.entity, camera);
        const Ring3 v{trelm::TFormedX(), trelm::TFormedY(), trelm::TFormedZ()};
        if (c.z - std::hypot(u.z, v.z) <= 0) continue;  // reaches behind the camera
        // At depth 1 the view spans menu x 0..2, and y from screentop down.
        const auto [xlow, xhigh] = ratioRange(c.x, u.x, v.x, c.z, u.z, v.z);
        const auto [ylow, yhigh] = ratioRange(c.y, u.y, v.y, c.z, u.z, v.z);
        box = {std::min(box.left, 1 + xlow), std::min(box.top, s.screentop - yhigh), std::max(box.right, 1 + xhigh),
               std::max(box.bottom, s.screentop - ylow)};
        any = true;
    }
    return any ? box : MenuBox{};
}

int createmenumarble(float x, float y, int segments, float size, int& marble) {
    const int holder = trelm::CreatePivot();
    const int squeeze = trelm::CreatePivot(holder);
    const int upright = trelm::CreatePivot(squeeze);
    marble = trelm::CreateSphere(segments, upright);
    trelm::ScaleEntity(marble, size, size, size);
    put3dsprite(holder, x, y);
    // Where the marble is, seen from the camera (its scale cancels out).
    trelm::TFormPoint(0, 0, 0, holder, game().camera);
    const float cx = trelm::TFormedX(), cy = trelm::TFormedY(), cz = trelm::TFormedZ();
    if (cz <= 0) return holder;
    // A ball at angle a off the view's axis is drawn 1/cos a longer along that
    // line; squeezed to sqrt(1 - tan^2 a) of its width it is drawn round.
    const float off = std::hypot(cx, cy) / cz;
    trelm::ScaleEntity(squeeze, std::sqrt(std::max(0.25f, 1 - off * off)), 1, 1);
    // The squeeze's x axis along the line from the centre, whichever way a roll turns.
    float roll = std::atan2(cy, cx) * 57.29578f;
    trelm::RotateEntity(squeeze, 0, 0, roll);
    trelm::TFormVector(1, 0, 0, squeeze, holder);
    if (trelm::TFormedX() * cx + trelm::TFormedY() * cy < 0.99f * std::hypot(trelm::TFormedX(), trelm::TFormedY()) * std::hypot(cx, cy)) {
        roll = -roll;
        trelm::RotateEntity(squeeze, 0, 0, roll);
    }
    trelm::RotateEntity(upright, 0, 0, -roll);
    return holder;
}

}  // namespace kamiro
