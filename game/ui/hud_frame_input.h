// The in-level frame's keys and mouse (ui/hud_frame_input.cpp): the key-map tables of direct
// control and team mode, and the pointer's hits, orders, edge panning and right-press label.
#pragma once
#include <cstdint>

struct Bod;

// Each returns true when a key acted and the frame ends there (the caller applies).
bool HUD_DirectControlKeys();
bool HUD_TeamModeKeys();
// The mouse after the keys.
void HUD_FrameMouse();
// 1 when a press at (x, y) lies on a non-zero pixel of the window's picture (the panel, the object
// box, the selector), or in the radar's accepting rectangle; any other open window counts whole.
int HUD_PressOnWindow(int window, int x, int y);
// What a right press's pick names: the label text for a picked bod (a character or a world
// object) or, with no bod, a landscape object (1-based, 0 none) through its static; the result is
// the pointer kind (5 team member, 7 human, 6 zombie, 8 object), -1 when nothing is named.
// A character shows its display name, in a network game followed by " (owner)" when a player
// slot holds it; a zombie without a character id shows the zombie word.
int HUD_PickLabel(Bod* bod, int32_t landscapeObject, char* text, int size);
