// The in-level frame's keys and mouse (ui/hud_frame_input.cpp): the key-map tables of direct
// control and team mode, and the pointer's hits, orders, edge panning and right-press label.
#pragma once

// Each returns true when a key acted and the frame ends there (the caller applies).
bool HUD_DirectControlKeys();
bool HUD_TeamModeKeys();
// The mouse after the keys.
void HUD_FrameMouse();
// 1 when a press at (x, y) lies on a non-zero pixel of the window's picture (the panel, the object
// box, the selector), or in the radar's accepting rectangle; any other open window counts whole.
int HUD_PressOnWindow(int window, int x, int y);
