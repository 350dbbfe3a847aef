// Textures: a shared set of canvas frames (one per animation frame) with a
// blend, a UV set and a 2D texture transform. Frame sets loaded from the same
// file with the same flags and frame parameters are shared through a cache.
// The canvases belong to the display, so a texture frame is also a buffer
// that 2D commands draw on.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace trelm {
class Canvas;
class GraphicsDisplay;
}

namespace trelm::e3d {

struct FrameSetKey {
    std::string name;  // lower-cased
    int flags = 0, width = 0, height = 0, first = 0, count = 0;
    auto operator<=>(const FrameSetKey&) const = default;
};

class FrameSet {
public:
    FrameSet(std::string file, std::vector<std::int32_t> canvasHandles);
    ~FrameSet();
    FrameSet(const FrameSet&) = delete;
    FrameSet& operator=(const FrameSet&) = delete;

    const std::string& file() const { return file_; }
    int count() const { return static_cast<int>(canvases_.size()); }
    Canvas* frame(int index) const;
    std::int32_t frameHandle(int index) const;
    // Frame sets alive now (ActiveTextures).
    static int live();

private:
    GraphicsDisplay* display_ = nullptr;
    std::string file_;
    std::vector<std::int32_t> handles_;
    std::vector<Canvas*> canvases_;
};

struct TextureData {
    std::shared_ptr<FrameSet> frames;
    int blend = 2;
    int coords = 0;
    bool alphaBlended = false;
    float uScale = 1, vScale = 1;  // reciprocals of ScaleTexture's arguments
    float uPosition = 0, vPosition = 0;  // negated
    float angle = 0;  // radians, negated
    bool transformed = false;

    Canvas* frame(int index) const { return frames ? frames->frame(index) : nullptr; }
    // Null for a texture that was never transformed.
    const float* matrix();
    void invalidateMatrix() {
        transformed = true;
        matrixValid_ = false;
    }

private:
    bool matrixValid_ = false;
    std::array<float, 12> matrix_{};
};

// LoadTexture, LoadAnimTexture (frame parameters) and LoadBrush: the filters
// and flag completion applied, through the cache. Null when nothing loaded.
std::shared_ptr<TextureData> loadTexture(const std::string& file, int flags, int width = 0, int height = 0,
                                         int first = 0, int count = 0);
// CreateTexture: `frames` blank canvases, no cache. Null when they cannot be made.
std::shared_ptr<TextureData> createTexture(int width, int height, int flags, int frames);

// What a texture handle holds: one reference to the shared texture.
struct TextureHandle {
    std::shared_ptr<TextureData> data;
};

// Texture filters: flags ORed into every load whose lower-cased name contains the text.
struct TextureFilter {
    std::string match;
    int flags;
};

}  // namespace trelm::e3d
