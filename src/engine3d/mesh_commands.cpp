// Mesh commands: creating and copying meshes, transforming their geometry,
// lighting and normals, and the entity brush of every model.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "core/text.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/mesh.hpp"
#include "engine3d/world.hpp"
#include "language/runtime_string.hpp"

namespace trelm::e3d {

namespace {

// The world owns the new mesh; the reference stays valid while it is in the world.
Mesh& newMesh(Entity* parent) { return world().insert(std::make_unique<Mesh>(), parent); }

// A colour byte with light added (in 0..1 units), truncated and clamped.
std::uint32_t lit(std::uint32_t byte, float add) {
    // Example: byte 100 plus 0.3 gives 176.5, truncated to 176; byte 200 plus 0.5 gives 327.5,
    // clamped to 255.
    const float v = static_cast<float>(byte) + add * 255;
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

extern "C" {

std::int32_t cmd_CreateMesh(std::int32_t parent) {
    Entity* p = parentFor(parent);
    return newMesh(p).handle();
}

void cmd_LoaderMatrix(RuntimeString* file_ext, float xx, float xy, float xz, float yx, float yy, float yz, float zx,
                      float zy, float zz) {
    // The extension is lower-cased before it is stored, so the key is always lower case.
    const std::string ext = asciiLower(takeString(file_ext));
    world().loaderMatrices[ext] = Mat3{{Vec3{xx, xy, xz}, Vec3{yx, yy, yz}, Vec3{zx, zy, zz}}};
}

std::int32_t cmd_CopyMesh(std::int32_t mesh, std::int32_t parent) {
    Mesh& source = meshFor(mesh);
    Entity* p = parentFor(parent);
    // The new mesh gets its own MeshData and the source surfaces are merged into it, so, unlike
    // clone, the two do not share geometry.
    Mesh& copy = newMesh(p);
    copy.add(source);
    return copy.handle();
}

void cmd_ScaleMesh(std::int32_t mesh, float x_scale, float y_scale, float z_scale) {
    meshFor(mesh).transform(Mat3{{Vec3{x_scale, 0, 0}, Vec3{0, y_scale, 0}, Vec3{0, 0, z_scale}}}, {});
}

void cmd_RotateMesh(std::int32_t mesh, float pitch, float yaw, float roll) {
    // Angles come in degrees and are converted before building the rotation.
    meshFor(mesh).transform(matFromQuat(quatFromEuler(pitch * kDegToRad, yaw * kDegToRad, roll * kDegToRad)), {});
}

void cmd_PositionMesh(std::int32_t mesh, float x, float y, float z) { meshFor(mesh).transform(Mat3{}, {x, y, z}); }

void cmd_FitMesh(std::int32_t mesh, float x, float y, float z, float width, float height, float depth,
                 std::int32_t uniform) {
    Mesh& m = meshFor(mesh);
    // Copied, since transform changes the data that bounds() caches.
    const Box box = m.data().bounds();
    if (box.empty()) return;
    const Vec3 size{width, height, depth};
    Vec3 scale;
    for (int a = 0; a < 3; ++a) {
        const float extent = box.max[a] - box.min[a];
        // A flat axis cannot be stretched; it keeps its size and is placed.
        scale[a] = extent > 0 ? size[a] / extent : 1;
    }
    Vec3 offset;
    if (uniform) {
        // The smallest magnitude over the three axes is used on all of them, each keeping its own
        // sign.
        const float s = std::min({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        for (int a = 0; a < 3; ++a) {
            scale[a] = std::copysign(s, scale[a]);
            const float centre = (box.min[a] + box.max[a]) / 2;
            // Centres the mesh in the target box. With x 0, width 8, box -1..3 and scale 2: offset
            // = 0 + 4 - 1·2 = 2, so -1 maps to 0 and 3 maps to 8.
            offset[a] = Vec3{x, y, z}[a] + size[a] / 2 - centre * scale[a];
        }
    } else {
        // Puts the box minimum at the given corner: with min 1, scale 2 and x 0 the offset is -2.
        for (int a = 0; a < 3; ++a) offset[a] = Vec3{x, y, z}[a] - box.min[a] * scale[a];
    }
    m.transform(Mat3{{Vec3{scale.x, 0, 0}, Vec3{0, scale.y, 0}, Vec3{0, 0, scale.z}}}, offset);
}

void cmd_FlipMesh(std::int32_t mesh) {
    for (const auto& s : meshFor(mesh).data().surfaces) {
        for (int i = 0; i < s->vertexCount(); ++i) {
            Vertex& v = s->touchVertex(i);
            v.normal = -v.normal;
        }
        for (int i = 0; i < s->triangleCount(); ++i) {
            // Swapping the second and third index reverses the winding; editTriangle bumps the
            // version.
            Triangle& t = s->editTriangle(i);
            std::swap(t.v[1], t.v[2]);
        }
        s->allVerticesChanged();
    }
}

void cmd_PaintMesh(std::int32_t mesh, std::int32_t brush) {
    Mesh& m = meshFor(mesh);
    const Brush& b = brushFor(brush).brush;
    // Every surface gets the same brush; each setBrush bumps the version, so render rebuilds its
    // combined brushes.
    for (const auto& s : m.data().surfaces) s->setBrush(b);
}

void cmd_AddMesh(std::int32_t source_mesh, std::int32_t dest_mesh) {
    Mesh& source = meshFor(source_mesh);
    Mesh& dest = meshFor(dest_mesh);
    // Only the same entity is rejected; a clone that shares the data passes and is handled by
    // Mesh::add.
    if (&source == &dest) raiseRuntimeError("A mesh cannot be added to itself");
    dest.add(source);
}

void cmd_UpdateNormals(std::int32_t mesh) { meshFor(mesh).data().updateNormals(); }

void cmd_LightMesh(std::int32_t mesh, float red, float green, float blue, float range, float x, float y, float z) {
    // Colour bytes are turned into 0..1 units, as lit expects.
    const Vec3 c{red / 255, green / 255, blue / 255};
    const Vec3 light{x, y, z};
    for (const auto& s : meshFor(mesh).data().surfaces)
        for (int i = 0; i < s->vertexCount(); ++i) {
            Vertex& v = s->touchVertex(i);
            Vec3 add = c;
            // A range of 0 adds the colour evenly to every vertex, ignoring the light position.
            if (range != 0) {
                const Vec3 n = normalized(v.normal);
                const Vec3 d = light - v.position;
                const float nd = dot(n, d);
                const float dist = length(d);
                // Cosine of the angle times range over distance: facing the light at distance 10
                // with range 5 gives half the colour; a light behind the surface adds nothing.
                add = nd > 0 ? c * ((nd / dist) * (range / dist)) : Vec3{};
            }
            // Alpha is forced to 255 and each colour channel is lit on its own.
            v.argb = 0xFF000000u | lit((v.argb >> 16) & 255, add.x) << 16 | lit((v.argb >> 8) & 255, add.y) << 8 |
                     lit(v.argb & 255, add.z);
        }
}

float cmd_MeshWidth(std::int32_t mesh) {
    // For an empty mesh the default box gives a size of -2e7 on each axis.
    const Box& b = meshFor(mesh).data().bounds();
    return b.max.x - b.min.x;
}

float cmd_MeshHeight(std::int32_t mesh) {
    const Box& b = meshFor(mesh).data().bounds();
    return b.max.y - b.min.y;
}

float cmd_MeshDepth(std::int32_t mesh) {
    const Box& b = meshFor(mesh).data().bounds();
    return b.max.z - b.min.z;
}

std::int32_t cmd_CountSurfaces(std::int32_t mesh) {
    return static_cast<std::int32_t>(meshFor(mesh).data().surfaces.size());
}

std::int32_t cmd_GetSurface(std::int32_t mesh, std::int32_t surface_index) {
    MeshData& d = meshFor(mesh).data();
    // Surface indices are 1-based here, mapped to 0-based storage.
    if (surface_index <= 0 || surface_index > static_cast<std::int32_t>(d.surfaces.size()))
        raiseRuntimeError("Surface Index out of range");
    return d.surfaces[static_cast<std::size_t>(surface_index - 1)]->handle();
}

void cmd_MeshCullBox(std::int32_t mesh, float x, float y, float z, float width, float height, float depth) {
    Box& b = meshFor(mesh).data().cullBox;
    b.min = {x, y, z};
    // A negative size gives an empty box, which makes testBoxOf fall back to the bounds.
    b.max = {x + width, y + height, z + depth};
}

std::int32_t cmd_CreateSurface(std::int32_t mesh, std::int32_t brush) {
    Mesh& m = meshFor(mesh);
    // A brush handle of 0 gives a default Brush.
    const Brush b = brush ? brushFor(brush).brush : Brush{};
    return m.data().addSurface(b).handle();
}

std::int32_t cmd_FindSurface(std::int32_t mesh, std::int32_t brush) {
    Mesh& m = meshFor(mesh);
    const Brush& b = brushFor(brush).brush;
    for (const auto& s : m.data().surfaces)
        if (s->brush() == b) return s->handle();
    // 0 when no surface's brush equals the given one; otherwise the first match is returned.
    return 0;
}

std::int32_t cmd_GetEntityBrush(std::int32_t entity) { return registerBrush(modelFor(entity).entityBrush()); }

void cmd_PaintEntity(std::int32_t entity, std::int32_t brush) {
    Model& m = modelFor(entity);
    m.setBrush(brushFor(brush).brush);
}

void cmd_EntityColor(std::int32_t entity, float red, float green, float blue) {
    modelFor(entity).setColor(red / 255, green / 255, blue / 255);
}

void cmd_EntityAlpha(std::int32_t entity, float alpha) { modelFor(entity).setAlpha(alpha); }

void cmd_EntityShininess(std::int32_t entity, float shininess) { modelFor(entity).setShininess(shininess); }

void cmd_EntityTexture(std::int32_t entity, std::int32_t texture, std::int32_t frame, std::int32_t index) {
    Model& m = modelFor(entity);
    m.setTexture(textureFor(texture).data, frame, index);
}

void cmd_EntityBlend(std::int32_t entity, std::int32_t blend) { modelFor(entity).setBlend(blend); }

void cmd_EntityFX(std::int32_t entity, std::int32_t fx) { modelFor(entity).setFX(fx); }

void cmd_EntityAutoFade(std::int32_t entity, float near_distance, float far_distance) {
    Model& m = modelFor(entity);
    m.fadeNear = near_distance;
    m.fadeFar = far_distance;
    // Each of the three fade fields is set on every call.
    m.autoFade = true;
}

}  // extern "C"

void linkMeshCommands(Registrar& r) {
    // In each signature '%' marks an int, '#' a float and '$' a string, both for the parameters
    // and before the name for the return value; '=0' gives the default.
    TRELM_COMMAND(r, "%CreateMesh%parent=0", cmd_CreateMesh);
    TRELM_COMMAND(r, "LoaderMatrix$file_ext#xx#xy#xz#yx#yy#yz#zx#zy#zz", cmd_LoaderMatrix);
    TRELM_COMMAND(r, "%CopyMesh%mesh%parent=0", cmd_CopyMesh);
    TRELM_COMMAND(r, "ScaleMesh%mesh#x_scale#y_scale#z_scale", cmd_ScaleMesh);
    TRELM_COMMAND(r, "RotateMesh%mesh#pitch#yaw#roll", cmd_RotateMesh);
    TRELM_COMMAND(r, "PositionMesh%mesh#x#y#z", cmd_PositionMesh);
    TRELM_COMMAND(r, "FitMesh%mesh#x#y#z#width#height#depth%uniform=0", cmd_FitMesh);
    TRELM_COMMAND(r, "FlipMesh%mesh", cmd_FlipMesh);
    TRELM_COMMAND(r, "PaintMesh%mesh%brush", cmd_PaintMesh);
    TRELM_COMMAND(r, "AddMesh%source_mesh%dest_mesh", cmd_AddMesh);
    TRELM_COMMAND(r, "UpdateNormals%mesh", cmd_UpdateNormals);
    TRELM_COMMAND(r, "LightMesh%mesh#red#green#blue#range=0#x=0#y=0#z=0", cmd_LightMesh);
    TRELM_COMMAND(r, "#MeshWidth%mesh", cmd_MeshWidth);
    TRELM_COMMAND(r, "#MeshHeight%mesh", cmd_MeshHeight);
    TRELM_COMMAND(r, "#MeshDepth%mesh", cmd_MeshDepth);
    TRELM_COMMAND(r, "%CountSurfaces%mesh", cmd_CountSurfaces);
    TRELM_COMMAND(r, "%GetSurface%mesh%surface_index", cmd_GetSurface);
    TRELM_COMMAND(r, "MeshCullBox%mesh#x#y#z#width#height#depth", cmd_MeshCullBox);
    TRELM_COMMAND(r, "%CreateSurface%mesh%brush=0", cmd_CreateSurface);
    TRELM_COMMAND(r, "%FindSurface%mesh%brush", cmd_FindSurface);
    TRELM_COMMAND(r, "%GetEntityBrush%entity", cmd_GetEntityBrush);
    TRELM_COMMAND(r, "PaintEntity%entity%brush", cmd_PaintEntity);
    TRELM_COMMAND(r, "EntityColor%entity#red#green#blue", cmd_EntityColor);
    TRELM_COMMAND(r, "EntityAlpha%entity#alpha", cmd_EntityAlpha);
    TRELM_COMMAND(r, "EntityShininess%entity#shininess", cmd_EntityShininess);
    TRELM_COMMAND(r, "EntityTexture%entity%texture%frame=0%index=0", cmd_EntityTexture);
    TRELM_COMMAND(r, "EntityBlend%entity%blend", cmd_EntityBlend);
    TRELM_COMMAND(r, "EntityFX%entity%fx", cmd_EntityFX);
    TRELM_COMMAND(r, "EntityAutoFade%entity#near#far", cmd_EntityAutoFade);
}

}  // namespace trelm::e3d
