// Brushes: a material of colour, alpha, shininess, blend, effects and up to
// eight texture layers, shared by reference and copied on write. The block
// from the colour to the last layer is the device's RenderState, so two
// brushes are equal when those blocks are equal byte for byte.
#pragma once

#include <array>
#include <cstring>
#include <memory>

#include "engine3d/texture.hpp"
#include "platform/render/render_types.hpp"

namespace trelm::e3d {

struct BrushData {
    int blend = 0;  // 0 automatic, 1 alpha, 2 multiply, 3 add
    int layerCount = 0;
    bool stateValid = false;
    RenderState state;  // state.blend is the derived blend
    std::array<std::shared_ptr<TextureData>, 8> textures{};
    std::array<int, 8> frames{};  // the frame each layer shows
};

class Brush {
public:
    Brush() : data_(std::make_shared<BrushData>()) {}

    const BrushData& data() const { return *data_; }
    bool sharedWith(const Brush& other) const { return data_ == other.data_; }

    void setColor(float red, float green, float blue);
    void setAlpha(float alpha);
    void setShininess(float shininess);
    void setBlend(int blend);
    void setFx(int fx);
    void setTexture(std::shared_ptr<TextureData> texture, int frame, int index);
    const std::shared_ptr<TextureData>& texture(int index) const { return data_->textures[static_cast<std::size_t>(index)]; }

    // The derived state with every used layer filled in from its texture.
    const RenderState& renderState() const;
    int derivedBlend() const { return renderState().blend; }

    // The surface brush combined with an entity's render brush (the entity overrides).
    static Brush combine(const Brush& surface, const Brush& entity);

    bool operator==(const Brush& other) const {
        return data_ == other.data_ || std::memcmp(&renderState(), &other.renderState(), sizeof(RenderState)) == 0;
    }
    bool operator<(const Brush& other) const {
        return std::memcmp(&renderState(), &other.renderState(), sizeof(RenderState)) < 0;
    }

private:
    BrushData& edit();  // copy on write

    std::shared_ptr<BrushData> data_;
};

// What a brush handle holds: one reference to the shared brush.
struct BrushHandle {
    Brush brush;
};

}  // namespace trelm::e3d
