// Stand-in for the chat log: each received line is recorded with its sender slot.
#include "ui/chat.h"

#include "common/calltrace.h"

void CHAT_ReceiveLine(const char* text, int senderSlot) {
    TRC_Trace("CHAT_ReceiveLine", "%s,%d", text ? text : "(null)", senderSlot);
}
