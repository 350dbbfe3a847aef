/*
 * Implements the copy-on-write brush. Each setter goes through edit, which clones the shared
 * BrushData when another Brush still holds it, and the setters that can change blend or layers
 * mark the derived state stale. renderState rebuilds the RenderState lazily, filling layers from
 * their textures and choosing the blend, and caches the result under stateValid. combine merges a
 * surface brush with an entity brush into a fresh brush whose cache starts stale.
 */
#include "engine3d/brush.hpp"

#include "platform/graphics/canvas.hpp"

namespace trelm::e3d {

BrushData& Brush::edit() {
    // Cloning only while the data is shared keeps the other holders' view unchanged; a sole owner
    // is edited in place.
    if (data_.use_count() > 1) data_ = std::make_shared<BrushData>(*data_);
    return *data_;
}

void Brush::setColor(float red, float green, float blue) {
    BrushData& d = edit();
    d.state.red = red;
    d.state.green = green;
    d.state.blue = blue;
}

void Brush::setAlpha(float alpha) {
    BrushData& d = edit();
    // Only crossing the alpha < 1 boundary drops the cache, since that crossing can change the
    // automatic blend. For example, 0.5 to 0.7 keeps it, while 1 to 0.5 drops it.
    if ((d.state.alpha < 1) != (alpha < 1)) d.stateValid = false;
    d.state.alpha = alpha;
}

void Brush::setShininess(float shininess) { edit().state.shininess = shininess; }

void Brush::setBlend(int blend) {
    BrushData& d = edit();
    d.blend = blend;
    d.stateValid = false;
}

void Brush::setFx(int fx) {
    BrushData& d = edit();
    d.state.fx = fx;
    d.stateValid = false;
}

void Brush::setTexture(std::shared_ptr<TextureData> texture, int frame, int index) {
    // Indices outside 0..7 are ignored before any copy is made.
    if (index < 0 || index >= 8) return;
    BrushData& d = edit();
    const auto i = static_cast<std::size_t>(index);
    // A frame the texture lacks leaves the layer without a canvas (nothing
    // drawn) but still holding the texture.
    Canvas* canvas = texture ? texture->frame(frame) : nullptr;
    d.textures[i] = std::move(texture);
    d.frames[i] = frame;
    d.state.layers[i] = RenderLayer{};
    d.state.layers[i].canvas = canvas;
    d.layerCount = 0;
    // layerCount becomes one past the highest layer that has a canvas, so empty layers below it
    // still count. Canvases on layers 0 and 3 give 4.
    for (int l = 7; l >= 0; --l)
        if (d.state.layers[static_cast<std::size_t>(l)].canvas) {
            d.layerCount = l + 1;
            break;
        }
    d.stateValid = false;
}

const RenderState& Brush::renderState() const {
    // Deriving is a cache of what the brush already says: every sharer would
    // derive the same, so it is done in place.
    BrushData& d = *data_;
    if (d.stateValid) {
        // Texture settings (blend, coordinates, matrix) may change after the
        // texture went onto a layer, so layers are refreshed on every request.
        for (int l = 0; l < d.layerCount; ++l) {
            const auto i = static_cast<std::size_t>(l);
            RenderLayer& layer = d.state.layers[i];
            if (TextureData* t = d.textures[i].get(); t && layer.canvas) {
                layer.blend = t->blend;
                layer.coords = t->coords;
                layer.matrix = t->matrix();
            }
        }
        return d.state;
    }
    RenderState& s = d.state;
    int used = 0;
    bool anyAlpha = false;
    for (int l = 0; l < 8; ++l) {
        const auto i = static_cast<std::size_t>(l);
        RenderLayer& layer = s.layers[i];
        TextureData* t = d.textures[i].get();
        if (!t || !layer.canvas) {
            layer = RenderLayer{};
            continue;
        }
        ++used;
        anyAlpha = anyAlpha || t->alphaBlended;
        layer.blend = t->blend;
        layer.coords = t->coords;
        layer.matrix = t->matrix();
    }
    // Alpha testing follows the masked flag of frame 0 of the layer-0 texture, whatever frame that
    // layer actually shows.
    const Canvas* first = d.textures[0] ? d.textures[0]->frame(0) : nullptr;
    if (first && (first->flags() & kCanvasMasked)) s.fx |= kFxAlphaTest;
    else s.fx &= ~kFxAlphaTest;
    // A brush blend other than 0 or 1 is used as it is. Alpha blend is chosen when the brush asks
    // for 1 and some used texture is alpha-blended, or when it is automatic with exactly one used
    // layer that is alpha-blended. Otherwise alpha blend is chosen only when fx bit 32 is set or
    // alpha is below 1, so a requested 1 without alpha textures can still come out 0.
    if (d.blend != 0 && d.blend != 1) s.blend = d.blend;
    else if (d.blend == 1 && anyAlpha) s.blend = 1;
    else if (d.blend == 0 && used == 1 && anyAlpha) s.blend = 1;
    else s.blend = ((s.fx & 32) || s.alpha < 1) ? 1 : 0;
    d.stateValid = true;
    return s;
}

Brush Brush::combine(const Brush& surface, const Brush& entity) {
    Brush out;
    BrushData& o = *out.data_;
    const BrushData& s = *surface.data_;
    const BrushData& e = *entity.data_;
    // The result starts as a copy of the surface data. Colour and alpha multiply, shininess adds,
    // fx bits are OR-ed, and the entity's blend replaces the surface's unless it is 0.
    o = s;
    o.state.red = s.state.red * e.state.red;
    o.state.green = s.state.green * e.state.green;
    o.state.blue = s.state.blue * e.state.blue;
    o.state.alpha = s.state.alpha * e.state.alpha;
    o.state.shininess = s.state.shininess + e.state.shininess;
    o.blend = e.blend != 0 ? e.blend : s.blend;
    o.state.fx = s.state.fx | e.state.fx;
    o.layerCount = std::max(s.layerCount, e.layerCount);
    // Each layer where the entity brush has a canvas takes the entity's layer, texture and frame;
    // the other layers keep the surface's.
    for (std::size_t i = 0; i < 8; ++i)
        if (e.state.layers[i].canvas) {
            o.state.layers[i] = e.state.layers[i];
            o.textures[i] = e.textures[i];
            o.frames[i] = e.frames[i];
        }
    // The copied cache no longer matches the merged layers and fx, so the first renderState call
    // recomputes it.
    o.stateValid = false;
    return out;
}

}  // namespace trelm::e3d
