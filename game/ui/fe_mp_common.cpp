// What the network game's screens share: the checks of values that come from the network, the
// background and pointer-rectangle blit of their pictures, the default connection, bounded name
// copies, the chat log and input line items, the kick of surplus players and message 0.
#include <cstdio>
#include <cstring>

#include "common/app_services.h"
#include "engine/rnd_bitmap.h"
#include "net/net.h"
#include "ui/chat.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_mp.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/img.h"

// 1 while the host's set-up screen has an open session with a local player; set back to 0 when the
// session is torn down or the screen closes.
int32_t g_HostSessionOpen = 0;
// The connection index of the last session torn down, or -1 before any.
int32_t g_LastConnection = -1;

namespace {
// The first byte of the two-byte message that FE_MpKickSurplus sends to each surplus slot.
constexpr uint8_t kMpcKickMessage = 0x0e;
constexpr uint8_t kMpcSettingsMessage = 0x00;
constexpr int kMpcSettingsBytes = 11;
constexpr int kMpcChatFont = 3;
constexpr int kMpcBlinkMs = 500;
}  // namespace

// Rejects anything outside 0 to FE_ROSTER_CHARACTERS - 1, so a value from the network can index
// the roster arrays.
bool FE_IsRosterCharacter(int character) {
    return character >= 0 && character < FE_ROSTER_CHARACTERS;
}

bool FE_IsPlayerSlot(int slot) {
    return slot >= 0 && slot < GUI_MAX_SLOTS;
}

// The same three levels that MpsStepLevel skips are refused here, so a level that came from the
// network or an earlier game matches what the steppers offer.
bool FE_IsChoosableLevel(int level) {
    return level >= 0 && level < FE_LEVEL_COUNT && level != 3 && level != 8 && level != 11;
}

// Only 5 and 6 pass, the same range that the type stepper clamps to.
bool FE_IsGameType(int type) {
    return type == 5 || type == 6;
}

// The redraw counter is the number of frames still owed a full repaint; screens set it to 3 on any
// change, so the whole background is drawn on three frames in a row.
void FE_MpDrawBackground(int background, int32_t* redraw) {
    ImageHolder& back = g_ImgMenuBackgrounds[background];
    if (*redraw > 0) {
        back.redraw = 1;
        IMG_DrawBitmap(&back, 0, 0, 0, 640, 480, IMG_OPAQUE);
        --*redraw;
    }
    // A negative counter is treated as zero so that later decrements start from a known value.
    if (*redraw < 0)
        *redraw = 0;
    if (back.bitmap) {
        // Erase the pointer picture drawn two frames ago.
        const DesignRect clip = {g_MouseState.x[2], g_MouseState.y[2], 32, 32};
        const DesignPoint origin = {0.0f, 0.0f};
        DSP_BlitBitmapPart(back.bitmap, &origin, 640, 480, &clip);
    }
}

// Outside DirectPlay mode the first connection, 0, is used.
int FE_MpDefaultConnection() {
    if (NET_GetMode() != NET_MODE_DIRECTPLAY)
        return 0;
    int chosen = 0;
    const int count = NET_EnumConnections();
    // sizeof on the string literal counts its terminator, so subtracting one compares only the
    // visible prefix.
    const size_t prefix = sizeof FE_PREFERRED_CONNECTION - 1;
    // The last matching name wins: with names at indices 0 to 3 and a match at 1 and 3, 3 is
    // chosen; with no match the answer stays 0.
    for (int i = 0; i < count; ++i) {
        const char* name = NET_GetConnectionName(i);
        if (name && std::strncmp(name, FE_PREFERRED_CONNECTION, prefix) == 0)
            chosen = i;
    }
    return chosen;
}

const char* FE_MpConnectionName(int index) {
    // The transport answers null for an index at or past the end of its list.
    return index < 0 ? nullptr : NET_GetConnectionName(index);
}

// The output holds at most FE_MP_NAME_CHARS - 1 characters plus the terminator, longer names are
// cut, and a null name becomes an empty string.
void FE_MpCopyName(char* out, const char* name) {
    std::snprintf(out, FE_MP_NAME_CHARS, "%s", name ? name : "");
}

