/*
 * Connects the script's texture commands to TextureData. Loading and creating go through
 * registerTexture, which stores a TextureHandle in the world's texture list and returns its
 * handle, or 0 when nothing was made. The setters change the TextureData the handle points to and
 * do nothing for a handle without data. Queries return 0 or an empty string for an empty handle, a
 * handle without frames, or a missing frame.
 */
#include <cstdint>
#include <string>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "core/text.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/texture.hpp"
#include "engine3d/world.hpp"
#include "language/runtime_string.hpp"
#include "platform/graphics/canvas.hpp"

namespace trelm::e3d {

namespace {

std::int32_t registerTexture(std::shared_ptr<TextureData> texture) {
    // A null texture gives handle 0 and adds no entry.
    if (!texture) return 0;
    return world().textures.add(std::make_unique<TextureHandle>(TextureHandle{std::move(texture)}));
}

// A texture handle may hold no texture (GetBrushTexture of an empty layer).
TextureData* optionalDataOf(std::int32_t handle) { return textureFor(handle).data.get(); }

}  // namespace

extern "C" {

std::int32_t cmd_LoadTexture(RuntimeString* file, std::int32_t flags) {
    const std::string name = takeString(file);
    world();
    return registerTexture(loadTexture(name, flags));
}

std::int32_t cmd_LoadAnimTexture(RuntimeString* file, std::int32_t flags, std::int32_t width, std::int32_t height,
                                 std::int32_t first, std::int32_t count) {
    const std::string name = takeString(file);
    world();
    // Without usable frame parameters the picture is the only frame.
    return registerTexture(loadTexture(name, flags, width, height, first, count));
}

std::int32_t cmd_CreateTexture(std::int32_t width, std::int32_t height, std::int32_t flags, std::int32_t frames) {
    world();
    // A frame count of zero or less is refused before anything is created. Width and height are
    // left to createTexture.
    if (frames <= 0) raiseRuntimeError("Illegal number of texture frames");
    return registerTexture(createTexture(width, height, flags, frames));
}

void cmd_FreeTexture(std::int32_t texture) {
    // Handle 0 is ignored. Any other handle goes through textureFor first, so a handle it refuses
    // never reaches remove.
    if (texture == 0) return;
    textureFor(texture);
    // Drops this handle's reference. The FrameSet destructor frees the canvases once the last
    // holder of the frame set lets go.
    world().textures.remove(texture);
}

void cmd_TextureBlend(std::int32_t texture, std::int32_t blend) {
    if (TextureData* t = optionalDataOf(texture)) t->blend = blend;
}

void cmd_TextureCoords(std::int32_t texture, std::int32_t coords) {
    if (TextureData* t = optionalDataOf(texture)) t->coords = coords;
}

void cmd_ScaleTexture(std::int32_t texture, float u_scale, float v_scale) {
    if (TextureData* t = optionalDataOf(texture)) {
        // Stored as reciprocals, so a scale of 2 stores 0.5.
        t->uScale = 1 / u_scale;
        t->vScale = 1 / v_scale;
        t->invalidateMatrix();
    }
}

void cmd_RotateTexture(std::int32_t texture, float angle) {
    if (TextureData* t = optionalDataOf(texture)) {
        // Degrees become radians, negated: 90 becomes about -1.5708.
        t->angle = -angle * kDegToRad;
        t->invalidateMatrix();
    }
}

void cmd_PositionTexture(std::int32_t texture, float u_offset, float v_offset) {
    if (TextureData* t = optionalDataOf(texture)) {
        // The offsets are stored negated, so an offset of 0.25 stores -0.25.
        t->uPosition = -u_offset;
        t->vPosition = -v_offset;
        t->invalidateMatrix();
    }
}

std::int32_t cmd_TextureWidth(std::int32_t texture) {
    TextureData* t = optionalDataOf(texture);
    // Only the first frame is measured, and a texture without frames reports 0.
    Canvas* c = t ? t->frame(0) : nullptr;
    return c ? c->width() : 0;
}

std::int32_t cmd_TextureHeight(std::int32_t texture) {
    TextureData* t = optionalDataOf(texture);
    Canvas* c = t ? t->frame(0) : nullptr;
    return c ? c->height() : 0;
}

RuntimeString* cmd_TextureName(std::int32_t texture) {
    TextureData* t = optionalDataOf(texture);
    // A texture without frames gives an empty string.
    return newString(t && t->frames ? t->frames->file() : std::string());
}

void cmd_SetCubeFace(std::int32_t texture, std::int32_t face) {
    TextureData* t = optionalDataOf(texture);
    Canvas* c = t ? t->frame(0) : nullptr;
    // Non-cube canvases and faces outside 0..5 are ignored without an error.
    if (c && (c->flags() & kCanvasCubeMap) && face >= 0 && face < 6) c->selectCubeFace(face);
}

void cmd_SetCubeMode(std::int32_t texture, std::int32_t mode) {
    TextureData* t = optionalDataOf(texture);
    if (Canvas* c = t ? t->frame(0) : nullptr) c->setCubeMode(mode);
}

std::int32_t cmd_TextureBuffer(std::int32_t texture, std::int32_t frame) {
    TextureData* t = optionalDataOf(texture);
    // frameHandle returns 0 for a frame index out of range.
    return t && t->frames ? t->frames->frameHandle(frame) : 0;
}

void cmd_ClearTextureFilters() { world().filters.clear(); }

void cmd_TextureFilter(RuntimeString* match_text, std::int32_t texture_flags) {
    const std::string match = takeString(match_text);
    // The match text is lower-cased, like the names it is compared with.
    world().filters.push_back({asciiLower(match), texture_flags});
}

std::int32_t cmd_ActiveTextures() {
    world();
    // Counts frame sets, not handles.
    return FrameSet::live();
}

}  // extern "C"

void linkTextureCommands(Registrar& r) {
    TRELM_COMMAND(r, "%LoadTexture$file%flags=1", cmd_LoadTexture);
    TRELM_COMMAND(r, "%LoadAnimTexture$file%flags%width%height%first%count", cmd_LoadAnimTexture);
    TRELM_COMMAND(r, "%CreateTexture%width%height%flags=0%frames=1", cmd_CreateTexture);
    TRELM_COMMAND(r, "FreeTexture%texture", cmd_FreeTexture);
    TRELM_COMMAND(r, "TextureBlend%texture%blend", cmd_TextureBlend);
    TRELM_COMMAND(r, "TextureCoords%texture%coords", cmd_TextureCoords);
    TRELM_COMMAND(r, "ScaleTexture%texture#u_scale#v_scale", cmd_ScaleTexture);
    TRELM_COMMAND(r, "RotateTexture%texture#angle", cmd_RotateTexture);
    TRELM_COMMAND(r, "PositionTexture%texture#u_offset#v_offset", cmd_PositionTexture);
    TRELM_COMMAND(r, "%TextureWidth%texture", cmd_TextureWidth);
    TRELM_COMMAND(r, "%TextureHeight%texture", cmd_TextureHeight);
    TRELM_COMMAND(r, "$TextureName%texture", cmd_TextureName);
    TRELM_COMMAND(r, "SetCubeFace%texture%face", cmd_SetCubeFace);
    TRELM_COMMAND(r, "SetCubeMode%texture%mode", cmd_SetCubeMode);
    TRELM_COMMAND(r, "%TextureBuffer%texture%frame=0", cmd_TextureBuffer);
    TRELM_COMMAND(r, "ClearTextureFilters", cmd_ClearTextureFilters);
    TRELM_COMMAND(r, "TextureFilter$match_text%texture_flags=0", cmd_TextureFilter);
    TRELM_COMMAND(r, "%ActiveTextures", cmd_ActiveTextures);
}

}  // namespace trelm::e3d
