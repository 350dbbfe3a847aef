// Builds the standard scene with the runtime's commands (the benchmark and
// the reference-picture test draw the same scene).
#pragma once

#include <cstdint>
#include <vector>

#include "standard_scene.hpp"
#include "trelm/commands.hpp"

namespace standard_scene {

// Creates a square texture and copies the ARGB vector into it pixel by pixel while its buffer is
// locked. Row 0 of the vector becomes y = 0.
inline int texture(const std::vector<std::uint32_t>& pixels, int flags) {
    const int t = trelm::CreateTexture(kTextureSize, kTextureSize, flags);
    const int buffer = trelm::TextureBuffer(t);
    trelm::LockBuffer(buffer);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x)
            trelm::WritePixelFast(x, y, static_cast<std::int32_t>(pixels[static_cast<std::size_t>(y * kTextureSize + x)]),
                           buffer);
    trelm::UnlockBuffer(buffer);
    return t;
}

inline void build() {
    // Opens the 800 x 600 display, which must exist before the camera, light and textures below
    // are created.
    trelm::Graphics3D(kWidth, kHeight, 0, 2);
    const int camera = trelm::CreateCamera();
    trelm::PositionEntity(camera, kCamera.x, kCamera.y, kCamera.z);
    // A pitch of 20 degrees matches the downward camera of the reference engine's program.
    trelm::RotateEntity(camera, kCameraPitch, 0, 0);
    const int light = trelm::CreateLight(2);
    trelm::PositionEntity(light, kLight.x, kLight.y, kLight.z);
    trelm::LightRange(light, kLightRange);

    std::vector<int> marbles;
    for (int i = 0; i < kMarbleTextures; ++i) marbles.push_back(texture(marblePixels(i), 1 | 8));
    // The shine texture goes on layer 1 of every sphere, over its marble texture on layer 0, and
    // is made with one flag more than the others.
    const int shine = texture(shinePixels(), 1 | 8 | 64);
    for (int i = 0; i < kSpheres; ++i) {
        const int sphere = trelm::CreateSphere(kSphereSegments);
        const Place at = spherePlace(i);
        trelm::PositionEntity(sphere, at.x, at.y, at.z);
        trelm::ScaleEntity(sphere, kSphereScale, kSphereScale, kSphereScale);
        // Sphere i gets marble texture i % 6, so the six textures repeat across the 54 spheres.
        trelm::EntityTexture(sphere, marbles[static_cast<std::size_t>(i % kMarbleTextures)], 0, 0);
        trelm::EntityTexture(sphere, shine, 0, 1);
    }

    std::vector<FieldVertex> vertices;
    std::vector<std::uint16_t> indices;
    fieldGeometry(vertices, indices);
    const int field = trelm::CreateMesh();
    const int surface = trelm::CreateSurface(field);
    for (const FieldVertex& v : vertices) {
        const int i = trelm::AddVertex(surface, v.x, v.y, v.z, v.u, v.v);
        trelm::VertexNormal(surface, i, v.nx, v.ny, v.nz);
    }
    // The index list is read in threes, one triangle at a time, keeping the field's winding.
    for (std::size_t i = 0; i < indices.size(); i += 3) trelm::AddTriangle(surface, indices[i], indices[i + 1], indices[i + 2]);
    trelm::EntityTexture(field, texture(fieldPixels(), 1 | 8));

    // The sky cube is a child of the camera, so it moves with it. Flipping the cube lets its faces
    // be seen from inside, and the scale of 500 puts them well beyond the field.
    const int sky = trelm::CreateCube(camera);
    trelm::FlipMesh(sky);
    trelm::ScaleEntity(sky, 500, 500, 500);
    trelm::EntityTexture(sky, texture(skyPixels(), 1 | 8));
    trelm::EntityFX(sky, 1);
    trelm::EntityOrder(sky, 1);
    // Drawing after the build goes to the back buffer.
    trelm::SetBuffer(trelm::BackBuffer());
}


}  // namespace standard_scene
