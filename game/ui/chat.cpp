// Chat: the log, the typing of the input line, the chat game message and the clipped drawer (see
// chat.h). Player names come from the transport; a slot without a name reads as "".
#include "ui/chat.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "common/calltrace.h"
#include "common/match.h"
#include "net/net.h"
#include "shell/inp.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/img.h"

char g_ChatLog[CHAT_LOG_LINES][CHAT_LINE_CHARS];

namespace {

constexpr int kChatFont = 3;
constexpr int kLevelWidthLimit = 510;
enum : int { kKeyBackspace = 14, kKeyEnter = 28, kKeyLeftShift = 42, kKeyRightShift = 54, kKeySpace = 57 };

int32_t g_ChatKeysHeld[INP_KEY_COUNT];

constexpr const char* kHelpLines[] = {
    "<Ghoulden Chat v0.9 -- Commands Available>",
    "    /me message",
    "        tells everybody what you are doing",
    "    /msg name message",
    "        sends a private message to 'name'",
    " ",
};

bool ChatStartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Joins the pieces into a log line, cut to the line's 254 characters.
void Compose(char* line, std::initializer_list<const char*> pieces) {
    size_t length = 0;
    for (const char* piece : pieces)
        for (const char* c = piece; *c && length < CHAT_LINE_CHARS - 1; ++c)
            line[length++] = *c;
    line[length] = '\0';
}

const char* NameOf(int slot) {
    const char* name = slot >= 0 && slot < GUI_MAX_SLOTS ? NET_GetPlayerName(slot) : nullptr;
    return name ? name : "";
}

// The chat boxes of the set-up and staging screens draw their lines over the screen's background,
// which is repainted only while the screen's redraw counter runs: a changed log or input line has
// the whole screen drawn again, in both buffers.
void MarkChatPictures() {
    g_GameSetupRedraw = 3;
    g_StagingRedraw = 3;
}

// The message part of a private line after its "/msg ": when the line names this machine's
// player (in any case: the fonts show capitals only, so a name is typed as the screen shows it or
// as it was entered), exactly that name is dropped (a name may hold blanks); otherwise the part
// starts at the first blank within 23 characters after the name's start.
const char* PrivatePart(const char* rest) {
    const char* own = NameOf(g_Match.localSlot);
    const size_t ownLength = std::strlen(own);
    if (ownLength > 0 && strncasecmp(rest, own, ownLength) == 0 && (rest[ownLength] == ' ' || !rest[ownLength]))
        return rest + ownLength;
    for (int i = 0; i < 23 && rest[i]; ++i)
        if (rest[i] == ' ')
            return rest + i;
    return "";
}

int WidthLimit(int fieldItem) {
    return fieldItem == -1 ? kLevelWidthLimit : 2 * GUI_GetItemWidth(fieldItem) - 40;
}

void Append(const char* keyText, int limit) {
    const size_t length = std::strlen(g_ChatInput);
    const size_t add = std::strlen(keyText);
    if (add == 0 || length + add >= GUI_CHAT_CHARS - 1 || length + add >= CHAT_LINE_CHARS)
        return;
    const int width = FNT_TextWidth(g_PlayerName, kChatFont) + FNT_TextWidth(g_ChatInput, kChatFont) +
                      FNT_TextWidth(keyText, kChatFont);
    if (width >= limit)
        return;
    std::memcpy(g_ChatInput + length, keyText, add + 1);
}

void SendTyped() {
    uint8_t message[CHAT_MESSAGE_BYTES] = {};
    message[0] = CHAT_MESSAGE_TYPE;
    message[1] = static_cast<uint8_t>(g_Match.localSlot);
    std::memcpy(message + 2, g_ChatInput, strnlen(g_ChatInput, CHAT_LINE_CHARS - 1));
    if (!ChatStartsWith(g_ChatInput, "/msg ")) {
        NET_Broadcast(g_Match.localSlot, message, CHAT_MESSAGE_BYTES);
        return;
    }
    // The private line goes to every player whose name begins with the one typed, in any case
    // (the fonts show capitals only); an empty name reaches nobody.
    const char* name = g_ChatInput + 5;
    const char* end = std::strchr(name, ' ');
    const size_t nameLength = end ? size_t(end - name) : std::strlen(name);
    if (nameLength == 0)
        return;
    for (int slot = 0; slot < GUI_MAX_SLOTS; ++slot) {
        const char* player = NET_GetPlayerName(slot);
        if (player && strncasecmp(player, name, nameLength) == 0)
            NET_Send(g_Match.localSlot, slot, message, CHAT_MESSAGE_BYTES);
    }
}

void Enter() {
    if (ChatStartsWith(g_ChatInput, "/command") || ChatStartsWith(g_ChatInput, "/?")) {
        for (const char* line : kHelpLines)
            CHAT_ReceiveLine(line, -1);
    } else {
        // The own copy is logged before the line goes out.
        CHAT_ReceiveLine(g_ChatInput, g_Match.localSlot);
        SendTyped();
    }
    g_ChatInput[0] = '\0';
}

}  // namespace

