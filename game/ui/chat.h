// Chat between the players of a network game: the six-line chat log, the typing of the input
// line key by key, the "/me", "/msg" and "/command" lines, the chat game message (type 4, 257
// bytes: 4, the sender's slot, the line zero-padded to 255 bytes) and the clipped text drawer of
// the chat boxes.
#pragma once
#include <cstdint>

constexpr int CHAT_LOG_LINES = 6;
constexpr int CHAT_LINE_CHARS = 255;  // buffer of one line, terminator included
constexpr int CHAT_MESSAGE_BYTES = 257;
constexpr uint8_t CHAT_MESSAGE_TYPE = 4;

// Oldest first, newest last.
extern char g_ChatLog[CHAT_LOG_LINES][CHAT_LINE_CHARS];

// The typing step of one frame while chat typing is on: appends each newly pressed key's text to
// g_ChatInput while the line fits (the field item's width less 40, or 510 in a level, field -1),
// Space and Backspace edit it, Enter shows the help block or logs and sends the line. 1.
int CHAT_SendLine(int fieldItem);
// Adds a line from a player (sender slot 0..7; -1, or any other value, for a line without a
// sender) to the log, formatted by its command; inside a running network level also to the HUD.
// The text is read up to 254 characters. The HUD's result in a level, else 0.
int CHAT_ReceiveLine(const char* text, int sender);
// A received chat message of `length` bytes: the text is bounded by the message and terminated.
// 0 (nothing logged) for a message shorter than 2 bytes or of another type.
int CHAT_ReceiveMessage(const uint8_t* bytes, int length);
// Left-aligned text with its vertical centre at y, drawing only the characters whose pen position
// is at least clipLeft and that end before clipRight (skipped ones still advance the pen). Font -1
// is the system font (drawn unclipped). 0 for a null text, else 1.
int CHAT_DrawText(const char* text, int x, int y, int clipLeft, int clipRight, int font);
// Empties the log, the input line and the remembered key states.
void CHAT_Reset();
// Records the keys that are down now as held, so that the input line types only later presses.
void CHAT_TakeKeySnapshot();
