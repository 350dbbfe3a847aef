// RenderWorld: collects the visible objects in hierarchy order, sorts them
// into lights, cameras, mirrors and models (ordered by EntityOrder or not),
// then draws every camera's view: ordered models first without depth, the
// unordered ones with depth, their blended geometry farthest first, and the
// negatively ordered models last. The lists live from frame to frame.
#pragma once

#include <utility>
#include <vector>

#include "engine3d/math3d.hpp"
#include "engine3d/sprite.hpp"

namespace trelm {
class DeviceLight;
class GraphicsDisplay;
class RenderDevice;
}  // namespace trelm

namespace trelm::e3d {

class Camera;
class Model;
class Object;
class World;
struct ViewInfo;

class RenderPass {
public:
    void render(World& world, float tween);
    // Whether models ordered behind everything may be drawn after the
    // unblended depth-tested ones, on the pixels those leave (on by default;
    // tests turn it off to compare the pictures of the two orders).
    static void setBehindLast(bool on) { behindLastAllowed_ = on; }

private:
    void collect(World& world, float tween);
    void drawCamera(Camera& camera, Object* mirror, RenderDevice& device, GraphicsDisplay* display);
    void drawModel(Model& model, const ViewInfo& view, RenderDevice& device, bool wholly);
    void flush(Model& model, int queue, RenderDevice& device);

    std::vector<Object*> collected_;
    std::vector<Model*> unordered_;
    std::vector<Model*> ordered_;
    std::vector<Camera*> cameras_;
    std::vector<DeviceLight*> lights_;
    std::vector<Object*> mirrors_;
    std::vector<Object*> listeners_;
    std::vector<std::pair<float, Model*>> alphaHeap_;
    SpriteBatch sprites_;
    GraphicsDisplay* display_ = nullptr;
    bool identitySet_ = false;
    static inline bool behindLastAllowed_ = true;
};

}  // namespace trelm::e3d
