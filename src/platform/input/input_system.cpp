/*
 * Owns the keyboard, mouse and joystick devices and, as the runtime's input sink, turns window
 * events into presses, releases and axis values. Keyboard and mouse reads poll through pump.
 * Joysticks are opened on the first joystick query, and each one polls SDL itself when read.
 * typedCharacter passes a queued key to the keyboard layout together with the modifiers held now.
 */
#include "platform/input/input_system.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "core/runtime_error.hpp"

namespace trelm {

// lastPoll 0 means never read, so the first read always polls. type is 1 or 2, as chosen in
// openJoysticks.
struct InputSystem::Joystick {
    InputDevice device;
    SDL_Joystick* handle = nullptr;
    int type = 2;
    Uint64 lastPoll = 0;
};

InputSystem::InputSystem(AppRuntime* app) : app_(app) {
    // The callbacks capture this; the devices are members, so the callbacks die with the object,
    // and copying is deleted.
    keyboard_.setPoll([this] { pump(); });
    mouse_.setPoll([this] { pump(); });
    // Registration is undone in the destructor, so the runtime never calls a destroyed sink.
    if (app_) app_->setInputSink(this);
}

// Joysticks in port order: type 1 for game controllers, 2 for the rest. The
// device scan costs tens of milliseconds, so it waits for the first joystick
// command instead of slowing every start.
void InputSystem::openJoysticks() {
    // The flag is set before SDL_InitSubSystem is tried. A failed init is therefore not retried,
    // and every port then reports no joystick.
    if (joysticksOpened_) return;
    joysticksOpened_ = true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return;
    joystickSubsystem_ = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        SDL_Joystick* handle = SDL_JoystickOpen(i);
        if (!handle) continue;
        auto j = std::make_unique<Joystick>();
        j->handle = handle;
        j->type = SDL_IsGameController(i) ? 1 : 2;
        // This pointer stays valid because each Joystick is on the heap, and growing the vector
        // moves only the unique_ptr.
        Joystick* raw = j.get();
        j->device.setPoll([this, raw] { pollJoystick(*raw); });
        joysticks_.push_back(std::move(j));
    }
}

InputSystem::~InputSystem() {
    if (app_) app_->setInputSink(nullptr);
    for (auto& j : joysticks_) SDL_JoystickClose(j->handle);
    joysticks_.clear();
    if (joystickSubsystem_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

void InputSystem::pump() {
    if (app_ && !app_->idle()) endRunQuietly();
}

InputDevice* InputSystem::joystick(int port) {
    openJoysticks();
    if (port < 0 || port >= static_cast<int>(joysticks_.size())) return nullptr;
    return &joysticks_[static_cast<std::size_t>(port)]->device;
}

int InputSystem::joystickType(int port) {
    openJoysticks();
    if (port < 0 || port >= static_cast<int>(joysticks_.size())) return 0;
    return joysticks_[static_cast<std::size_t>(port)]->type;
}

void InputSystem::pollJoystick(Joystick& j) {
    // At most every 3 ms: devices are slow to read and programs read often.
    const Uint64 now = SDL_GetTicks64();
    if (j.lastPoll != 0 && now - j.lastPoll < 3) return;
    j.lastPoll = now;
    SDL_JoystickUpdate();
    // SDL's axes in the order X, Y, Z, Rx, Ry, Rz, slider, slider; the device
    // keeps X, Y, Z, the two sliders, then Rx, Ry, Rz.
    static constexpr int kAxisSlot[8] = {0, 1, 2, 5, 6, 7, 3, 4};
    // Axes beyond the eighth are ignored.
    const int axes = std::min(SDL_JoystickNumAxes(j.handle), 8);
    for (int i = 0; i < axes; ++i) {
        const float value = static_cast<float>(SDL_JoystickGetAxis(j.handle, i));
        // Maps SDL's -32768..32767 onto -1..1. -32768 gives 0/65535*2-1 = -1, 32767 gives
        // 65535/65535*2-1 = 1, and 0 gives about 0.00003.
        j.device.setAxis(kAxisSlot[i], (value + 32768.0f) / 65535.0f * 2.0f - 1.0f);
    }
    // Stays -1 for a centred hat, a diagonal not listed, or a stick without hats.
    float hat = -1.0f;
    if (SDL_JoystickNumHats(j.handle) > 0) {
        switch (SDL_JoystickGetHat(j.handle, 0)) {
            case SDL_HAT_UP: hat = 0; break;
            case SDL_HAT_RIGHTUP: hat = 45; break;
            case SDL_HAT_RIGHT: hat = 90; break;
            case SDL_HAT_RIGHTDOWN: hat = 135; break;
            case SDL_HAT_DOWN: hat = 180; break;
            case SDL_HAT_LEFTDOWN: hat = 225; break;
            case SDL_HAT_LEFT: hat = 270; break;
            case SDL_HAT_LEFTUP: hat = 315; break;
            default: break;
        }
    }
    j.device.setAxis(8, hat);
    const int buttons = std::min(SDL_JoystickNumButtons(j.handle), 31);
    // Buttons become codes 1..31 because code 0 is never down. setState acts only on a change, so
    // each new press is counted and queued once.
    for (int b = 0; b < buttons; ++b) j.device.setState(b + 1, SDL_JoystickGetButton(j.handle, b) != 0);
}

int InputSystem::typedCharacter(int key) {
    const auto down = [this](int a, int b) { return keyboard_.downNoPoll(a) || keyboard_.downNoPoll(b); };
    // The values fill KeyModifiers in field order. Either of 42 and 54 gives shift, either of 29
    // and 157 gives control, and 56 gives alt and 184 altGr.
    return layout_.character(key, {down(42, 54), down(29, 157), keyboard_.downNoPoll(56), keyboard_.downNoPoll(184)});
}

void InputSystem::mouseMoved(int x, int y) {
    mouse_.setAxis(0, static_cast<float>(x));
    mouse_.setAxis(1, static_cast<float>(y));
}

void InputSystem::mouseMovedBy(int dx, int dy) {
    // Relative motion adds to the last position. With a 640-wide graphics area, x is clamped to
    // 0..639.
    float x = mouse_.axisNoPoll(0) + static_cast<float>(dx);
    float y = mouse_.axisNoPoll(1) + static_cast<float>(dy);
    if (app_ && app_->graphicsWidth() > 0 && app_->graphicsHeight() > 0) {
        x = std::clamp(x, 0.0f, static_cast<float>(app_->graphicsWidth() - 1));
        y = std::clamp(y, 0.0f, static_cast<float>(app_->graphicsHeight() - 1));
    }
    mouse_.setAxis(0, x);
    mouse_.setAxis(1, y);
}

void InputSystem::moveMouse(int x, int y) {
    mouse_.setAxis(0, static_cast<float>(x));
    mouse_.setAxis(1, static_cast<float>(y));
    if (app_ && !(app_->graphicsKind() == GraphicsKind::FullScreen && app_->directInput())) app_->moveMouse(x, y);
}

// Joysticks that are not yet opened are left unopened.
void InputSystem::resetDevices() {
    keyboard_.reset();
    mouse_.reset();
    for (auto& j : joysticks_) j->device.reset();
}

}  // namespace trelm
