#pragma once

// A game controller for the tests, plugged in through SDL's virtual joysticks: its buttons go
// the whole way a real pad's do (SDL's joystick layer, its controller mapping, the controller
// events). SDL's joystick subsystem must be running; a test's own, never the game's.

#include <SDL.h>

#include <string>
#include <string_view>

#include "platform/gamepad.h"

class VirtualPad {
  public:
    // Plugs the pad in, every button up and both triggers released; false in ok() when SDL
    // would not (error() says why).
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "orbit test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0 || !(joystick_ = SDL_JoystickOpen(index))) {
            error_ = SDL_GetError();
            return;
        }
        id_ = SDL_JoystickInstanceID(joystick_);
        // A virtual axis rests at 0, half way along a trigger's travel.
        for (SDL_GameControllerAxis axis :
             {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
            SDL_JoystickSetVirtualAxis(joystick_, axis, SDL_JOYSTICK_AXIS_MIN);
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool ok() const { return joystick_ != nullptr; }
    const std::string& error() const { return error_; }

    // Holds or lets go of a button of the game's table (a trigger all the way, or to `travel`
    // of the way: 0 released, 1 fully pressed).
    void Set(std::string_view name, bool down) { Travel(name, down ? 1.0 : 0.0); }
    void Travel(std::string_view name, double travel) {
        const std::string n(name);
        const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(n.c_str());
        if (axis != SDL_CONTROLLER_AXIS_INVALID) {
            const double value = SDL_JOYSTICK_AXIS_MIN +
                                 travel * (double(SDL_JOYSTICK_AXIS_MAX) - SDL_JOYSTICK_AXIS_MIN);
            SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value));
        } else {
            SDL_JoystickSetVirtualButton(
                joystick_, SDL_GameControllerGetButtonFromString(n.c_str()), travel > 0 ? 1 : 0);
        }
    }

    // Unplugs the pad, whatever is held.
    void Unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
    std::string error_;
};
