/*
 * Keeps the canvases of one texture's frames for as long as a FrameSet holds them and frees them
 * on the display found at construction. A running count of live frame sets serves ActiveTextures.
 * TextureData builds its texture matrix only when it is asked for after a change.
 */
#include "engine3d/texture.hpp"

#include <cmath>

#include "engine3d/world.hpp"
#include "platform/graphics/display.hpp"

namespace trelm::e3d {

namespace {
int liveFrameSets = 0;
}

FrameSet::FrameSet(std::string file, std::vector<std::int32_t> canvasHandles)
    : file_(std::move(file)), handles_(std::move(canvasHandles)) {
    World* w = World::active();
    // The display is looked up once. With no active world or display, every frame is null and the
    // destructor frees nothing.
    display_ = w ? w->display() : nullptr;
    for (std::int32_t h : handles_) canvases_.push_back(display_ ? display_->canvas(h) : nullptr);
    ++liveFrameSets;
}

FrameSet::~FrameSet() {
    if (display_)
        for (std::int32_t h : handles_) display_->freeCanvas(h);
    --liveFrameSets;
}

int FrameSet::live() { return liveFrameSets; }

Canvas* FrameSet::frame(int index) const {
    return index >= 0 && index < count() ? canvases_[static_cast<std::size_t>(index)] : nullptr;
}

std::int32_t FrameSet::frameHandle(int index) const {
    return index >= 0 && index < count() ? handles_[static_cast<std::size_t>(index)] : 0;
}

const float* TextureData::matrix() {
    if (!transformed) return nullptr;
    if (!matrixValid_) {
        const float c = std::cos(angle), s = std::sin(angle);
        // The upper 2x2 is the rotation with the scales applied, and the third row holds the
        // offsets. Angle 0 and scales 1 give the identity moved by (uPosition, vPosition). The
        // matrix is rebuilt only after invalidateMatrix.
        matrix_ = {c * uScale, -s * vScale, 0, s * uScale, c * vScale, 0, uPosition, vPosition, 0, 0, 0, 0};
        matrixValid_ = true;
    }
    return matrix_.data();
}

}  // namespace trelm::e3d
