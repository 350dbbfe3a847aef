// The one open display: its front and back buffers, every canvas made while it
// is open, frame presentation into the runtime window, the gamma ramps and the
// video-memory figures. A mode change replaces it whole.
//
// A window shows its front buffer, and its front and back buffers are two
// canvases on the same pixels; in full screen they are two sets of pixels and
// Flip exchanges them. The window and its OpenGL context are only made when
// the display is opened on purpose (Graphics) or its window is first shown:
// the default display of a run that never shows it costs no window at all.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/handles.hpp"
#include "platform/app_runtime.hpp"
#include "platform/graphics/canvas.hpp"
#include "platform/graphics/movie_clip.hpp"
#include "platform/graphics/text_font.hpp"
#include "platform/render/texture_formats.hpp"

namespace trelm {

class DeviceMesh;
class GlContext;
class Presenter;
class RenderDevice;

enum class DisplayKind { Window, ScaledWindow, FullScreen };

struct DisplaySettings {
    int width = 400;
    int height = 300;
    int depth = 0;  // full screen only; 0 chooses
    DisplayKind kind = DisplayKind::Window;
    bool autoSuspend = false;
    bool threeD = false;
    // The default display: its window is set up only once something shows it.
    bool deferWindow = false;
};

class GraphicsDisplay final : public WindowPainter {
public:
    // Null when the display cannot be opened. `app` may be null (canvases only).
    static std::unique_ptr<GraphicsDisplay> open(AppRuntime* app, const DisplaySettings& settings);
    ~GraphicsDisplay();
    GraphicsDisplay(const GraphicsDisplay&) = delete;
    GraphicsDisplay& operator=(const GraphicsDisplay&) = delete;

    const DisplaySettings& settings() const { return settings_; }
    const PixelFormat& format() const { return format_; }
    Canvas& front() { return *front_; }
    Canvas& back() { return *back_; }
    std::int32_t frontHandle() const { return frontHandle_; }
    std::int32_t backHandle() const { return backHandle_; }

    // Canvases of this display, by handle. create returns 0 when the canvas
    // cannot be made; it is cleared with its clear colour.
    std::int32_t createCanvas(int width, int height, int flags);
    std::int32_t adoptCanvas(std::unique_ptr<Canvas> canvas);
    Canvas* canvas(std::int32_t handle) const { return canvases_.find(handle); }
    bool owns(std::int32_t handle) const { return canvases_.find(handle) != nullptr; }
    void freeCanvas(std::int32_t handle);
    // The format a canvas of these flags gets.
    PixelFormat formatFor(int flags) const;
    // The size a texture canvas of this size gets (powers of two the device takes).
    void adaptTextureSize(int& width, int& height) const;

    // The 3D device on the back buffer, at most one; null when it cannot be
    // made (no window, no OpenGL 3.3). Freeing it frees its meshes and lights.
    RenderDevice* createDevice();
    void freeDevice();
    RenderDevice* device() const { return device_.get(); }
    DeviceMesh* createMesh(int maxVertices, int maxTriangles);
    void freeMesh(DeviceMesh* mesh);
    // The window's OpenGL context, made with the window (null without one).
    GlContext* glContext();

    // Fonts of this display. The default font ("courier", 12) is loaded on
    // first use, so a run that never writes text never starts the rasteriser.
    TextFont* defaultFont();
    std::int32_t loadFont(std::string_view name, int height, int style);  // 0 when it cannot be made
    TextFont* font(std::int32_t handle) const { return fonts_.find(handle); }
    void freeFont(std::int32_t handle) { fonts_.remove(handle); }

    // Movies of this display, their pictures in its format. 0 when the file
    // (a resolved path) cannot be played.
    std::int32_t openMovie(const std::string& path) {
        std::unique_ptr<MovieClip> movie = MovieClip::open(path, format_);
        return movie ? movies_.add(std::move(movie)) : 0;
    }
    MovieClip* movie(std::int32_t handle) const { return movies_.find(handle); }
    void closeMovie(std::int32_t handle) { movies_.remove(handle); }

    void flip(bool vwait);
    // Waits for the start of the next vertical blank of the display's refresh.
    void verticalBlank();
    int scanLine() const;
    std::int64_t totalVideoMemory();
    std::int64_t availableVideoMemory();

    // Gamma ramps of 256 16-bit entries; they reach the screen at update when
    // the window's gamma can be set (full screen).
    void setGamma(int red, int green, int blue, float destRed, float destGreen, float destBlue);
    void updateGamma(bool calibrate);
    float gamma(int channel, int index) const;
    bool hasGammaControl() const { return gammaControl_; }

    // What the window shows (false without a window that shows anything).
    bool readWindow(std::vector<std::uint32_t>& argb, int& width, int& height);

    // WindowPainter.
    void paint() override;
    void refresh() override;

private:
    GraphicsDisplay(AppRuntime* app, const DisplaySettings& settings, const PixelFormat& format);
    bool setUpWindow();
    void present(bool vwait);
    bool windowShown() const;

    AppRuntime* app_;
    DisplaySettings settings_;
    PixelFormat format_;
    TextureFormats textureFormats_;
    // Declared before everything that holds GL objects, so it goes last.
    std::unique_ptr<GlContext> context_;
    HandleRegistry<Canvas> canvases_;
    HandleRegistry<TextFont> fonts_;
    HandleRegistry<MovieClip> movies_;
    std::unique_ptr<TextFont> defaultFont_;
    bool defaultFontTried_ = false;
    Canvas* front_ = nullptr;
    Canvas* back_ = nullptr;
    std::int32_t frontHandle_ = 0, backHandle_ = 0;
    bool windowReady_ = false;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<RenderDevice> device_;
    std::set<std::unique_ptr<DeviceMesh>> meshes_;
    std::uint32_t shownCount_ = 0;
    std::uint32_t flippedBackCount_ = 0;  // the back buffer's count at the last Flip of a window
    const void* shownPixels_ = nullptr;
    std::chrono::steady_clock::time_point lastRefresh_{};
    std::array<std::array<std::uint16_t, 256>, 3> ramps_{};
    bool gammaControl_ = false;
    std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();
};

}  // namespace trelm
