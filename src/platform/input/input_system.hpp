// The keyboard, the mouse and the joysticks, fed by the window's events (the
// AppRuntime's InputSink) and, for joysticks, by polling SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/app_runtime.hpp"
#include "platform/keyboard_layout.hpp"
#include "platform/input/input_device.hpp"

namespace trelm {

class InputSystem final : public InputSink {
public:
    explicit InputSystem(AppRuntime* app);
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    InputDevice& keyboard() { return keyboard_; }
    // The character a queued key gives, with the modifiers the keyboard holds
    // down now.
    int typedCharacter(int key);
    InputDevice& mouse() { return mouse_; }
    // Null for a port without a joystick.
    InputDevice* joystick(int port);
    int joystickType(int port);
    int joystickCount() {
        openJoysticks();
        return static_cast<int>(joysticks_.size());
    }

    // Sets the mouse's position and moves the system pointer (only the
    // device's position in full screen with relative input).
    void moveMouse(int x, int y);

    // InputSink.
    void keyDown(int key) override { keyboard_.press(key); }
    void keyUp(int key) override { keyboard_.release(key); }
    void mouseMoved(int x, int y) override;
    void mouseMovedBy(int dx, int dy) override;
    void mouseButton(int button, bool down) override { mouse_.setState(button, down); }
    void mouseWheel(int delta) override { mouse_.setAxis(2, mouse_.axisNoPoll(2) + static_cast<float>(delta)); }
    void resetDevices() override;

private:
    struct Joystick;
    void pump();
    void openJoysticks();
    void pollJoystick(Joystick& j);

    AppRuntime* app_;
    InputDevice keyboard_, mouse_;
    KeyboardLayout layout_;
    std::vector<std::unique_ptr<Joystick>> joysticks_;
    bool joystickSubsystem_ = false;
    bool joysticksOpened_ = false;
};

}  // namespace trelm
