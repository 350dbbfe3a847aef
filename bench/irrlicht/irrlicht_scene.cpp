// The standard scene drawn by a reference engine (Irrlicht, its OpenGL
// driver) with the same geometry, textures and light, for comparison with
// our figure. Prints frames per second.
//
//   trelm-bench-irrlicht [frames [shot.png]]
#include <GL/gl.h>
#include <irrlicht.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../scene/standard_scene.hpp"

using namespace irr;
namespace ss = standard_scene;

namespace {

// Wraps a square pixel vector in an A8R8G8B8 image that copies the data rather than keeping the
// vector's memory. The driver then builds a texture from that image, so the image can be dropped
// and the vector can go when the function returns.
video::ITexture* texture(video::IVideoDriver* driver, const char* name, std::vector<std::uint32_t> pixels) {
    video::IImage* image = driver->createImageFromData(video::ECF_A8R8G8B8,
                                                      core::dimension2du(ss::kTextureSize, ss::kTextureSize),
                                                      pixels.data(), false, true);
    video::ITexture* t = driver->addTexture(name, image);
    image->drop();
    return t;
}

// A sphere of radius 1 with the same rings, poles and vertex count as ours.
scene::SMesh* sphereMesh() {
    // There are s rings of latitude and n = 2s steps of longitude, so kSphereSegments = 16 gives
    // 32 steps.
    const int s = ss::kSphereSegments, n = 2 * s;
    auto* buffer = new scene::SMeshBuffer();
    auto vertex = [&](float x, float y, float z, float u, float v) {
        buffer->Vertices.push_back(video::S3DVertex(x, y, z, x, y, z, video::SColor(255, 255, 255, 255), u, v));
    };
    // Each pole has n copies of its vertex, one per wedge, with u at the wedge's middle, so each
    // pole triangle gets its own texture coordinate instead of sharing one.
    for (int i = 0; i < n; ++i) vertex(0, 1, 0, (i + 0.5f) / n, 0);
    for (int k = 1; k < s; ++k) {
        // Rings k = 1 to s - 1 run from near the top to near the bottom. Because y = -sin(phi),
        // phi close to -pi/2 gives y close to 1.
        const float phi = k * 3.14159265f / s - 1.5707963f;
        // The ring has n + 1 vertices: vertex j = n sits where j = 0 does but has u = 1, so the
        // texture closes at the seam without wrapping back to 0.
        for (int j = 0; j <= n; ++j) {
            const float theta = j * 6.2831853f / n;
            // On a sphere of radius 1 the normal is the position itself.
            vertex(-std::sin(theta) * std::cos(phi), -std::sin(phi), std::cos(theta) * std::cos(phi),
                   static_cast<float>(j) / n, static_cast<float>(k) / s);
        }
    }
    for (int i = 0; i < n; ++i) vertex(0, -1, 0, (i + 0.5f) / n, 1);
    // Index of vertex j on ring k, after the n top-pole vertices. For s = 16 and n = 32, ring(1,
    // 0) is 32 and ring(15, 32) is 32 + 14 * 33 + 32 = 526.
    auto ring = [&](int k, int j) { return static_cast<u16>(n + (k - 1) * (n + 1) + j); };
    auto tri = [&](int a, int b, int c) {
        buffer->Indices.push_back(static_cast<u16>(a));
        buffer->Indices.push_back(static_cast<u16>(b));
        buffer->Indices.push_back(static_cast<u16>(c));
    };
    // Top cap: top-pole vertex i joins two neighbours on the first ring.
    for (int i = 0; i < n; ++i) tri(i, ring(1, i + 1), ring(1, i));
    for (int k = 1; k <= s - 2; ++k)
        for (int j = 0; j < n; ++j) {
            tri(ring(k, j), ring(k, j + 1), ring(k + 1, j + 1));
            tri(ring(k, j), ring(k + 1, j + 1), ring(k + 1, j));
        }
    // Bottom cap: the bottom-pole vertices begin at n + (s - 1)(n + 1), which is 32 + 15 * 33 =
    // 527 for s = 16. That gives 559 vertices in all.
    for (int i = 0; i < n; ++i) tri(ring(s - 1, i), ring(s - 1, i + 1), n + (s - 1) * (n + 1) + i);
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

// The same field positions, normals and UVs as ours, in one Irrlicht mesh buffer with white vertex
// colour.
scene::SMesh* fieldMesh() {
    std::vector<ss::FieldVertex> vertices;
    std::vector<std::uint16_t> indices;
    ss::fieldGeometry(vertices, indices);
    auto* buffer = new scene::SMeshBuffer();
    for (const ss::FieldVertex& v : vertices)
        buffer->Vertices.push_back(
            video::S3DVertex(v.x, v.y, v.z, v.nx, v.ny, v.nz, video::SColor(255, 255, 255, 255), v.u, v.v));
    for (std::uint16_t i : indices) buffer->Indices.push_back(i);
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

}  // namespace

int main(int argc, char** argv) {
    // The number of timed frames comes from the first argument, 300 by default.
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_OPENGL;
    p.WindowSize = core::dimension2du(ss::kWidth, ss::kHeight);
    p.Bits = 32;
    p.ZBufferBits = 24;
    // Vsync is off so the display's refresh rate does not cap the frame rate.
    p.Vsync = false;
    p.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(p);
    if (!device) {
        std::fprintf(stderr, "irrlicht: no OpenGL device\n");
        return 1;
    }
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    // These flags take effect only for textures created after them, so they must come before the
    // texture calls below.
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, true);
    driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);