void CHAT_Reset() {
    std::memset(g_ChatLog, 0, sizeof g_ChatLog);
    std::memset(g_ChatKeysHeld, 0, sizeof g_ChatKeysHeld);
    g_ChatInput[0] = '\0';
}

int CHAT_SendLine(int fieldItem) {
    if (!INP_AnyKeyDown()) {
        for (int code = 0; code < INP_KEY_COUNT; ++code)
            g_ChatKeysHeld[code] = INP_IsKeyDown(code) ? 1 : 0;
        return 1;
    }
    MarkChatPictures();
    g_ChatBlinkTimer = 0;
    g_ChatCursorOn = 1;
    const int limit = WidthLimit(fieldItem);
    const bool shifted = INP_IsKeyDown(kKeyLeftShift) || INP_IsKeyDown(kKeyRightShift);
    bool enter = false;
    // The keys from code 2 up in the order the poll pressed them, then every other one.
    int order[INP_KEY_COUNT];
    const int count = INP_GetKeyOrder(2, INP_KEY_COUNT, order);
    for (int k = 0; k < count; ++k) {
        const int code = order[k];
        const bool down = INP_IsKeyDown(code) != 0;
        const bool pressed = down && !g_ChatKeysHeld[code];
        g_ChatKeysHeld[code] = down ? 1 : 0;
        if (!pressed)
            continue;
        if (code == kKeyEnter) {
            enter = true;
        } else if (code == kKeySpace) {
            Append(" ", limit);
        } else if (code == kKeyBackspace) {
            const size_t length = std::strlen(g_ChatInput);
            if (length > 0)
                g_ChatInput[length - 1] = '\0';
        } else {
            // Keys that type no character give "" and add nothing.
            Append(shifted ? INP_GetShiftedKeyText(code) : INP_GetKeyText(code), limit);
        }
    }
    if (enter)
        Enter();
    return 1;
}

int CHAT_ReceiveLine(const char* text, int sender) {
    TRC_Trace("CHAT_ReceiveLine", "%s,%d", text ? text : "(null)", sender);
    if (sender < -1 || sender >= GUI_MAX_SLOTS)
        sender = -1;
    char body[CHAT_LINE_CHARS];
    std::snprintf(body, sizeof body, "%.*s", CHAT_LINE_CHARS - 1, text ? text : "");
    for (int i = 0; i + 1 < CHAT_LOG_LINES; ++i)
        std::memcpy(g_ChatLog[i], g_ChatLog[i + 1], CHAT_LINE_CHARS);
    MarkChatPictures();
    char* line = g_ChatLog[CHAT_LOG_LINES - 1];
    line[0] = '\0';
    const char* name = NameOf(sender);
    if (ChatStartsWith(body, "/me ")) {
        Compose(line, {"- ", name, body + 3});
    } else if (ChatStartsWith(body, "/msg ") && sender == g_Match.localSlot && sender != -1) {
        Compose(line, {"->", body + 5});
    } else if (ChatStartsWith(body, "/msg ")) {
        Compose(line, {"-", name, "-", PrivatePart(body + 5)});
    } else if (sender == -1) {
        Compose(line, {body});
    } else {
        Compose(line, {"<", name, "> ", body});
    }
    if (g_Match.inLevel == 1 && g_Match.mpGameRunning)
        return HUD_AddChatMessage(line);
    return 0;
}

int CHAT_ReceiveMessage(const uint8_t* bytes, int length) {
    if (!bytes || length < 2 || bytes[0] != CHAT_MESSAGE_TYPE)
        return 0;
    char text[CHAT_LINE_CHARS];
    int n = length - 2 < CHAT_LINE_CHARS - 1 ? length - 2 : CHAT_LINE_CHARS - 1;
    std::memcpy(text, bytes + 2, size_t(n));
    text[n] = '\0';
    // The sender byte names a slot 0..7; anything else is a line without a sender.
    const int sender = bytes[1] < GUI_MAX_SLOTS ? bytes[1] : -1;
    CHAT_ReceiveLine(text, sender);
    return 1;
}

int CHAT_DrawText(const char* text, int x, int y, int clipLeft, int clipRight, int font) {
    if (!text)
        return 0;
    if (font == -1) {
        FNT_DrawText(text, x, y, 0, -1);
        return 1;
    }
    FontBlock* f = font == 0 || font == 1 ? &g_Fonts[FNT_LARGE]
                   : font == 2            ? &g_Fonts[FNT_LARGE_RED]
                   : font == 3            ? &g_Fonts[FNT_SMALL]
                                          : nullptr;
    if (!f)
        return 1;
    const int top = y - f->height[0] / 2;
    int pen = x;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        if (c >= 128)
            continue;
        ImageHolder& h = f->pictures[c];
        if (h.bitmap && pen >= clipLeft && pen + f->width[c] < clipRight) {
            h.redraw = 3;
            IMG_DrawBitmap(&h, 0, pen, top, pen + f->width[c], top + f->height[c], IMG_KEYED);
        }
        pen += f->width[c];
    }
    return 1;
}

void CHAT_TakeKeySnapshot() {
    for (int code = 0; code < INP_KEY_COUNT; ++code)
        g_ChatKeysHeld[code] = INP_IsKeyDown(code) ? 1 : 0;
}
