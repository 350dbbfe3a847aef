/*
 * Keeps a CPU copy of a mesh's vertices and 16-bit indices and sends only their changed parts to
 * matching GL buffers. Writers take vertices through lock and close with an unlock overload, and
 * take indices through indices() or report them with markIndicesChanged; each widens a half-open
 * dirty range through widen. prepareDraw closes any open lock, binds the vertex array through the
 * shared GlState, then uploads and clears the dirty ranges.
 */
#include "platform/render/device_mesh.hpp"

#include <algorithm>

#include "platform/render/gl_context.hpp"

namespace trelm {

// Negative maxima become 0; the CPU arrays, which size the GL buffers, hold one vertex and one
// triangle's indices beyond the maxima.
DeviceMesh::DeviceMesh(GlContext& context, int maxVertices, int maxTriangles)
    : context_(context),
      maxVertices_(std::max(maxVertices, 0)),
      maxTriangles_(std::max(maxTriangles, 0)),
      vertices_(static_cast<std::size_t>(maxVertices_) + 1),
      indices_(static_cast<std::size_t>(maxTriangles_) * 3 + 3) {
    context_.makeCurrent();
    GlState& gl = context_.state();
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    // Binding through the cache keeps GlState's record right; the element buffer bound next
    // becomes part of vao_'s state.
    gl.vertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(DeviceVertex)), nullptr,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * 2), nullptr, GL_DYNAMIC_DRAW);
    constexpr GLsizei stride = sizeof(DeviceVertex);
    auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    // Each pointer reads from vbo_, the array buffer bound when it is called.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(DeviceVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(DeviceVertex, nx)));
    glEnableVertexAttribArray(2);
    // ARGB words are B, G, R, A in memory: GL_BGRA hands them over as RGBA.
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(DeviceVertex, argb)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(DeviceVertex, u0)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(DeviceVertex, u1)));
}

DeviceMesh::~DeviceMesh() {
    context_.makeCurrent();
    // Cleared before deletion so a later vertex array given this name is not skipped as already
    // bound.
    context_.state().forgetVertexArray(vao_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
}

// The discard flag is not used; the CPU copy is returned as it stands.
DeviceVertex* DeviceMesh::lock(bool) {
    locked_ = true;
    return vertices_.data();
}

// Without a lock nothing changes; otherwise every vertex is marked, replacing any range.
void DeviceMesh::unlock() {
    if (!locked_) return;
    locked_ = false;
    vertexLo_ = 0;
    vertexHi_ = maxVertices_;
}

void DeviceMesh::unlock(int firstVertex, int count) {
    if (!locked_) return;
    locked_ = false;
    widen(vertexLo_, vertexHi_, firstVertex, count, maxVertices_);
}

std::uint16_t* DeviceMesh::indices() {
    indexLo_ = 0;
    indexHi_ = maxTriangles_ * 3;
    return indices_.data();
}

void DeviceMesh::markIndicesChanged(int firstTriangle, int count) {
    if (firstTriangle < 0 || count <= 0) return;
    // Triangles 2..4 become the index range [6, 15).
    widen(indexLo_, indexHi_, firstTriangle * 3, count * 3, maxTriangles_ * 3);
}

// Example: [10, 20) plus first 30, count 5 gives [10, 35); with limit 100, first 95 and count 10
// end at 100.
void DeviceMesh::widen(int& lo, int& hi, int first, int count, int limit) {
    first = std::clamp(first, 0, limit);
    const int end = std::clamp(first + std::max(count, 0), first, limit);
    if (end <= first) return;
    // An empty range is replaced, not merged, so the reset 0 does not stretch lo.
    if (hi <= lo) {
        lo = first;
        hi = end;
    } else {
        lo = std::min(lo, first);
        hi = std::max(hi, end);
    }
}

void DeviceMesh::prepareDraw() {
    GlState& gl = context_.state();
    if (locked_) unlock();
    gl.vertexArray(vao_);
    if (vertexHi_ > vertexLo_) {
        // The array buffer binding is not vertex array state, so it is bound here.
        gl.call(glBindBuffer, static_cast<GLenum>(GL_ARRAY_BUFFER), vbo_);
        gl.call(glBufferSubData, static_cast<GLenum>(GL_ARRAY_BUFFER),
                static_cast<GLintptr>(vertexLo_) * static_cast<GLintptr>(sizeof(DeviceVertex)),
                static_cast<GLsizeiptr>(vertexHi_ - vertexLo_) * static_cast<GLsizeiptr>(sizeof(DeviceVertex)),
                static_cast<const void*>(vertices_.data() + vertexLo_));
        // Cleared so the next draw sends only newer writes.
        vertexLo_ = vertexHi_ = 0;
    }
    if (indexHi_ > indexLo_) {
        // The element buffer is part of the bound vertex array.
        gl.call(glBufferSubData, static_cast<GLenum>(GL_ELEMENT_ARRAY_BUFFER), static_cast<GLintptr>(indexLo_) * 2,
                static_cast<GLsizeiptr>(indexHi_ - indexLo_) * 2, static_cast<const void*>(indices_.data() + indexLo_));
        indexLo_ = indexHi_ = 0;
    }
}

}  // namespace trelm