    std::vector<video::ITexture*> marbles;
    for (int i = 0; i < ss::kMarbleTextures; ++i)
        marbles.push_back(texture(driver, ("marble" + std::to_string(i)).c_str(), ss::marblePixels(i)));
    video::ITexture* shine = texture(driver, "shine", ss::shinePixels());
    video::ITexture* ground = texture(driver, "field", ss::fieldPixels());
    video::ITexture* sky = texture(driver, "sky", ss::skyPixels());

    scene::SMesh* sphere = sphereMesh();
    for (int i = 0; i < ss::kSpheres; ++i) {
        const ss::Place at = ss::spherePlace(i);
        scene::IMeshSceneNode* node = smgr->addMeshSceneNode(sphere, nullptr, -1, core::vector3df(at.x, at.y, at.z));
        // Sphere i uses marble texture i % 6 on layer 0. The shared shine texture on layer 1 is
        // the reflection layer of the two-layer reflection material.
        node->setMaterialTexture(0, marbles[static_cast<std::size_t>(i % ss::kMarbleTextures)]);
        node->setMaterialTexture(1, shine);
        node->setMaterialType(video::EMT_REFLECTION_2_LAYER);
        node->setMaterialFlag(video::EMF_LIGHTING, true);
        // The nodes are scaled by 2.5, which lengthens the normals too. Without renormalising, the
        // lighting on the spheres would come out too bright.
        node->setMaterialFlag(video::EMF_NORMALIZE_NORMALS, true);
        node->setScale(core::vector3df(ss::kSphereScale, ss::kSphereScale, ss::kSphereScale));
    }
    // The 54 nodes share one mesh and each holds its own reference, so the local one is released.
    sphere->drop();
    scene::SMesh* field = fieldMesh();
    scene::IMeshSceneNode* fieldNode = smgr->addMeshSceneNode(field);
    fieldNode->setMaterialTexture(0, ground);
    fieldNode->setMaterialFlag(video::EMF_LIGHTING, true);
    field->drop();
    smgr->addSkyBoxSceneNode(sky, sky, sky, sky, sky, sky);

    smgr->setAmbientLight(video::SColorf(0.5f, 0.5f, 0.5f));
    smgr->addLightSceneNode(nullptr, core::vector3df(ss::kLight.x, ss::kLight.y, ss::kLight.z),
                            video::SColorf(1, 1, 1), ss::kLightRange);
    scene::ICameraSceneNode* camera =
        smgr->addCameraSceneNode(nullptr, core::vector3df(ss::kCamera.x, ss::kCamera.y, ss::kCamera.z));
    // The pitch is converted to radians, and the target is one unit ahead and below the camera. At
    // 20 degrees that is y - 0.342 and z + 0.940, so the camera looks down.
    const float pitch = ss::kCameraPitch * 3.14159265f / 180;
    camera->setTarget(core::vector3df(ss::kCamera.x, ss::kCamera.y - std::sin(pitch), ss::kCamera.z + std::cos(pitch)));
    camera->setFOV(ss::verticalFov());
    camera->setAspectRatio(static_cast<float>(ss::kWidth) / ss::kHeight);
    camera->setNearValue(1);
    camera->setFarValue(1000);

    auto frame = [&] {
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        smgr->drawAll();
        driver->endScene();
    };
    // Twenty frames drawn before the clock starts keep first-use work out of the figure.
    for (int i = 0; i < 20; ++i) frame();  // warm up
    const auto start = std::chrono::steady_clock::now();
    // The loop also stops if the device stops running, such as when the window closes.
    for (int i = 0; i < frames && device->run(); ++i) frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A second argument names a picture file of one more, untimed frame.
    if (argc > 2) {
        // The frame as drawn, read before it is shown.
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        smgr->drawAll();
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(ss::kWidth) * ss::kHeight * 4);
        // The pixels are read from the back buffer before endScene presents it, while it still
        // holds this frame.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, ss::kWidth, ss::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        driver->endScene();
        video::IImage* shot = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(ss::kWidth, ss::kHeight));
        for (int y = 0; y < ss::kHeight; ++y)
            for (int x = 0; x < ss::kWidth; ++x) {
                // OpenGL returns rows from the bottom up, so image row y comes from buffer row
                // kHeight - 1 - y. The bytes are R, G, B, A and are given to SColor as alpha, red,
                // green, blue with alpha forced to 255.
                const std::uint8_t* px = &rgba[(static_cast<std::size_t>(ss::kHeight - 1 - y) * ss::kWidth + x) * 4];
                shot->setPixel(x, y, video::SColor(255, px[0], px[1], px[2]));
            }
        driver->writeImageToFile(shot, argv[2]);
        shot->drop();
    }
    // The triangle count is the driver's count for the last frame drawn.
    std::printf("reference engine (Irrlicht, OpenGL): %.1f fps over %d frames, %u triangles per frame\n",
                frames / seconds, frames, driver->getPrimitiveCountDrawn());
    device->drop();
    return 0;
}
