// Planes: the entity's endless local x-z plane, facing +y, drawn each frame
// as the part of the view's far rectangle projected onto it from the eye,
// and hit by collisions and picks as an infinite one-sided plane.
#pragma once

#include <memory>

#include "engine3d/model.hpp"

namespace trelm::e3d {

// Shared by a plane and its copies.
struct PlaneData {
    explicit PlaneData(int segments) : segments(segments) {}
    ~PlaneData();
    int segments;
    DeviceMesh* mesh = nullptr;
    GraphicsDisplay* display = nullptr;
};

class PlaneModel final : public Model {
public:
    explicit PlaneModel(int segments);
    explicit PlaneModel(std::shared_ptr<PlaneData> data) : data_(std::move(data)) {}
    std::unique_ptr<Entity> clone() const override;
    PlaneModel* asPlane() override { return this; }
    bool render(const ViewInfo& view) override;
    bool collide(const SweepLine& line, CollisionInfo& info, const Transform& world) override;

    const PlaneData& data() const { return *data_; }

private:
    std::shared_ptr<PlaneData> data_;
};

class Mirror final : public Object {
public:
    Mirror* asMirror() override { return this; }
    std::unique_ptr<Entity> clone() const override;
};

// The listener hears the world's positional sounds; the active one gives
// the audio system its place and axes after every RenderWorld.
class Listener final : public Object {
public:
    ~Listener() override;
    Listener* asListener() override { return this; }
    // A copy does not become the active listener.
    std::unique_ptr<Entity> clone() const override;
    // Hands the audio system this listener's position, velocity and axes.
    void hear();
    bool active = false;
};

}  // namespace trelm::e3d
