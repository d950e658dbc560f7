// Picture drawing shared by the in-level windows (see hud_blit.h).
#include "ui/hud_blit.h"

#include "engine/rnd_bitmap.h"

// Draws nothing when the holder or its bitmap is missing or either size is zero or negative. The
// integer position becomes the float design point the display calls take, and keyed picks the
// colour-keyed blit.
void HUD_Blit(ImageHolder* holder, int x, int y, int width, int height, bool keyed) {
    if (!holder || !holder->bitmap || width <= 0 || height <= 0)
        return;
    DesignPoint at{static_cast<float>(x), static_cast<float>(y)};
    if (keyed)
        DSP_BlitBitmapKeyed(holder->bitmap, &at, width, height);
    else
        DSP_BlitBitmap(holder->bitmap, &at, width, height);
}

// Only the clip size is checked here, so a zero or negative picture width or height still reaches
// the display call.
void HUD_BlitPart(ImageHolder* holder, int placeX, int placeY, int width, int height, int clipX, int clipY,
                  int clipWidth, int clipHeight, bool keyed) {
    if (!holder || !holder->bitmap || clipWidth <= 0 || clipHeight <= 0)
        return;
    const DesignPoint at{static_cast<float>(placeX), static_cast<float>(placeY)};
    const DesignRect clip{clipX, clipY, clipWidth, clipHeight};
    if (keyed)
        DSP_BlitBitmapPartKeyed(holder->bitmap, &at, width, height, &clip);
    else
        DSP_BlitBitmapPart(holder->bitmap, &at, width, height, &clip);
}
