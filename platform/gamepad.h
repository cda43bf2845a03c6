#pragma once

#include <string_view>

#include "game/constants.h"

// The controller buttons the game knows, the one table every platform reads: the game key
// each stands for, the button's name in SDL's game controller API (a button's, or for the
// triggers an axis's, as SDL_GameControllerGetStringForButton and ...ForAxis spell them),
// and its index in the browser's "standard" Gamepad mapping. A pad steers as the keyboard
// does: the right shoulder, the right trigger and the D-pad's up widen the orbit as A does;
// the left ones and the D-pad's down narrow it as S does; Back (Select, View) quits as Esc
// does. No face button quits: they are too easily pressed by accident.
struct PadButton {
    int code;  // the game key it stands for
    std::string_view sdlName;
    int standardIndex;
    bool trigger;  // an axis: pressed past kTriggerPressed of its travel
};
inline constexpr PadButton kPadButtons[] = {
    {kKeyA, "rightshoulder", 5, false}, {kKeyA, "righttrigger", 7, true},
    {kKeyA, "dpup", 12, false},         {kKeyS, "leftshoulder", 4, false},
    {kKeyS, "lefttrigger", 6, true},    {kKeyS, "dpdown", 13, false},
    {kKeyEsc, "back", 8, false},
};

// How far a trigger must travel (0 released, 1 fully pressed) to count as pressed.
inline constexpr double kTriggerPressed = 0.5;
