// Shows a canvas in the runtime window through OpenGL 3.3 core: the pixels go
// up as a texture (only when the canvas changed) and one quad draws them, 1:1
// at the top left for a plain window, stretched over the whole window for the
// scaled window and full screen. A picture that is newer on the GPU (the 3D
// device's frame) is drawn from its texture instead.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Window;

namespace trelm {

class Canvas;
class GlContext;

// A picture already on the GPU, laid out as a 32-bit canvas (row 0 at the top).
struct GpuPicture {
    unsigned texture = 0;
    int width = 0, height = 0;
};

class Presenter {
public:
    // Null when the shaders cannot be made on the context.
    static std::unique_ptr<Presenter> create(GlContext& context);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // `gpu` (when given) is shown instead of the canvas's pixels.
    void present(Canvas& canvas, const GpuPicture* gpu, bool stretch, bool vsync);
    // What presenting puts in the window, as ARGB rows from the top (tests,
    // screenshots): drawn again and read back before any swap.
    bool readWindow(Canvas& canvas, const GpuPicture* gpu, bool stretch, std::vector<std::uint32_t>& argb,
                    int& width, int& height);

    // Video memory the driver reports (bytes), 0 when it reports none.
    std::int64_t totalVideoMemory() const { return totalMemory_; }
    std::int64_t availableVideoMemory() const;

private:
    explicit Presenter(GlContext& context) : context_(context) {}
    bool init();
    void upload(Canvas& canvas);
    void draw(Canvas& canvas, const GpuPicture* gpu, bool stretch);

    GlContext& context_;
    unsigned program_ = 0, vao_ = 0, texture_ = 0;
    int swizzleLocation_ = -1;
    int textureWidth_ = 0, textureHeight_ = 0, textureDepth_ = 0;
    const void* uploadedPixels_ = nullptr;
    std::uint32_t uploadedCount_ = 0;
    int swapInterval_ = -1;
    std::int64_t totalMemory_ = 0;
    bool nvxMemory_ = false, atiMemory_ = false;
};

// Whether an OpenGL 3.3 core context can be made here (asked once, on a
// hidden window of its own); false while the video system is not running.
bool openGl33Available();

}  // namespace trelm
