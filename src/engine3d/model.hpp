// Models: the drawable objects. Each has an entity brush (what the program
// set), a render brush (what this frame draws with) and two render queues:
// queue 0 for opaque geometry, queue 1 for blended geometry.
#pragma once

#include <vector>

#include "engine3d/brush.hpp"
#include "engine3d/object.hpp"

namespace trelm {
class DeviceMesh;
class GraphicsDisplay;
class RenderDevice;
}  // namespace trelm

namespace trelm::e3d {

struct Frustum;
class Mesh;
class Sprite;
class Terrain;
class PlaneModel;
class Md2Model;
class BspModel;

// What a camera's draw hands to the models: the eye and the view frustum in world space.
struct ViewInfo {
    Vec3 eye;
    const Frustum* frustum = nullptr;
    GraphicsDisplay* display = nullptr;
    const Transform* view = nullptr;  // the camera's (or its reflection's) transform
    bool mirrored = false;
};

struct RenderItem {
    DeviceMesh* mesh = nullptr;
    int firstVertex = 0, vertexCount = 0, firstTriangle = 0, triangleCount = 0;
    Brush brush;
};

class Model : public Object {
public:
    Model* asModel() override { return this; }
    bool beginRender(float tween) override;
    void capture() override;

    // The render brush changed (a mesh rebuilds its combined surface brushes).
    virtual void brushChanged() {}
    // Queues this frame's geometry; false when nothing was queued.
    virtual bool render(const ViewInfo& view);
    // Draws the items of queue `index` (last queued first) and empties it.
    virtual void flushQueue(int index, RenderDevice& device);
    // Whether the geometry queued is already in world space (no world matrix).
    virtual bool worldSpace() const { return false; }
    virtual Sprite* asSprite() { return nullptr; }
    virtual Terrain* asTerrain() { return nullptr; }
    virtual PlaneModel* asPlane() { return nullptr; }
    virtual Mesh* asMesh() { return nullptr; }
    virtual Md2Model* asMD2() { return nullptr; }
    virtual BspModel* asBSP() { return nullptr; }

    void setBrush(const Brush& brush);
    void setColor(float red, float green, float blue);
    void setAlpha(float alpha);
    void setShininess(float shininess);
    void setTexture(std::shared_ptr<TextureData> texture, int frame, int index);
    void setBlend(int blend);
    void setFX(int fx);

    // The fade test before render: false when the model is not drawn.
    bool prepareBrush(const Vec3& eye);

    const Brush& entityBrush() const { return brush_; }
    const Brush& renderBrush() const { return renderBrush_; }
    bool hasQueued(int index) const { return !queues_[static_cast<std::size_t>(index)].empty(); }
    const std::vector<RenderItem>& queued(int index) const { return queues_[static_cast<std::size_t>(index)]; }
    void clearQueue(int index) { queues_[static_cast<std::size_t>(index)].clear(); }
    // Whether the last render queued blended geometry.
    bool alphaQueued() const { return hasQueued(1); }

    int kind = 0;
    bool autoFade = false;
    float fadeNear = 0, fadeFar = 0;

protected:
    void copyModelFrom(const Model& source);
    void queue(int index, RenderItem item) { queues_[static_cast<std::size_t>(index)].push_back(std::move(item)); }

    Brush brush_;
    Brush renderBrush_;
    bool brushChanged_ = true;
    float capturedAlpha_ = 1;
    float renderAlpha_ = 1;

private:
    std::array<std::vector<RenderItem>, 2> queues_;
};

}  // namespace trelm::e3d
