// Sprites, planes, mirrors, the listener and positional sound.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "engine3d/engine3d_library.hpp"
#include "engine3d/plane_model.hpp"
#include "engine3d/sprite.hpp"
#include "engine3d/world.hpp"
#include "language/runtime_string.hpp"
#include "platform/audio/audio_library.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/graphics/canvas.hpp"

namespace trelm::e3d {

namespace {

// A model that is not a sprite raises a runtime error.
Sprite& spriteFor(std::int32_t handle) {
    Sprite* s = modelFor(handle).asSprite();
    if (!s) raiseRuntimeError("Entity is not a sprite");
    return *s;
}

}  // namespace

extern "C" {

std::int32_t cmd_CreateSprite(std::int32_t parent) {
    World& w = world();
    Entity* p = parentFor(parent);
    return w.insert(std::make_unique<Sprite>(), p).handle();
}

// When the texture fails to load, no entity is made and 0 is returned.
std::int32_t cmd_LoadSprite(RuntimeString* file, std::int32_t texture_flags, std::int32_t parent) {
    const std::string name = takeString(file);
    World& w = world();
    Entity* p = parentFor(parent);
    std::shared_ptr<TextureData> texture = loadTexture(name, texture_flags);
    if (!texture) return 0;
    Sprite& s = w.insert(std::make_unique<Sprite>(), p);
    s.setTexture(std::move(texture), 0, 0);
    // Masked textures get blend 0 and alpha textures blend 1; otherwise blend 3. If both flags are
    // set, masked wins.
    s.setBlend((texture_flags & kCanvasMasked) ? 0 : (texture_flags & kCanvasAlpha) ? 1 : 3);
    return s.handle();
}

// The angle is given in degrees and stored in radians.
void cmd_RotateSprite(std::int32_t sprite, float angle) { spriteFor(sprite).rotation = angle * kDegToRad; }

void cmd_ScaleSprite(std::int32_t sprite, float x_scale, float y_scale) {
    Sprite& s = spriteFor(sprite);
    s.scaleX = x_scale;
    s.scaleY = y_scale;
}

void cmd_HandleSprite(std::int32_t sprite, float x_handle, float y_handle) {
    Sprite& s = spriteFor(sprite);
    s.handleX = x_handle;
    s.handleY = y_handle;
}

void cmd_SpriteViewMode(std::int32_t sprite, std::int32_t view_mode) { spriteFor(sprite).viewMode = view_mode; }

std::int32_t cmd_CreatePlane(std::int32_t segments, std::int32_t parent) {
    World& w = world();
    Entity* p = parentFor(parent);
    // Segment counts outside 1 to 20 are rejected after the parent has been resolved.
    if (segments < 1 || segments > 20) raiseRuntimeError("Illegal number of segments");
    return w.insert(std::make_unique<PlaneModel>(segments), p).handle();
}

std::int32_t cmd_CreateMirror(std::int32_t parent) {
    World& w = world();
    Entity* p = parentFor(parent);
    return w.insert(std::make_unique<Mirror>(), p).handle();
}

std::int32_t cmd_CreateListener(std::int32_t parent, float rolloff_factor, float doppler_scale, float distance_scale) {
    World& w = world();
    Entity* p = parentFor(parent);
    // A world holds a single listener, so a second creation raises an error.
    if (w.listener) raiseRuntimeError("Listener already created");
    Listener& l = w.insert(std::make_unique<Listener>(), p);
    l.active = true;
    w.listener = &l;
    // Without an audio system, the listener is still created and made current, but no 3D factors
    // are set.
    if (AudioSystem* audio = audioSystem()) {
        audio->set3DFactors(rolloff_factor, doppler_scale, distance_scale);
        l.hear();
    }
    return l.handle();
}

std::int32_t cmd_EmitSound(std::int32_t sound, std::int32_t entity) {
    Object& o = objectFor(entity);
    // A listener is required even when there is no audio system.
    if (!world().listener) raiseRuntimeError("No Listener created");
    AudioSystem* audio = audioSystem();
    // The result is 0 when there is no audio system or play3D returns no channel.
    if (!audio) return 0;
    const Vec3 p = o.worldPosition();
    const std::int32_t channel =
        audio->play3D(sound, {p.x, p.y, p.z}, {o.velocity.x, o.velocity.y, o.velocity.z});
    if (!channel) return 0;
    // A channel is recorded once: it fills the first zero slot, or is appended when there is none.
    bool listed = false;
    for (std::int32_t c : o.soundChannels) listed = listed || c == channel;
    if (!listed) {
        auto slot = std::find(o.soundChannels.begin(), o.soundChannels.end(), 0);
        if (slot != o.soundChannels.end()) *slot = channel;
        else o.soundChannels.push_back(channel);
    }
    return channel;
}

}  // extern "C"

void linkSpriteCommands(Registrar& r) {
    TRELM_COMMAND(r, "%CreateSprite%parent=0", cmd_CreateSprite);
    TRELM_COMMAND(r, "%LoadSprite$file%texture_flags=1%parent=0", cmd_LoadSprite);
    TRELM_COMMAND(r, "RotateSprite%sprite#angle", cmd_RotateSprite);
    TRELM_COMMAND(r, "ScaleSprite%sprite#x_scale#y_scale", cmd_ScaleSprite);
    TRELM_COMMAND(r, "HandleSprite%sprite#x_handle#y_handle", cmd_HandleSprite);
    TRELM_COMMAND(r, "SpriteViewMode%sprite%view_mode", cmd_SpriteViewMode);
    TRELM_COMMAND(r, "%CreatePlane%segments=1%parent=0", cmd_CreatePlane);
    TRELM_COMMAND(r, "%CreateMirror%parent=0", cmd_CreateMirror);
    TRELM_COMMAND(r, "%CreateListener%parent#rolloff_factor=1#doppler_scale=1#distance_scale=1", cmd_CreateListener);
    TRELM_COMMAND(r, "%EmitSound%sound%entity", cmd_EmitSound);
}

}  // namespace trelm::e3d
