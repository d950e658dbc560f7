// The per-frame update's own state, shared by the frame steps (msg_frame.cpp) and the builder and
// sender of the frame's messages (msg_build.cpp): the periodic counters, the world-object tables
// and the round robin of object states.
#pragma once
#include <cstdint>

#include "net/msg.h"

// A counter is incremented once per in-level call and set back to 0 past its limit; its schedule
// fires in the call in which it is 0 (the first time after limit + 1 calls).
struct MsgCounters {
    int32_t every46;     // NPC position refresh (0x62, 0x64, 0x66)
    int32_t every2;      // NPC headings (0x68)
    int32_t every251A;   // NPC destinations (0x71)
    int32_t every251B;   // NPC targets (0x73)
    int32_t every501B;   // full health refresh (0x3d)
    int32_t every201;    // frag counts (0x1b)
    int32_t every1001;   // client keep-alive (0x26)
    int32_t every51;     // world-object round robin (0x1a)
};
extern MsgCounters g_MsgCounters;
extern int32_t g_ObjectCountLast[MSG_OBJECT_COUNTS];
extern int32_t g_ObjectRoundRobinId;
// Set when the host has gone (or, humans against zombies, one player is left); the interface
// ends the match from it.
extern int32_t g_MsgLevelAbandoned;
// Per player index, on the host: a client asked its player to attack (its Ctrl request, order word
// F, arrived this frame). The frame hands it to the character after the clearing of the commands
// of directly steered players, so that the world step that follows starts the attack, as it starts
// one of this machine's own players; the request is then spent.
extern int32_t g_MsgAttackRequested[MSG_PLAYERS];

// Builds this frame's messages from the current and previous records and sends them in the fixed
// order: the host broadcasts, a client sends to the host. gameOverChanged: the game-over flag
// differs from the previous frame's.
void MSG_BuildAndSend(bool gameOverChanged);

// The process-lifetime state of the update as at process start (counters, tables, round robin,
// game-over memory), for tests that run several scripted games in one process.
void MSG_ResetFrameStateForTests();
