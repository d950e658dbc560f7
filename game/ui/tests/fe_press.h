// A left press on the front end as the player's mouse makes it, for the tests that drive the
// front-end frame: a frame with the pointer on the point and the button up, then one with it down;
// and the point of the main menu's single player button that they start from.
#pragma once
#include "shell/inp.h"
#include "ui/fe_main_menu.h"

// The main menu's single player button.
inline constexpr int kMenuSinglePlayer[2] = {100, 310};

// One frame of the front end with the pointer at p and the button reported.
inline void FrontEndFrameAt(const int (&p)[2], int button) {
    INP_SetMouseX(p[0]);
    INP_SetMouseY(p[1]);
    INP_SetMouseButton(button);
    FE_Frame();
}

// A left press: a frame without the button, then one with it.
inline void FrontEndPress(const int (&p)[2]) {
    FrontEndFrameAt(p, 0);
    FrontEndFrameAt(p, 1);
}
