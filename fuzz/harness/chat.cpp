// The chat message as received: the input is one message (type, sender slot, text); after it the
// newest log line must be terminated within its buffer, and a formatted line must stay one.
#include <cstdlib>
#include <cstring>

#include "ui/chat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    CHAT_ReceiveMessage(size ? data : nullptr, int(size));
    for (const auto& line : g_ChatLog)
        if (!std::memchr(line, 0, sizeof line))
            std::abort();
    return 0;
}
