// Picture drawing shared by the in-level windows: a holder's picture drawn whole or in part of
// the 640 x 480 design space, with or without the colour key; an empty holder draws nothing.
#pragma once
#include "ui/img.h"

void HUD_Blit(ImageHolder* holder, int x, int y, int width, int height, bool keyed);
// The picture placed with its top left at (placeX, placeY), only inside the clip rectangle.
void HUD_BlitPart(ImageHolder* holder, int placeX, int placeY, int width, int height, int clipX, int clipY,
                  int clipWidth, int clipHeight, bool keyed);
