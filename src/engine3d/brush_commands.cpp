/*
 * Exposes brushes as script commands. Creating or loading a brush registers a BrushHandle in the
 * world's brush table and returns its handle number. The setters look a handle up through brushFor
 * and edit the shared brush through its copy-on-write methods, so other holders of the same data
 * are unaffected. Script colours arrive in 0..255 and are scaled to 0..1.
 */
#include <cstdint>
#include <string>

#include "core/symbol_registry.hpp"
#include "engine3d/brush.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/world.hpp"
#include "language/runtime_string.hpp"

namespace trelm::e3d {

// The handle holds its own Brush, which shares data with `brush` until either side is edited.
std::int32_t registerBrush(const Brush& brush) { return world().brushes.add(std::make_unique<BrushHandle>(BrushHandle{brush})); }

extern "C" {

std::int32_t cmd_CreateBrush(float red, float green, float blue) {
    Brush b;
    // Dividing by 255 maps the script's 255 to full intensity 1.0 and 128 to about 0.5.
    b.setColor(red / 255, green / 255, blue / 255);
    return registerBrush(b);
}

std::int32_t cmd_LoadBrush(RuntimeString* file, std::int32_t texture_flags, float u_scale, float v_scale) {
    const std::string name = takeString(file);
    world();
    std::shared_ptr<TextureData> texture = loadTexture(name, texture_flags);
    // A failed load returns handle 0 and registers nothing.
    if (!texture) return 0;
    if (u_scale != 1 || v_scale != 1) {
        // Scales are stored inverted, so a u_scale of 2 stores a uScale of 0.5. The matrix is
        // invalidated so that renderState picks up the new scale.
        texture->uScale = 1 / u_scale;
        texture->vScale = 1 / v_scale;
        texture->invalidateMatrix();
    }
    Brush b;
    b.setTexture(std::move(texture), 0, 0);
    return registerBrush(b);
}

void cmd_FreeBrush(std::int32_t brush) {
    // Handle 0 is a no-op. Any other handle is looked up through brushFor before it is removed.
    if (brush == 0) return;
    brushFor(brush);
    world().brushes.remove(brush);
}

void cmd_BrushColor(std::int32_t brush, float red, float green, float blue) {
    brushFor(brush).brush.setColor(red / 255, green / 255, blue / 255);
}

void cmd_BrushAlpha(std::int32_t brush, float alpha) { brushFor(brush).brush.setAlpha(alpha); }

void cmd_BrushShininess(std::int32_t brush, float shininess) { brushFor(brush).brush.setShininess(shininess); }

void cmd_BrushTexture(std::int32_t brush, std::int32_t texture, std::int32_t frame, std::int32_t index) {
    Brush& b = brushFor(brush).brush;
    // The brush shares the texture's data with the texture handle rather than copying it.
    b.setTexture(textureFor(texture).data, frame, index);
}

std::int32_t cmd_GetBrushTexture(std::int32_t brush, std::int32_t index) {
    Brush& b = brushFor(brush).brush;
    // An index outside 0..7, or an empty layer, still registers a new texture handle, holding a
    // null texture. Each call adds a fresh handle.
    std::shared_ptr<TextureData> t = index >= 0 && index < 8 ? b.texture(index) : nullptr;
    return world().textures.add(std::make_unique<TextureHandle>(TextureHandle{std::move(t)}));
}

void cmd_BrushBlend(std::int32_t brush, std::int32_t blend) { brushFor(brush).brush.setBlend(blend); }

void cmd_BrushFX(std::int32_t brush, std::int32_t fx) { brushFor(brush).brush.setFx(fx); }

}  // extern "C"

void linkBrushCommands(Registrar& r) {
    TRELM_COMMAND(r, "%CreateBrush#red=255#green=255#blue=255", cmd_CreateBrush);
    TRELM_COMMAND(r, "%LoadBrush$file%texture_flags=1#u_scale=1#v_scale=1", cmd_LoadBrush);
    TRELM_COMMAND(r, "FreeBrush%brush", cmd_FreeBrush);
    TRELM_COMMAND(r, "BrushColor%brush#red#green#blue", cmd_BrushColor);
    TRELM_COMMAND(r, "BrushAlpha%brush#alpha", cmd_BrushAlpha);
    TRELM_COMMAND(r, "BrushShininess%brush#shininess", cmd_BrushShininess);
    TRELM_COMMAND(r, "BrushTexture%brush%texture%frame=0%index=0", cmd_BrushTexture);
    TRELM_COMMAND(r, "%GetBrushTexture%brush%index=0", cmd_GetBrushTexture);
    TRELM_COMMAND(r, "BrushBlend%brush%blend", cmd_BrushBlend);
    TRELM_COMMAND(r, "BrushFX%brush%fx", cmd_BrushFX);
}

}  // namespace trelm::e3d
