// A vertex buffer of 48-byte vertices with its 16-bit triangle indices. The
// engine writes a CPU copy (always there, so a mesh can always be filled); what
// it wrote goes up to the GPU before the next draw that uses the mesh.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/render_types.hpp"

namespace trelm {

class GlContext;

class DeviceMesh {
public:
    DeviceMesh(GlContext& context, int maxVertices, int maxTriangles);
    ~DeviceMesh();
    DeviceMesh(const DeviceMesh&) = delete;
    DeviceMesh& operator=(const DeviceMesh&) = delete;

    // The vertices to write; `discard` says nothing of the old ones is kept.
    // Everything is uploaded after unlock unless unlock names the range written.
    DeviceVertex* lock(bool discard);
    void unlock();
    void unlock(int firstVertex, int count);
    bool locked() const { return locked_; }

    // Writable: asking for them marks them changed (all, or the range given).
    std::uint16_t* indices();
    const std::uint16_t* indices() const { return indices_.data(); }
    void markIndicesChanged(int firstTriangle, int count);

    int maxVertices() const { return maxVertices_; }
    int maxTriangles() const { return maxTriangles_; }
    bool lost() const { return false; }

    // Device side: brings the GPU copy up to date and binds the vertex array.
    void prepareDraw();

private:
    static void widen(int& lo, int& hi, int first, int count, int limit);

    GlContext& context_;
    int maxVertices_, maxTriangles_;
    std::vector<DeviceVertex> vertices_;
    std::vector<std::uint16_t> indices_;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    bool locked_ = false;
    int vertexLo_ = 0, vertexHi_ = 0;  // changed ranges, half-open
    int indexLo_ = 0, indexHi_ = 0;
};

}  // namespace trelm
