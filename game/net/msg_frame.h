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
// Per player index, on the host: how many attacks a client asked its player for (its Ctrl
// requests, order word F) that its copy has not yet made, at most kMsgAttackRequestsMax. The
// frame hands one to the character after the clearing of the commands of directly steered
// players, so that the world step that follows starts the attack, as it starts one of this
// machine's own players; that request is then spent.
constexpr int32_t kMsgAttackRequestsMax = 8;
extern int32_t g_MsgAttackRequested[MSG_PLAYERS];
// A request belongs to the level it was sent in: the start of a level forgets every request (one
// still waiting for its character to finish a shot too).
void MSG_ForgetAttackRequests();

// Builds this frame's messages from the current and previous records and sends them in the fixed
// order: the host broadcasts, a client sends to the host. gameOverChanged: the game-over flag
// differs from the previous frame's.
void MSG_BuildAndSend(bool gameOverChanged);

// The process-lifetime state of the update as at process start (counters, tables, round robin,
// game-over memory), for tests that run several scripted games in one process.
void MSG_ResetFrameStateForTests();

// Level messages that came before this machine's level ran: while the level start waits for the
// other machines (their level may already run, and the first frame of a level sends every field
// that differs once only), and in the frame in which the level started, whose character cache
// was built outside it. They are held, in the order they came, and received at the first frame
// update that runs in the level, at the start of its own pump (so that the host announces what
// they changed, as it does for what its pump brings); held messages of a level that never ran
// are dropped with it. The load ping is the wait's own and is never held.
// Called at the start of the frame update, levelBuilt: its character cache was built in a level.
void MSG_BeginHolding(bool levelBuilt);
// Receives the held messages (the frame's cache was built in the level).
void MSG_ReceiveHeld();
// Called when a frame update whose cache was built outside a level returns.
void MSG_EndStartFrame();
// Whether MSG_Receive holds a level message of this type now (instead of dropping or applying it).
bool MSG_HoldsLevelMessage(int type);
