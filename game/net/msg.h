// The game-message layer as the rest of the game sees it: start-up reset, the per-frame update of
// a network game, the receiver, the per-player and per-NPC records, the frame's character cache,
// the packed float, and the lookups that turn player ids (character ids in the 8 x 4 slot member
// table) into player indexes 0..7 and object ids into world objects.
#pragma once
#include <cstdint>

#include "ui/hud.h"

struct Bod;
struct CharacterControl;
struct ModelInstance;
struct AICharacter;

// Resets the per-player and per-NPC records; 1 (0 would stop the start-up).
int MSG_ResetNetState();
// The per-frame step of a network game in place of GUI_Tick: registers the receiver, pumps the
// transport, runs the interface step and sends this frame's state messages. Also runs while the
// window is minimised.
int MSG_FrameUpdate();
// Does nothing; 1.
int MSG_Shutdown();
// The game's receiver of messages (a NetMessageHandler): applies one message by its type without
// announcing it again. Drops it for a sender or receiver slot of -1, no bytes, a length below 1 or
// below its type's layout (net/msg_catalogue.h), a type above 0x75, or a level-guarded type outside
// a level. The result is not used (0).
int MSG_Receive(int senderSlot, int receiverSlot, const uint8_t* bytes, int length);

// The position of id among the occupied entries of the slot member table, counted from 0 in slot
// order: the player index 0..7. -1 for an id that no entry holds (and for -1), and for a position
// of 8 or more, which has no player records.
int MSG_PlayerIdIndex(int id);
// 1 when an entry holds id and its slot is owned by this machine, else 0.
int MSG_IsLocalPlayerId(int id);
// The direct-control flag of the player holding id (messages 0x1c and 0x1d set and clear it); 0
// for -1, an id that no slot holds, or an index beyond the 8 players.
int MSG_GetPlayerFlag(int id);

constexpr int MSG_PLAYERS = 8;
constexpr int MSG_NPCS = 20;              // the first NPCs of the pool, addressed by index
constexpr int MSG_OBJECT_COUNTS = 128;    // object ids with a count slot
constexpr int MSG_ROSTER_CHARACTERS = 54; // characters of the selection roster
constexpr int MSG_ITEM_ENTRIES = 9;

// What the message layer last sent or received for one player.
struct NetPlayerState {
    int32_t teamMark;
    int32_t memberIndex;
    int32_t entryKinds[MSG_ITEM_ENTRIES];  // -1 empty
    Bod* entryObjects[MSG_ITEM_ENTRIES];
    int32_t entryCounts[MSG_ITEM_ENTRIES];
    int32_t selectedEntry;
    int32_t selectedObjectId;
    int32_t valueA;
    int32_t orderA, orderB, orderC, orderD, orderE;
    float health;
    int32_t directControl;
    int32_t orderF, orderG;
    int32_t action;
    float position[3];
    float heading;
    int32_t animIndex;
    int32_t animSpeed;
    int32_t animFinished;
    void* animState;
    void* animStatePrev;
    float motion[3];
    int32_t aiState;
    int32_t positionReceived;
    int32_t statusReceived;
    PlayerStatus status;
    int32_t dropFlag;
    int32_t respawnArmed;
    int32_t respawnTimer;
    // The owner's animation that a copy lying dead here did not take (heldAnim, with its loop mode
    // and speed word), for the model instance it was refused on; it starts once the copy lives.
    int32_t heldAnim;
    int32_t heldLoop;
    int32_t heldSpeed;
    void* heldFor;  // null: none held
};
extern NetPlayerState g_NetPlayers[MSG_PLAYERS];      // this frame
extern NetPlayerState g_NetPlayersLast[MSG_PLAYERS];  // as last sent
// The per-match state that APP_SetupMultiplayerGame resets.
extern int32_t g_MsgPlayerPresent[MSG_PLAYERS];   // a player index whose slot has a first member
extern int32_t g_MsgSendTiming[10];               // the sender's timing values
extern int32_t g_MsgLevelStart[2];                // the two level-start words
constexpr int32_t MSG_SEND_TIMING_DEFAULTS[10] = {0, 0, 100, 1, 2, 30, 0, 50, 24, 100};
// Direct-control flags by player index.
extern int32_t g_MsgPlayerFlags[MSG_PLAYERS];
// The announce flag of the world objects: set at the start of every network frame, cleared while
// a received message is applied; pickup, drop and reload sounds play and ammunition refills only
// while it is set.
extern int32_t g_WOAnnounce;

// What the message layer last sent or received for one of the 20 networked NPCs.
struct NetNpcState {
    int32_t dead;
    float position[3];   // 0 each without an AI record
    float heading;
    int32_t animIndex;
    int32_t animSpeed;
    int32_t animFinished;
    int32_t animTime;    // 0 without an AI record
    int32_t aiState;
    float target[3];     // walking: the target point's x and z (y -1.0); else -1.0 each
    int32_t targetPlayer;  // attacking: the player index of the target, else -1
    float health;
};
extern NetNpcState g_NetNpcs[MSG_NPCS];
extern NetNpcState g_NetNpcsLast[MSG_NPCS];