// Only the first byte of each line is cleared; an empty line draws nothing.
void FE_MpClearChatLog() {
    for (char* line : g_ChatLog)
        line[0] = '\0';
}

// The item's screen position is its centre and its width and height are half-extents, so left and
// right bound the text clip and top is the item's upper edge.
void FE_MpDrawChatLog(int item, int) {
    const int left = GUI_ItemScreenX(item) - GUI_GetItemWidth(item);
    const int right = GUI_ItemScreenX(item) + GUI_GetItemWidth(item);
    const int top = GUI_ItemScreenY(item) - GUI_GetItemHeight(item);
    for (int i = 0; i < CHAT_LOG_LINES; ++i)
        CHAT_DrawText(g_ChatLog[i], left + 5, top + 13 + 16 * i, left, right, kMpcChatFont);
}

void FE_MpDrawChatInput(int item, int background, bool active) {
    if (!active)
        return;
    // CHAT_SendLine runs on every drawn frame while the line is active, before the line is
    // painted.
    CHAT_SendLine(item);
    const int hw = GUI_GetItemWidth(item), hh = GUI_GetItemHeight(item);
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    // Repaints the background under the whole item to erase the previous frame's text and cursor
    // before drawing again.
    if (ImageHolder& back = g_ImgMenuBackgrounds[background]; back.bitmap) {
        const DesignRect clip = {x - hw, y - hh, 2 * hw, 2 * hh};
        const DesignPoint origin = {0.0f, 0.0f};
        DSP_BlitBitmapPart(back.bitmap, &origin, 640, 480, &clip);
    }
    CHAT_DrawText(g_ChatInput, x - hw + 5, y, x - hw, x + hw, kMpcChatFont);
    // The frame's elapsed milliseconds accumulate; every 500 ms the cursor turns on or off, so it
    // blinks with a one-second period.
    g_ChatBlinkTimer += int32_t(g_FrontEndTick[1] - g_FrontEndTick[0]);
    if (g_ChatBlinkTimer >= kMpcBlinkMs) {
        g_ChatBlinkTimer = 0;
        g_ChatCursorOn = !g_ChatCursorOn;
    }
    if (g_ChatCursorOn) {
        // The cursor goes just past the typed text, at the same left margin of 5 pixels.
        const int cx = x - hw + 5 + FNT_TextWidth(g_ChatInput, kMpcChatFont);
        FNT_DrawText("_", cx, y, 0, kMpcChatFont);
        FNT_DrawText("=", cx, y, 0, kMpcChatFont);
    }
}

// Keeps the first playerCount + 1 occupied slots in slot order and sends the kick to each one
// after them: with playerCount 1, the third occupied slot and any later one are sent the kick.
void FE_MpKickSurplus() {
    static const uint8_t kKick[2] = {kMpcKickMessage, 0};
    int counted = 0;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        if (g_Match.slotNetIds[s] == -1)
            continue;
        if (++counted > g_Match.settings.playerCount + 1)
            NET_Send(g_Match.localSlot, s, kKick, 2);
    }
}

void FE_MpSendSettings(int toSlot) {
    const MpGameSettings& m = g_Match.settings;
    // Eleven bytes in a fixed order, message type first; modeB goes before modeA, and each value
    // is cut to its low 8 bits.
    const uint8_t bytes[kMpcSettingsBytes] = {
        kMpcSettingsMessage,     uint8_t(m.gameType),    uint8_t(m.level),     uint8_t(m.playerCount),
        uint8_t(m.modeB),     uint8_t(m.modeA),       uint8_t(m.extra),     uint8_t(m.settingsSet),
        uint8_t(m.fragLimit), uint8_t(m.timeLimit),   uint8_t(m.traps)};
    // A negative slot sends to every player; any other value sends to that slot only.
    if (toSlot < 0)
        NET_Broadcast(g_Match.localSlot, bytes, kMpcSettingsBytes);
    else
        NET_Send(g_Match.localSlot, toSlot, bytes, kMpcSettingsBytes);
}
