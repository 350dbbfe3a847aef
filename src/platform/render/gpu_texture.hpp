// The GPU copy of a texture canvas, made by the device on first use and owned
// by the canvas. It goes up again whenever the canvas's modification count
// moved (all six faces of a cube map, with CPU-made mipmaps when the canvas
// asks for them). A canvas loaded from a block-compressed file carries its
// compressed levels here until something draws on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/canvas.hpp"
#include "platform/render/dxt.hpp"

namespace trelm {

class GlContext;

struct CompressedLevels {
    DxtFormat format = DxtFormat::Dxt1;
    int width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> levels;  // from the top
};

class GpuTexture final : public CanvasAttachment {
public:
    ~GpuTexture() override;

    // The canvas's copy, made when it has none yet.
    static GpuTexture& of(Canvas& canvas);
    // Compressed levels for a fresh canvas (before any drawing on it).
    static void attachCompressed(Canvas& canvas, CompressedLevels levels);
    static const CompressedLevels* compressedOf(const Canvas& canvas);

    // Uploads what changed; the texture name to bind (0 when it cannot be made).
    unsigned update(Canvas& canvas, GlContext& context, bool s3tc);
    bool cube() const { return cube_; }
    bool mipmapped() const { return levels_ > 1; }
    std::uint64_t uploads() const { return uploads_; }

private:
    GpuTexture() = default;
    void uploadPixels(Canvas& canvas, GlContext& context);
    bool uploadCompressed(GlContext& context, bool s3tc);

    std::weak_ptr<GlContext*> life_;
    unsigned id_ = 0;
    bool cube_ = false;
    bool uploaded_ = false;
    std::uint32_t uploadedCount_ = 0;
    int levels_ = 1;
    std::uint64_t uploads_ = 0;
    std::unique_ptr<CompressedLevels> compressed_;
    std::uint32_t compressedCount_ = 0;  // the canvas's count when the levels were attached
};

}  // namespace trelm
