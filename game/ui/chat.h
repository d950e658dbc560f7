// The chat log of a network game as the game-message receiver feeds it.
#pragma once

// Adds a received line to the 5-line chat log and the HUD message list ("/me " and "/msg " lines
// get their prefixes with the sender's name); sender slot 0..7, or -1 for a line of the game's own.
void CHAT_ReceiveLine(const char* text, int senderSlot);
