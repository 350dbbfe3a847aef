// Surface commands: vertices and triangles, read and written by index. Every
// index is checked: a bad one is an error, never a write outside the surface.
#include <algorithm>
#include <cstdint>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/world.hpp"

namespace trelm::e3d {

namespace {

int checkedVertex(const Surface& s, std::int32_t index) {
    if (index < 0 || index >= s.vertexCount()) raiseRuntimeError("Vertex index out of range");
    return index;
}

const Vertex& vertexOf(std::int32_t surface, std::int32_t index) {
    const Surface& s = surfaceFor(surface);
    return s.vertex(checkedVertex(s, index));
}

void checkCoordSet(std::int32_t set) {
    if (set != 0 && set != 1) raiseRuntimeError("Texture coordinate set out of range");
}

std::uint32_t colourByte(float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

extern "C" {

std::int32_t cmd_GetSurfaceBrush(std::int32_t surface) { return registerBrush(surfaceFor(surface).brush()); }

void cmd_ClearSurface(std::int32_t surface, std::int32_t clear_vertices, std::int32_t clear_triangles) {
    surfaceFor(surface).clear(clear_vertices != 0, clear_triangles != 0);
}

void cmd_PaintSurface(std::int32_t surface, std::int32_t brush) {
    Surface& s = surfaceFor(surface);
    s.setBrush(brushFor(brush).brush);
}

std::int32_t cmd_AddVertex(std::int32_t surface, float x, float y, float z, float u, float v, float) {
    Vertex vertex;
    vertex.position = {x, y, z};
    vertex.u0 = vertex.u1 = u;
    vertex.v0 = vertex.v1 = v;
    return surfaceFor(surface).addVertex(vertex);
}

std::int32_t cmd_AddTriangle(std::int32_t surface, std::int32_t v0, std::int32_t v1, std::int32_t v2) {
    return surfaceFor(surface).addTriangle(v0, v1, v2);
}

void cmd_VertexCoords(std::int32_t surface, std::int32_t index, float x, float y, float z) {
    Surface& s = surfaceFor(surface);
    s.editVertex(checkedVertex(s, index)).position = {x, y, z};
}

void cmd_VertexNormal(std::int32_t surface, std::int32_t index, float nx, float ny, float nz) {
    Surface& s = surfaceFor(surface);
    s.touchVertex(checkedVertex(s, index)).normal = {nx, ny, nz};
}

void cmd_VertexColor(std::int32_t surface, std::int32_t index, float red, float green, float blue, float alpha) {
    Surface& s = surfaceFor(surface);
    s.touchVertex(checkedVertex(s, index)).argb =
        colourByte(alpha * 255) << 24 | colourByte(red) << 16 | colourByte(green) << 8 | colourByte(blue);
}

void cmd_VertexTexCoords(std::int32_t surface, std::int32_t index, float u, float v, float, std::int32_t coord_set) {
    Surface& s = surfaceFor(surface);
    checkCoordSet(coord_set);
    Vertex& vertex = s.touchVertex(checkedVertex(s, index));
    (coord_set ? vertex.u1 : vertex.u0) = u;
    (coord_set ? vertex.v1 : vertex.v0) = v;
}

std::int32_t cmd_CountVertices(std::int32_t surface) { return surfaceFor(surface).vertexCount(); }
std::int32_t cmd_CountTriangles(std::int32_t surface) { return surfaceFor(surface).triangleCount(); }

float cmd_VertexX(std::int32_t surface, std::int32_t index) { return vertexOf(surface, index).position.x; }
float cmd_VertexY(std::int32_t surface, std::int32_t index) { return vertexOf(surface, index).position.y; }
float cmd_VertexZ(std::int32_t surface, std::int32_t index) { return vertexOf(surface, index).position.z; }
float cmd_VertexNX(std::int32_t surface, std::int32_t index) { return vertexOf(surface, index).normal.x; }
float cmd_VertexNY(std::int32_t surface, std::int32_t index) { return vertexOf(surface, index).normal.y; }
float cmd_VertexNZ(std::int32_t surface, std::int32_t index) { return vertexOf(surface, index).normal.z; }
float cmd_VertexRed(std::int32_t surface, std::int32_t index) {
    return static_cast<float>((vertexOf(surface, index).argb >> 16) & 255);
}
float cmd_VertexGreen(std::int32_t surface, std::int32_t index) {
    return static_cast<float>((vertexOf(surface, index).argb >> 8) & 255);
}
float cmd_VertexBlue(std::int32_t surface, std::int32_t index) {
    return static_cast<float>(vertexOf(surface, index).argb & 255);
}
float cmd_VertexAlpha(std::int32_t surface, std::int32_t index) {
    return static_cast<float>(vertexOf(surface, index).argb >> 24) / 255;
}

float cmd_VertexU(std::int32_t surface, std::int32_t index, std::int32_t coord_set) {
    const Vertex& v = vertexOf(surface, index);
    checkCoordSet(coord_set);
    return coord_set ? v.u1 : v.u0;
}

float cmd_VertexV(std::int32_t surface, std::int32_t index, std::int32_t coord_set) {
    const Vertex& v = vertexOf(surface, index);
    checkCoordSet(coord_set);
    return coord_set ? v.v1 : v.v0;
}

float cmd_VertexW(std::int32_t surface, std::int32_t index, std::int32_t coord_set) {
    vertexOf(surface, index);
    checkCoordSet(coord_set);
    return 1;
}

std::int32_t cmd_TriangleVertex(std::int32_t surface, std::int32_t index, std::int32_t vertex) {
    const Surface& s = surfaceFor(surface);
    if (index < 0 || index >= s.triangleCount() || vertex < 0 || vertex > 2)
        raiseRuntimeError("Triangle index out of range");
    return s.triangle(index).v[static_cast<std::size_t>(vertex)];
}

}  // extern "C"

void linkSurfaceCommands(Registrar& r) {
    TRELM_COMMAND(r, "%GetSurfaceBrush%surface", cmd_GetSurfaceBrush);
    TRELM_COMMAND(r, "ClearSurface%surface%clear_vertices=1%clear_triangles=1", cmd_ClearSurface);
    TRELM_COMMAND(r, "PaintSurface%surface%brush", cmd_PaintSurface);
    TRELM_COMMAND(r, "%AddVertex%surface#x#y#z#u=0#v=0#w=1", cmd_AddVertex);
    TRELM_COMMAND(r, "%AddTriangle%surface%v0%v1%v2", cmd_AddTriangle);
    TRELM_COMMAND(r, "VertexCoords%surface%index#x#y#z", cmd_VertexCoords);
    TRELM_COMMAND(r, "VertexNormal%surface%index#nx#ny#nz", cmd_VertexNormal);
    TRELM_COMMAND(r, "VertexColor%surface%index#red#green#blue#alpha=1", cmd_VertexColor);
    TRELM_COMMAND(r, "VertexTexCoords%surface%index#u#v#w=1%coord_set=0", cmd_VertexTexCoords);
    TRELM_COMMAND(r, "%CountVertices%surface", cmd_CountVertices);
    TRELM_COMMAND(r, "%CountTriangles%surface", cmd_CountTriangles);
    TRELM_COMMAND(r, "#VertexX%surface%index", cmd_VertexX);
    TRELM_COMMAND(r, "#VertexY%surface%index", cmd_VertexY);
    TRELM_COMMAND(r, "#VertexZ%surface%index", cmd_VertexZ);
    TRELM_COMMAND(r, "#VertexNX%surface%index", cmd_VertexNX);
    TRELM_COMMAND(r, "#VertexNY%surface%index", cmd_VertexNY);
    TRELM_COMMAND(r, "#VertexNZ%surface%index", cmd_VertexNZ);
    TRELM_COMMAND(r, "#VertexRed%surface%index", cmd_VertexRed);
    TRELM_COMMAND(r, "#VertexGreen%surface%index", cmd_VertexGreen);
    TRELM_COMMAND(r, "#VertexBlue%surface%index", cmd_VertexBlue);
    TRELM_COMMAND(r, "#VertexAlpha%surface%index", cmd_VertexAlpha);
    TRELM_COMMAND(r, "#VertexU%surface%index%coord_set=0", cmd_VertexU);
    TRELM_COMMAND(r, "#VertexV%surface%index%coord_set=0", cmd_VertexV);
    TRELM_COMMAND(r, "#VertexW%surface%index%coord_set=0", cmd_VertexW);
    TRELM_COMMAND(r, "%TriangleVertex%surface%index%vertex", cmd_TriangleVertex);
}

}  // namespace trelm::e3d
