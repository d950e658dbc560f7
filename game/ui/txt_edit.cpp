// The one-line text editor of the name fields: the keys pressed since the previous call, typed
// in the order pressed into a buffer of fixed capacity, with Backspace removing the last character.
#include <cstring>

#include "shell/inp.h"
#include "ui/txt.h"

namespace {
constexpr int kEditKeys = 256;
constexpr int kEditShiftLeft = 42, kEditShiftRight = 54, kEditBackspace = 14;
int32_t g_EditKeyWasDown[kEditKeys];

bool TxtEditTypingKey(int code) {
    return (code >= 2 && code <= 13) || (code >= 16 && code <= 25) || (code >= 30 && code <= 43) ||
           (code >= 44 && code <= 53);
}
}  // namespace

void TXT_EditLine(char* buffer, int capacity) {
    if (!buffer || capacity <= 0)
        return;
    int32_t down[kEditKeys];
    for (int k = 0; k < kEditKeys; ++k)
        down[k] = INP_IsKeyDown(k) ? 1 : 0;
    const bool shift = down[kEditShiftLeft] || down[kEditShiftRight];
    // The buffer is kept terminated inside its capacity whatever it held before.
    buffer[capacity - 1] = '\0';
    char typed[kEditKeys * 4] = {};
    size_t typedLength = 0;
    // The keys in the order the poll pressed them, then every other key.
    int order[kEditKeys];
    const int count = INP_GetKeyOrder(0, kEditKeys, order);
    for (int n = 0; n < count; ++n) {
        const int k = order[n];
        if (!down[k] || g_EditKeyWasDown[k] || !TxtEditTypingKey(k))
            continue;
        const char* text = shift ? INP_GetShiftedKeyText(k) : INP_GetKeyText(k);
        for (const char* c = text ? text : ""; *c && typedLength + 1 < sizeof typed; ++c)
            typed[typedLength++] = *c;
    }
    size_t length = std::strlen(buffer);
    if (down[kEditBackspace] && !g_EditKeyWasDown[kEditBackspace] && length > 0)
        buffer[--length] = '\0';
    if (length + typedLength < static_cast<size_t>(capacity))
        std::memcpy(buffer + length, typed, typedLength + 1);
    std::memcpy(g_EditKeyWasDown, down, sizeof down);
}
