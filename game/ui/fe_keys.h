// The key configuration screen over CKM.BMP: save, defaults, back and the 18 key buttons, each
// showing its function and the name of its key; a selected button blinks "XXX" while the front-end
// frame captures its new key (ui/key_capture.h).
#pragma once
#include <cstdint>

#include "ui/key_capture.h"

constexpr int FE_KEY_ITEMS = 21;  // save, defaults, back, then the key buttons in KeyButton order
extern int32_t g_KeyConfigItems[FE_KEY_ITEMS];
extern int32_t g_KeyConfigRedraw;
extern int32_t g_KeyBlinkCount;
extern int32_t g_KeyBlinkPhase;

// 1 when every entry of the working copy but the escape button's holds a key.
int FE_KeyConfigComplete();