// Which parts of each character exist this network frame: rebuilt at the start of every network
// frame (cleared outside a level). The receiver decides by it alone whether a character is there.
struct MsgPlayerCache {
    int32_t bodPresent;
    Bod* bod;
    int32_t controlPresent;
    CharacterControl* control;
    int32_t instancePresent;
    ModelInstance* instance;
    int32_t aiPresent;
    AICharacter* ai;
};
struct MsgNpcCache {
    int32_t bodPresent;
    int32_t controlPresent;
    int32_t instancePresent;
    int32_t aiPresent;
};
struct MsgFrameCache {
    MsgPlayerCache players[MSG_PLAYERS];
    MsgNpcCache npcs[MSG_NPCS];
};
extern MsgFrameCache g_MsgFrameCache;
// Rebuilds the cache from the player and NPC pools; inside a level only, else it is cleared.
void MSG_RebuildFrameCache();

// The placement value of each player index (messages 0x28 and 0x29 write it; nothing else does).
extern int32_t g_PlacementValue[MSG_PLAYERS];

// The frame's animation-index cache: the position of each named animation in the animation table
// of the first player character with a model, -1 where the model has none (or no player has one).
enum MsgAnim : int {
    MSG_ANIM_WALK, MSG_ANIM_RUN_NO_WEAPON, MSG_ANIM_THROW,
    MSG_ANIM_DIE, MSG_ANIM_DIE2, MSG_ANIM_FALL_BACK_DIE, MSG_ANIM_DIE_ON_SPOT, MSG_ANIM_COLLAPSE,
    MSG_ANIM_RECOIL_BACK, MSG_ANIM_RECOIL_FORWARD, MSG_ANIM_STAND, MSG_ANIM_WRYTH,
    MSG_ANIM_FIRST_SHOOTING,  // "start uzi shoot", then the other twelve shooting animations
    MSG_ANIM_REPEAT_UZI_SHOOT = MSG_ANIM_FIRST_SHOOTING + 1,
    MSG_ANIM_COUNT = 25,
};
extern const char* const kMsgAnimNames[MSG_ANIM_COUNT];
extern int32_t g_MsgAnimIndex[MSG_ANIM_COUNT];
void MSG_RebuildAnimCache();
// A death animation ("die", "die2", "fall back die", "Die on spot", "collapse"); -1 is none.
bool MSG_IsDeathAnimation(int32_t index);
bool MSG_IsShootingAnimation(int32_t index);

// Each world object's count by object id as messages 0x25 leave it (ids 0..127).
extern int32_t g_ObjectCountNow[MSG_OBJECT_COUNTS];

// The match statistics of the message layer: eight tables by player index and four by networked
// NPC, all cleared when a network level starts.
constexpr int MSG_PLAYER_STAT_TABLES = 8;
constexpr int MSG_NPC_STAT_TABLES = 4;
extern int32_t g_MsgPlayerStats[MSG_PLAYER_STAT_TABLES][MSG_PLAYERS];
extern int32_t g_MsgNpcStats[MSG_NPC_STAT_TABLES][MSG_NPCS];
void MSG_ClearMatchStats();
// Each world object's type by network object id (0..127), as this frame has it and as last sent.
extern int32_t g_ObjectTypeNow[MSG_OBJECT_COUNTS];
extern int32_t g_ObjectTypeSent[MSG_OBJECT_COUNTS];
// Clears both tables to 0, then enters the type of every world object of the world list at its
// network id; an object whose id lies outside 0..127 has no entry and is skipped.
void MSG_FillObjectTypeTables();

// The 16-bit packed float of the position messages: bits 12..27 of the float. Values from 0.5 up to
// just below 2^31 come back with 11 bits of mantissa; others do not (0.0 comes back as 2.0).
uint16_t MSG_PackFloat16(float value);
float MSG_UnpackFloat16(uint16_t packed);

// The world object whose network object id is id (0xff and -1 mean none): null when none.
Bod* MSG_FindObjectByNetId(int id);
// 1 when player index i is steered here: its character has a control record with a player id that
// belongs to this machine, and that id's direct-control flag is set.
int MSG_IsSteeredHere(int index);
// The receiver's health pick-up: player index i uses the object in its inventory entry e (1..8).
// 0 when refused; else the entry is emptied, the entries compacted (record and status inventory),
// the selection made again, and 1.
int MSG_ApplyHealthPickup(int index, int entry);
// The interface's pick-up lines: one HUD line for each object a player carries now that no entry
// of its previous record held.
void MSG_FormatEventLine();
