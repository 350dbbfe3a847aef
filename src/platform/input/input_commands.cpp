// The keyboard, mouse and joystick commands.
#include <cmath>
#include <memory>

#include "core/run_state.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "platform/input/input_library.hpp"

namespace trelm {

namespace {

// Owns the input system. lastX, lastY and lastZ are the axis values at the previous speed query.
struct InputState {
    std::unique_ptr<InputSystem> system;
    int lastX = 0, lastY = 0, lastZ = 0;
};

// One process-wide state, built on first use.
InputState& state() {
    static InputState s;
    return s;
}

// Waits for the next queued code of a device (idle between looks); for the
// keyboard, for the next key that gives a character.
int waitFor(InputDevice& device, bool character) {
    AppRuntime* app = currentApp();
    for (;;) {
        if (app && !app->idle()) endRunQuietly();
        const int code = device.nextQueued();
        if (code) {
            if (!character) return code;
            if (const int c = inputSystem().typedCharacter(code)) return c;
        }
        if (app && !app->delay(20)) endRunQuietly();
    }
}

int mouseAxis(int index) {
    const float v = inputSystem().mouse().axis(index);
    // Axis 2 is divided by 120 and truncated toward zero: 360 gives 3, and 100 gives 0.
    return static_cast<int>(index == 2 ? v * (1.0f / 120.0f) : v);
}

float joyAxis(std::int32_t port, int index) {
    InputDevice* j = inputSystem().joystick(port);
    // A port with no joystick reads as 0.
    return j ? j->axis(index) : 0.0f;
}

std::int32_t joyDir(std::int32_t port, int index) {
    const float v = joyAxis(port, index);
    // Thresholds at a third of full travel: 0.5 gives 1, and -0.2 gives 0.
    return v < -1.0f / 3.0f ? -1 : (v > 1.0f / 3.0f ? 1 : 0);
}

}  // namespace

// Null until create runs and again after destroy.
InputSystem* inputSystemIfOpen() { return state().system.get(); }

InputSystem& inputSystem() {
    InputSystem* s = inputSystemIfOpen();
    if (!s) raiseRuntimeError("Input not initialised");
    return *s;
}

extern "C" {

std::int32_t cmd_KeyDown(std::int32_t key) { return inputSystem().keyboard().isDown(key) ? 1 : 0; }
std::int32_t cmd_KeyHit(std::int32_t key) { return inputSystem().keyboard().hits(key); }

std::int32_t cmd_GetKey() {
    // Never waits. It returns 0 both for an empty queue and for a code that gives no character,
    // and that code is consumed either way.
    const int code = inputSystem().keyboard().nextQueued();
    return code ? inputSystem().typedCharacter(code) : 0;
}

std::int32_t cmd_WaitKey() { return waitFor(inputSystem().keyboard(), true); }
void cmd_FlushKeys() { inputSystem().keyboard().flush(); }
std::int32_t cmd_MouseDown(std::int32_t button) { return inputSystem().mouse().isDown(button) ? 1 : 0; }
std::int32_t cmd_MouseHit(std::int32_t button) { return inputSystem().mouse().hits(button); }
std::int32_t cmd_GetMouse() { return inputSystem().mouse().nextQueued(); }
std::int32_t cmd_WaitMouse() { return waitFor(inputSystem().mouse(), false); }
std::int32_t cmd_MouseX() { return mouseAxis(0); }
std::int32_t cmd_MouseY() { return mouseAxis(1); }
std::int32_t cmd_MouseZ() { return mouseAxis(2); }

std::int32_t cmd_MouseXSpeed() {
    // The change since the previous call. The first call measures from 0, or from the last
    // MoveMouse position.
    const int now = mouseAxis(0), speed = now - state().lastX;
    state().lastX = now;
    return speed;
}

std::int32_t cmd_MouseYSpeed() {
    const int now = mouseAxis(1), speed = now - state().lastY;
    state().lastY = now;
    return speed;
}

std::int32_t cmd_MouseZSpeed() {
    const int now = mouseAxis(2), speed = now - state().lastZ;
    state().lastZ = now;
    return speed;
}

void cmd_FlushMouse() { inputSystem().mouse().flush(); }

void cmd_MoveMouse(std::int32_t x, std::int32_t y) {
    // Storing the target position keeps the jump out of the next speed readings.
    state().lastX = x;
    state().lastY = y;
    inputSystem().moveMouse(x, y);
}

std::int32_t cmd_JoyType(std::int32_t port) { return inputSystem().joystickType(port); }

std::int32_t cmd_JoyDown(std::int32_t button, std::int32_t port) {
    InputDevice* j = inputSystem().joystick(port);
    return j && j->isDown(button) ? 1 : 0;
}

std::int32_t cmd_JoyHit(std::int32_t button, std::int32_t port) {
    InputDevice* j = inputSystem().joystick(port);
    return j ? j->hits(button) : 0;
}

std::int32_t cmd_GetJoy(std::int32_t port) {
    InputDevice* j = inputSystem().joystick(port);
    return j ? j->nextQueued() : 0;
}

std::int32_t cmd_WaitJoy(std::int32_t port) {
    InputDevice* j = inputSystem().joystick(port);
    // An absent joystick returns 0 at once instead of waiting.
    return j ? waitFor(*j, false) : 0;
}

float cmd_JoyX(std::int32_t port) { return joyAxis(port, 0); }
float cmd_JoyY(std::int32_t port) { return joyAxis(port, 1); }
float cmd_JoyZ(std::int32_t port) { return joyAxis(port, 2); }
float cmd_JoyU(std::int32_t port) { return joyAxis(port, 3); }
float cmd_JoyV(std::int32_t port) { return joyAxis(port, 4); }
// Pitch, yaw and roll scale the axis by 180.
float cmd_JoyPitch(std::int32_t port) { return joyAxis(port, 5) * 180.0f; }
float cmd_JoyYaw(std::int32_t port) { return joyAxis(port, 6) * 180.0f; }
float cmd_JoyRoll(std::int32_t port) { return joyAxis(port, 7) * 180.0f; }

std::int32_t cmd_JoyHat(std::int32_t port) {
    InputDevice* j = inputSystem().joystick(port);
    // The hat value is read from axis 8 and truncated to an integer.
    return j ? static_cast<std::int32_t>(j->axis(8)) : 0;
}

std::int32_t cmd_JoyXDir(std::int32_t port) { return joyDir(port, 0); }
std::int32_t cmd_JoyYDir(std::int32_t port) { return joyDir(port, 1); }
std::int32_t cmd_JoyZDir(std::int32_t port) { return joyDir(port, 2); }
std::int32_t cmd_JoyUDir(std::int32_t port) { return joyDir(port, 3); }
std::int32_t cmd_JoyVDir(std::int32_t port) { return joyDir(port, 4); }

void cmd_FlushJoy() {
    InputSystem& s = inputSystem();
    // Flushes ports 0 through joystickCount() - 1.
    for (int p = 0; p < s.joystickCount(); ++p) s.joystick(p)->flush();
}

void cmd_EnableDirectInput(std::int32_t enable) {
    // Does nothing when no app is running.
    if (AppRuntime* app = currentApp()) app->setDirectInput(enable != 0);
}

std::int32_t cmd_DirectInputEnabled() {
    AppRuntime* app = currentApp();
    return app && app->directInput() ? 1 : 0;
}

}  // extern "C"

namespace {

void link(Registrar& r) {
    TRELM_COMMAND(r, "%KeyDown%key", cmd_KeyDown);
    TRELM_COMMAND(r, "%KeyHit%key", cmd_KeyHit);
    TRELM_COMMAND(r, "%GetKey", cmd_GetKey);
    TRELM_COMMAND(r, "%WaitKey", cmd_WaitKey);
    TRELM_COMMAND(r, "FlushKeys", cmd_FlushKeys);
    TRELM_COMMAND(r, "%MouseDown%button", cmd_MouseDown);
    TRELM_COMMAND(r, "%MouseHit%button", cmd_MouseHit);
    TRELM_COMMAND(r, "%GetMouse", cmd_GetMouse);
    TRELM_COMMAND(r, "%WaitMouse", cmd_WaitMouse);
    // MouseWait and JoyWait are second names bound to the same functions as WaitMouse and WaitJoy.
    TRELM_COMMAND(r, "%MouseWait", cmd_WaitMouse);
    TRELM_COMMAND(r, "%MouseX", cmd_MouseX);
    TRELM_COMMAND(r, "%MouseY", cmd_MouseY);
    TRELM_COMMAND(r, "%MouseZ", cmd_MouseZ);
    TRELM_COMMAND(r, "%MouseXSpeed", cmd_MouseXSpeed);
    TRELM_COMMAND(r, "%MouseYSpeed", cmd_MouseYSpeed);
    TRELM_COMMAND(r, "%MouseZSpeed", cmd_MouseZSpeed);
    TRELM_COMMAND(r, "FlushMouse", cmd_FlushMouse);
    TRELM_COMMAND(r, "MoveMouse%x%y", cmd_MoveMouse);
    TRELM_COMMAND(r, "%JoyType%port=0", cmd_JoyType);
    TRELM_COMMAND(r, "%JoyDown%button%port=0", cmd_JoyDown);
    TRELM_COMMAND(r, "%JoyHit%button%port=0", cmd_JoyHit);
    TRELM_COMMAND(r, "%GetJoy%port=0", cmd_GetJoy);
    TRELM_COMMAND(r, "%WaitJoy%port=0", cmd_WaitJoy);
    TRELM_COMMAND(r, "%JoyWait%port=0", cmd_WaitJoy);
    TRELM_COMMAND(r, "#JoyX%port=0", cmd_JoyX);
    TRELM_COMMAND(r, "#JoyY%port=0", cmd_JoyY);
    TRELM_COMMAND(r, "#JoyZ%port=0", cmd_JoyZ);
    TRELM_COMMAND(r, "#JoyU%port=0", cmd_JoyU);
    TRELM_COMMAND(r, "#JoyV%port=0", cmd_JoyV);
    TRELM_COMMAND(r, "#JoyPitch%port=0", cmd_JoyPitch);
    TRELM_COMMAND(r, "#JoyYaw%port=0", cmd_JoyYaw);
    TRELM_COMMAND(r, "#JoyRoll%port=0", cmd_JoyRoll);
    TRELM_COMMAND(r, "%JoyHat%port=0", cmd_JoyHat);
    TRELM_COMMAND(r, "%JoyXDir%port=0", cmd_JoyXDir);
    TRELM_COMMAND(r, "%JoyYDir%port=0", cmd_JoyYDir);
    TRELM_COMMAND(r, "%JoyZDir%port=0", cmd_JoyZDir);
    TRELM_COMMAND(r, "%JoyUDir%port=0", cmd_JoyUDir);
    TRELM_COMMAND(r, "%JoyVDir%port=0", cmd_JoyVDir);
    TRELM_COMMAND(r, "FlushJoy", cmd_FlushJoy);
    TRELM_COMMAND(r, "EnableDirectInput%enable", cmd_EnableDirectInput);
    TRELM_COMMAND(r, "%DirectInputEnabled", cmd_DirectInputEnabled);
}

bool create() {
    // Starting from a fresh state also zeroes the last axis values before a system is made for the
    // current app and its devices are reset. It always reports success.
    state() = InputState{};
    state().system = std::make_unique<InputSystem>(currentApp());
    state().system->resetDevices();
    return true;
}

// Replacing the state destroys the system; inputSystem() then raises "Input not initialised".
void destroy() { state() = InputState{}; }

}  // namespace

// Binds the library's name to its link, create and destroy functions.
const CommandLibrary inputLibrary = {"input", link, create, destroy};

}  // namespace trelm
