// scene1.bmp ...: what each scene looks like from above its start line,
// painted by a small software renderer from the same meshes and textures the
// game loads (lit by the scene's light and ambient, the floor under its light
// map, the sky behind).
#include "models/scene_preview.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "data_folder.hpp"
#include "models/scene_textures.hpp"
#include "models/scenes.hpp"
#include "picture.hpp"

namespace assets {

namespace {

// Scenes are drawn at kSuper times this size, 640 × 440, and averaged back down to 320 × 220 at
// the end.
constexpr int kWidth = 320, kHeight = 220;
constexpr int kSuper = 2;  // samples per pixel on each axis

struct Camera {
    V3 eye, right, up, forward;
    float focal;  // in pixels
};

Camera cameraFor(int width, int height) {
    const V3 eye{0, 640, -1750}, target{0, 0, 380};
    const V3 forward = normalised(target - eye);
    // cross(up, forward) comes out as +x here, because forward has no x part. up is then at right
    // angles to both.
    const V3 right = normalised(cross({0, 1, 0}, forward));
    const V3 up = cross(forward, right);
    const float fov = 58 * kPi / 180;
    // The focal length for a 58° horizontal view, then scaled by height/width and 1.47. At 640 ×
    // 440 that is 320 / tan 29° ≈ 577.3, then × 0.6875 ≈ 396.9, then × 1.47 ≈ 583 pixels.
    return {eye, right, up, forward, static_cast<float>(width) / 2 / std::tan(fov / 2) * static_cast<float>(height) / static_cast<float>(width) * 1.47f};
}

struct Sample {
    V3 position, normal;
    float u, v;
};

class Raster {
public:
    // Depth starts at infinity, so a pixel counts as covered once any triangle has written a
    // finite depth there.
    Raster(int w, int h, const Camera& c)
        : w_(w), h_(h), cam_(c), depth_(static_cast<std::size_t>(w) * h, std::numeric_limits<float>::infinity()),
          image_(w, h) {}

    Picture& image() { return image_; }
    bool covered(int x, int y) const { return std::isfinite(depth_[static_cast<std::size_t>(y) * w_ + x]); }

