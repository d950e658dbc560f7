// worldsim's received game messages: "at FRAME receive SLOT HEX" hands the bytes to the game's
// receiver as if they came from player slot SLOT, and prints the calls it made and the network
// state it changed; "at FRAME role host|client" makes this machine the host or a client.
#pragma once
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct Bod;
struct ScenarioEvent;

bool SimIsReceiveEvent(const std::string& what);
// false when the words do not form the event (a slot 0..99; an even number of hex digits, at most
// 1024 bytes).
bool SimReadReceiveEvent(ScenarioEvent* event, std::istringstream& words);
// Runs it: "receive SLOT NAME" (the message type's name, or its number), one "got CALL" line per
// call it made, one "state LINE" line per network value it changed.
void SimReceiveEvent(const ScenarioEvent& e, const std::map<std::string, Bod*>& bods, int localSlot,
                     std::vector<std::string>* lines);