    // Draws a triangle, shading each covered pixel from its interpolated sample.
    template <typename Shade>
    void triangle(const Sample (&s)[3], Shade shade) {
        float sx[3], sy[3], iz[3];
        for (int i = 0; i < 3; ++i) {
            const V3 d = s[i].position - cam_.eye;
            const float z = dot(d, cam_.forward);
            // One vertex closer than 5 along the view axis drops the whole triangle, which also
            // keeps the divisions by z away from zero.
            if (z < 5) return;  // what reaches behind the camera is out of the picture anyway
            sx[i] = static_cast<float>(w_) / 2 + dot(d, cam_.right) / z * cam_.focal;
            sy[i] = static_cast<float>(h_) / 2 - dot(d, cam_.up) / z * cam_.focal;
            iz[i] = 1 / z;
        }
        // The signed area is negative for the opposite winding. Dividing the edge weights by it
        // keeps them positive inside either way, so no faces are culled.
        const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-6f) return;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        const int x1 = std::min(w_ - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        const int y1 = std::min(h_ - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                float b[3];
                for (int i = 0; i < 3; ++i) {
                    const int j = (i + 1) % 3, k = (i + 2) % 3;
                    // This is the barycentric weight of vertex i: the edge function of the
                    // opposite edge at the pixel centre.
                    b[i] = ((sx[k] - sx[j]) * (py - sy[j]) - (sy[k] - sy[j]) * (px - sx[j])) / area;
                }
                if (b[0] < 0 || b[1] < 0 || b[2] < 0) continue;
                // Perspective-correct weights.
                const float w = b[0] * iz[0] + b[1] * iz[1] + b[2] * iz[2];
                // 1/z varies linearly across the screen, so inverting its interpolated value gives
                // the true camera depth.
                const float depth = 1 / w;
                float& stored = depth_[static_cast<std::size_t>(y) * w_ + x];
                // The nearer fragment wins. At equal depth the triangle drawn first stays, so the
                // floor beats scene faces lying exactly on it.
                if (depth >= stored) continue;
                stored = depth;
                Sample at{};
                for (int i = 0; i < 3; ++i) {
                    // These weights are the screen weights corrected by each vertex's 1/z, and
                    // they sum to 1.
                    const float k = b[i] * iz[i] / w;
                    at.position = at.position + s[i].position * k;
                    at.normal = at.normal + s[i].normal * k;
                    at.u += s[i].u * k;
                    at.v += s[i].v * k;
                }
                at.normal = normalised(at.normal);
                image_.at(x, y) = shade(at);
            }
    }

private:
    int w_, h_;
    Camera cam_;
    std::vector<float> depth_;
    Picture image_;
};

// Takes the nearest texel. p.wrapped receives indices that may lie outside the picture, as the ×10
// floor tiling produces.
Colour sampleWrapped(const Picture& p, float u, float v) {
    const int x = static_cast<int>(std::floor(u * static_cast<float>(p.width())));
    const int y = static_cast<int>(std::floor(v * static_cast<float>(p.height())));
    return p.wrapped(x, y);
}

// Alpha is forced to 1, because the preview is opaque.
Colour lit(const Colour& c, double k) { return {c.r * k, c.g * k, c.b * k, 1}; }

Picture preview(const SceneSpec& s) {
    const int w = kWidth * kSuper, h = kHeight * kSuper;
    const Camera cam = cameraFor(w, h);
    Raster raster(w, h, cam);
    // The light's position is treated as a direction from the origin.
    const V3 toLight = normalised(s.lightPos);
    // Averages the three 0–255 ambient channels into 0..1. The garden's (118, 120, 108) gives 346
    // / 765 ≈ 0.452.
    const double ambient = (s.ambient[0] + s.ambient[1] + s.ambient[2]) / (3.0 * 255.0);
    // Ambient plus a Lambert term, capped at 1.2. With the garden's 0.452, a normal facing
    // straight at the light gives 1.302, which is capped to 1.2.
    auto shadeFactor = [&](const V3& n) { return std::min(1.2, ambient + 0.85 * std::max(0.0f, dot(n, toLight))); };

    // The floor: ground texture ten times across, under the light map.
    const Picture ground = sceneTexture(s.terrainTexture);
    const Picture lightMap = lightMapOf(s);
    const trelm::t3d::File floor = floorModelOf(s);
    const auto& fm = *floor.root.mesh;
    for (const auto& set : fm.triangles)
        for (const auto& t : set.indices) {
            Sample tri[3];
            for (int i = 0; i < 3; ++i) {
                const auto& v = fm.vertices[static_cast<std::size_t>(t[static_cast<std::size_t>(i)])];
                tri[i] = {v.position, v.normal, v.uv[0][0], v.uv[0][1]};
            }
            raster.triangle(tri, [&](const Sample& at) {
                // The ground texture repeats ten times across the floor's uv range, while the
                // light map spans it once.
                const Colour g = sampleWrapped(ground, at.u * 10, at.v * 10);
                const Colour l = sampleWrapped(lightMap, at.u, at.v);
                return lit({g.r * l.r, g.g * l.g, g.b * l.b, 1}, shadeFactor(at.normal));
            });
        }

    // The scene mesh, each brush with its texture.
    const trelm::t3d::File scene = sceneModelOf(s);
    std::map<int, Picture> textures;
    for (std::size_t b = 0; b < scene.brushes.size(); ++b) {
        // Brushes with no texture get no entry and are shaded a flat 0.8 grey below.
        const int t = scene.brushes[b].textures.empty() ? -1 : scene.brushes[b].textures[0];
        if (t >= 0) textures.emplace(static_cast<int>(b), sceneTexture(scene.textures[static_cast<std::size_t>(t)].file));
    }
    const auto& sm = *scene.root.mesh;
    for (const auto& set : sm.triangles) {
        // The texture is looked up once per triangle set, since every triangle in a set shares its
        // brush.
        const auto tex = textures.find(set.brush);
        for (const auto& t : set.indices) {
            Sample tri[3];
            for (int i = 0; i < 3; ++i) {
                const auto& v = sm.vertices[static_cast<std::size_t>(t[static_cast<std::size_t>(i)])];
                tri[i] = {v.position, v.normal, v.uv[0][0], v.uv[0][1]};
            }
            raster.triangle(tri, [&](const Sample& at) {
                const Colour c = tex == textures.end() ? Colour{0.8, 0.8, 0.8, 1} : sampleWrapped(tex->second, at.u, at.v);
                return lit(c, shadeFactor(at.normal));
            });
        }
    }

    // The sky where nothing was drawn.
    Picture& image = raster.image();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (raster.covered(x, y)) continue;
            // Builds the view ray through the pixel centre from the camera axes, unnormalised, as
            // the inverse of the projection in Raster::triangle.
            const float dx = (static_cast<float>(x) + 0.5f - static_cast<float>(w) / 2) / cam.focal;
            const float dy = (static_cast<float>(h) / 2 - static_cast<float>(y) - 0.5f) / cam.focal;
            image.at(x, y) = skyColourOf(s, cam.forward + cam.right * dx + cam.up * dy);
        }

    // Down to the preview's size, averaging the samples.
    Picture out(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Colour sum{0, 0, 0, 0};
            for (int j = 0; j < kSuper; ++j)
                for (int i = 0; i < kSuper; ++i) {
                    // A box filter: each output pixel is the plain mean of its kSuper × kSuper
                    // block.
                    const Colour& c = image.at(x * kSuper + i, y * kSuper + j);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, 1};
                }
            constexpr double n = kSuper * kSuper;
            out.at(x, y) = {sum.r / n, sum.g / n, sum.b / n, 1};
        }
    return out;
}

}  // namespace

void makeScenePreviews(DataFolder& out) {
    // Each scene's number names its file, so scene 1 becomes scene1.bmp.
    for (const SceneSpec& s : sceneSpecs())
        save(out, "scene" + std::to_string(s.number) + ".bmp", preview(s), PictureFile::Bmp);
}

}  // namespace assets
