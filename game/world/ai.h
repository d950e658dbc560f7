// The AI of humans and zombies: the AICharacter record and the AI list, the per-frame AI tick,
// the shared decisions (headings, turning, targets, sight, reactions to damage, hurt speech),
// the state handlers, the grab-and-feed actions, bump reactions, level goals, and the hand-over
// of a character between its player and the AI. The population build and the team orders have
// their entry points here too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/mth.h"
#include "world/wp.h"

struct Bod;
struct CharacterControl;

// Kinds.
constexpr uint32_t AI_KIND_MEMBER = 1;
constexpr uint32_t AI_KIND_HUMAN = 2;
constexpr uint32_t AI_KIND_ZOMBIE = 4;
// States.
enum AiStateId : uint32_t {
    AI_IDLE = 0,
    AI_WALK = 1,
    AI_TURN = 2,
    AI_DYING = 3,
    AI_CLIMB = 4,
    AI_ATTACK = 5,
    AI_DROP_AND_EAT = 6,
    AI_EAT_DONE = 7,
    AI_PAUSE = 8,
    AI_FACE_TARGET = 9,
};
constexpr int AI_STATE_COUNT = 10;
constexpr uint32_t AI_VARIANT_CRAWLER = 8;
// The bone flag of a grabbed bone and of a bone being eaten.
constexpr uint32_t AI_BONE_HELD = 0x100000;
// Every bone word of a respawned character.
constexpr uint32_t AI_BONE_RESPAWNED = 0x08000000;

struct AICharacter {
    AICharacter* next;     // next record of the AI list
    uint32_t kind;         // 1 team member, 2 human, 4 zombie
    uint32_t attackStyle;  // 2, or 6 for some zombies; 8 and 9 grunt when hurt
    uint32_t state;        // 0..9, the handler tables' index
    uint32_t savedState;   // what a timed turn (2) or a pause (8) returns to
    Bod* bod;
    float heading;         // degrees in [0, 360), 0 along +z
    int32_t attackInterval;  // ms between two strikes
    int32_t lastMoveTime;    // game ms of the last movement step
    uint32_t lastMoveSkippedMs;  // the clock's skipped time (g_ClockSkippedMs) at that step
    uint32_t bumpCount;
    Vec3 displacement;     // movement waiting for the collision step
    Vec3 heldAt;           // where a grabbed character was seized
    int32_t lastHurtText;  // ms
    int32_t groanTime;     // ms
    int32_t lastTargetSearch;  // ms
    float health;          // 64 is full for humans and team members
    float speed;           // speed factor; 0 means walkSpeed
    float walkSpeed;
    float runSpeed;
    uint8_t bodIndex;      // index in g_PlayerBods (team members) or g_NpcBods
    uint8_t speechCursor, lowHealthSpeechCursor, zombieSeenSpeechCursor, attackSpeechCursor;
    uint8_t turned;        // a dead team member rose as a zombie
    uint8_t variant;       // 0 member; humans 2 stationary, 3 wandering; zombies 4..7, 8 crawler, 9
    uint8_t aiDrives;      // 1 while the AI drives the character
    uint8_t shielded;      // zombies do not take it as a target
    uint8_t provoked;      // struck back once at a non-zombie
    uint8_t targetable;    // 0: never chosen as a target
    uint8_t lowHealthSaid;
    // The order.
    uint32_t orderKind;    // 1 walk, 2 use, 3 attack
    Bod* orderTarget;
    Vec3 orderPoint;
    char useObjectName[18];  // the landscape object to be used (compared exactly)
    Vec3 usePoint;
    uint32_t orderStarted;
    PathAgent path;
    float steerX, steerZ;  // the point the character heads for
    float wantedHeading;
    float turnFrom, turnTo, turnRate;  // degrees, degrees, degrees per ms
    int32_t turnStart, turnEnd;        // ms, -1 none
    int32_t dyingSince, dyingTick;     // ms
    float climbTarget;     // the height at which a respawn's climb ends
    AICharacter* target;   // the character being attacked
    int32_t grabStart;     // ms, when a zombie's hold began
    int32_t grabTime;      // ms, a zombie's last bite, or when a character was grabbed or released
    uint32_t biteSoundCursor;  // 0..15
    int32_t lastAttack;    // ms
    int32_t pauseUntil;    // ms
    int32_t feedBone;      // the corpse bone a feeding zombie walks to, -1 none
    // Kept beside the record's own fields.
    int32_t chewIndex;     // the next chew sound of an eating zombie, 0..15
    int32_t lastChewMs;    // when it last chewed
    int32_t deathKind;     // how the character last died (the damage routines' death kinds)
    int32_t nextDamageMs;  // a poisoned floor hurts again from this time on
    int32_t spawnPending;  // single player: a respawn point is held (and retried) in spawnX, spawnZ
    float spawnX, spawnZ;
    const AICharacter* zombieSeen;  // the zombie a team member or human last cried out at
};

// The AI list: every record of the level, newest first.
extern AICharacter* g_AiList;
// The AI frame counter.
extern uint32_t g_AiFrame;

// The record of a bod (null without one).
AICharacter* AI_Of(const Bod* bod);
// A character bod that is destroyed: its record leaves the AI list (freed unless the bod owns it),
// and no other record keeps it as a target or as its order's target.
void AI_ForgetBod(const Bod* bod);

// Record set-up: the variant counter after the increment. marker flags bit 0 picks the variant of
// humans and zombies.
int AI_InitCharacter(AICharacter* ai, uint32_t kind, uint32_t markerFlags = 0);
extern uint32_t g_AiVariantCounter;

void AI_Tick();
void AI_LevelStartHook(int level);
void AI_LevelFrameHook(int level);
void AI_ApplyMotion(AICharacter* ai);

// Headings in degrees (0 along +z).
float AI_HeadingTo(float x, float z, float tx, float tz);
// Turns one step: the signed difference before the step, 0 when aligned.
float AI_TurnTowards(AICharacter* ai, float wanted);
float AI_SteerDistanceSq(const AICharacter* ai);
float AI_HeadingDegrees(float radians);
float AI_HeadingRadians(float degrees);
void AI_WrapDegrees(float* degrees);
// lo + (hi - lo) x rand() / 32767.
float AI_Random(float lo, float hi);
AICharacter* AI_FindTarget(AICharacter* ai, AICharacter* list, float rangeSq, uint32_t kindMask);
// A team member or human cries out that it has seen `zombie` (AI_SpeakZombieSeen), once for each
// zombie (the record's zombieSeen): meeting the same zombie again, however often, says nothing
// more. Anyone else, or another kind of character, says nothing.
void AI_CryAtZombie(AICharacter* ai, const AICharacter* zombie);
// The record takes `target` as the character it goes for, crying out at a zombie so taken
// (AI_CryAtZombie).
void AI_TakeTarget(AICharacter* ai, AICharacter* target);
int AI_CanSee(const AICharacter* a, const AICharacter* b);
// The AI's reaction to a hit: attacker's record (or the victim's own), victim's record, damage.
// The victim's own record as the attacker stands for damage that nobody dealt (a fall, a trap,
// a bite through the damage routine, the death that follows a blow): on a network host a kill
// so reported gives nobody a frag.
void AI_OnDamaged(AICharacter* attacker, AICharacter* victim, float damage);
// A hit that the victim dealt itself (its own blast): on a network host a killing one is a
// self-kill, which costs the victim's owner a frag. Otherwise as AI_OnDamaged with the victim's
// own record as the attacker.
void AI_OnSelfDamaged(AICharacter* victim, float damage);
// The hurt message and speech of a damaged character.
void AI_OnHurt(AICharacter* ai);
// Speech and sounds of single player only (nothing in a network game), spoken by team members
// and humans. AI_SpeakZombieHit: the cry of a bare-handed blow that lands on a zombie;
// AI_SpeakAttack: the words when a firearm is empty and nothing carried refills it;
// AI_SpeakZombieSeen: the cry at a zombie seen. AI_HitSound: the thud of a kick on its victim.
void AI_SpeakZombieHit(AICharacter* ai, const AICharacter* other);
void AI_SpeakAttack(AICharacter* ai);
void AI_SpeakZombieSeen(AICharacter* ai, const AICharacter* other);
void AI_HitSound(AICharacter* ai);
int AI_AimAtTarget(Bod* bod);
void AI_ChooseMoveAnimation(AICharacter* ai);
// A crawler or an eating zombie lies within 110 units and 40 degrees ahead of the character.
int AI_LowZombieAhead(AICharacter* ai);
// The world position of a bone of the character's skinned model at its current frame, placed as
// the model is drawn: by the transform, or for quaternion keys by the pose's turn at the
// character's position. 0 (out untouched) for another model or a bone it does not have; a bone
// the walk does not reach leaves the character's position.
int AI_BonePosition(const CharacterControl* c, int32_t bone, Vec3* out);
// The name shown for a character in the AI's texts: the text file's character text, else
// "Character N".
std::string AI_DisplayName(int characterId);
// The per-level sight ranges and give-up ranges (squared plan distances).
float AI_SightRangeSq(int level);
float AI_GiveUpRangeSq(int level);

// The hand-over between the player and the AI. AI_TakeBack: the AI drives again (in single player
// its heading follows the control's); AI_Release: the AI lets go; AI_SyncHeading and
// AI_ReleaseFocusControl: the same, for the focus character only while g_FocusAiMode is set.
void AI_TakeBack(Bod* bod);
void AI_Release(Bod* bod);
void AI_SyncHeading(Bod* bod);
void AI_ReleaseFocusControl(Bod* bod);
// Enters the dying state (unless in it); AI_SetDyingDead also marks the control dead now.
void AI_BeginDying(Bod* bod);
void AI_SetDyingDead(Bod* bod);
void AI_SetTargetable(Bod* bod, int value);
// 1 when the bod is g_FocusBod and g_FocusAiMode is 0.
int AI_IsFocusUnderPlayer(const Bod* bod);

// State handlers (1: move the character this frame).
typedef int (*AiStateHandler)(AICharacter* ai);
extern const AiStateHandler g_AiHostHandlers[AI_STATE_COUNT];
extern const AiStateHandler g_AiClientHandlers[AI_STATE_COUNT];
void AI_SetIdle(AICharacter* ai);
void AI_StartTurn(AICharacter* ai, float toHeading, int fixed);
// Puts a character on an attacker: multiplayer only.
void AI_TurnOnAttacker(AICharacter* attackerAi, AICharacter* ai);
// A character held by a zombie is let go once the hold has ended.
void AI_HeldCheck(CharacterControl* control);
int AI_InBox(const AICharacter* ai, float x0, float x1, float z0, float z1);
// 1 once a level goal or loss has ended the level.
int AI_LevelFinished();
// Sets or clears the finished flag (the level start clears it).
void AI_SetLevelFinished(int value);
// The level goals (single player, every frame until one fired) and the loss check.
void AI_LevelGoals(int level);
void AI_LevelLossCheck(int level);

// Grab actions 78, 79, 80, 82.
void AI_GrabStart(Bod* bod, CharacterControl* control);
void AI_Grabbing(Bod* bod, CharacterControl* control);
void AI_Feeding(Bod* bod, CharacterControl* control);
void AI_Held(Bod* bod, CharacterControl* control);

// The AI's part in a character's move. One saved-position slot serves every character: the move
// saves the position before it steps and restores it when the step is refused. AI_FindBlocker
// gives the first other living character of the AI list (newest first) within 90 units in plan
// and 200 in height of the bod, or null.
// AI_OnBumpObject gives 1 when the AI takes over after walking into a landscape object.
void AI_SavePosition(Bod* bod);
void AI_RestorePosition(Bod* bod);
void AI_GetSavedPosition(Vec3* out, uint32_t* outSurface);
void AI_ApplyDisplacement(AICharacter* ai);
Bod* AI_FindBlocker(Bod* bod);
void AI_OnBumpCharacter(Bod* bod, Bod* other);
// The blocked move has been undone; object is the landscape object in the way (0 none). A team
// member walking a use order into the object it is to use uses it (AI_OnBumpObject then gives 1);
// otherwise a wall sends a member idle and turns anyone else away by 120 to 130 degrees.
int AI_OnBumpObject(Bod* bod, int32_t object);
void AI_OnBumpWall(Bod* bod, int32_t object);

// The population of a level (built by the level's AI set-up): its start, end and queries.
// Level load and unload: the level's AI set-up; the AI's end (it records the survivors for the
// results screen). The set-up has no result: a missing waypoint file ends on the fatal-error
// screen, and the population and the ambience start cannot fail.
void AI_InitLevel(int level);
void AI_Shutdown();
// Frees every record of the AI list (and unlinks it from its character): 2 when no list was built.
int AI_FreeList();
// Builds the records and objects of the loaded waypoint file's markers: 0.
int AI_BuildPopulation(const char* name, int level);
// The next team member at a marker: 0 when there is no such player bod, else nonzero (a bod
// without a player gets no record and is tried again at the next marker).
int AI_MakeTeamMember(const Wp2Marker& marker);
int AI_AnyoneNear(float x, float z, float radius);
int AI_ZombiesAllowed();
void AI_RandomHeading(AICharacter* ai);
// The level record's character ids: four team members, then the humans that human markers take
// in turn (-1 ends the list early). Filled by the level content; tests set their own.
constexpr int AI_LEVEL_CHARACTER_IDS = 10;
extern int32_t g_AiLevelCharacterIds[WP_LEVELS][AI_LEVEL_CHARACTER_IDS];
// The team-member records made so far: the g_PlayerBods index the next member takes.
extern uint32_t g_AiMemberCounter;
// The survivors of the last level for the results screen: 1 with an entry (character id, health
// in percent), 0 at the end (outputs unchanged).
int AI_FirstSurvivor(int32_t* id, int32_t* percent);
int AI_NextSurvivor(int32_t* id, int32_t* percent);
// The survivors AI_Shutdown recorded: character id and health on the AI's 0..64 scale.
struct AiSurvivor {
    int32_t id, health;
};
extern AiSurvivor g_AiSurvivors[];
extern int g_AiSurvivorCount;

// Spawn points and the zombie respawn list.
constexpr int WP_SPAWN_POINTS_MAX = 128;
constexpr int WP_RESPAWNS_MAX = 64;
struct WpRespawnEntry {
    uint32_t kind;  // 1 conditional (someone near), 2 unconditional, 0 the end
    float x, y, z, radius;
};
extern WpRespawnEntry g_WpRespawns[WP_RESPAWNS_MAX + 1];
extern uint32_t g_WpRespawnCount;
extern uint32_t g_WpSpawnPointCount;
void WP_ClearSpawnPoints();
// 1 when the 128 entries are full (the point is dropped), else 0.
int WP_AddSpawnPoint(float x, float z);
// Empties the respawn list (every kind word zeroed).
void WP_ClearRespawnList();
// Appends a respawn marker while fewer than 64 are listed: 1 taken, 0 dropped.
int WP_AddRespawnMarker(const Wp2Marker& marker);
// Starts handing out the list: the cursor at its start, the first point due in 5 to 10 s.
void WP_ArmRespawnList(const WpRespawnEntry* list);
// The next zombie respawn point: 0 with a point, 2 when none is due.
int WP_NextSpawnPoint(float* outX, float* outZ);

// Team orders.
// A team order: walk to, use or attack what lies at a clicked point, given to player member 0..7.
// Only in a network game or while the AI steers the focus character; a dead, grabbing, feeding or
// held member takes no order.
void AI_OrderAtPoint(float x, float y, float z, int member);
// Set by every order, with the point clicked last.
extern int32_t g_AiOrderGiven;
extern Vec3 g_AiOrderClick;
// What lies under a click at point, seen from the camera (the ray runs 50 units past the point):
// 1 with a character or world object (outBod; the last one in the world's list the ray hits) or a
// landscape object (outObject); 0 for plain ground or nothing, and for the landscape object named
// "cable boat" (outBoat 1). outPoint is where the ray met the landscape (else the point).
int AI_PickTarget(const Vec3* point, Bod* bod, Vec3* outPoint, Bod** outBod, int32_t* outObject, int* outBoat);
// Plans the walk of an order (1 walking; 0 when the destination cannot be walked to, with a text
// for the selected member). The first leg of an order tests the straight way first.
int AI_StartWalkOrder(AICharacter* ai, CharacterControl* control, const Vec3& point);
// The walk to the waypoint nearest the named landscape object, to use it (1); 0 when the member
// lacks the item its static needs ("needs" text) or there is no way. Without a static of that
// name it is a walk to the point.
int AI_StartUseOrder(AICharacter* ai, CharacterControl* control, const Vec3& point, const char* objectName);
// The acknowledgement sound of an order (volume 60): in a network game only for a local member.
void AI_OrderAck(AICharacter* ai, uint32_t soundId);
// The carried item that fits the use order's object becomes the selected one.
void AI_SelectItemForObject(AICharacter* ai);
// The texts the AI shows after a character's display name (hurt, badly hurt, dead; an order
// that cannot be carried out; a zombie player's takeover) and before an item's name (needs).
// Each is a key of the localised text file's menu section; "" while the file has not given it.
enum AiText : int {
    AI_TEXT_HURT,         // health 12.8 or more
    AI_TEXT_BADLY_HURT,   // below
    AI_TEXT_DEAD,
    AI_TEXT_NO_ROUTE,
    AI_TEXT_UNREACHABLE,
    AI_TEXT_NEEDS,
    AI_TEXT_TAKEOVER,
    AI_TEXT_COUNT
};
const char* AI_Text(AiText which);
void AI_ClearOrder(AICharacter* ai);
// Store an order (kinds 1 walk, 2 use, 3 attack), not yet started. An attack order also keeps where
// the target stood, the walk it becomes should the target die first (AI_DropDeadTarget).
void AI_OrderWalk(AICharacter* ai, const Vec3& point);
void AI_OrderUse(AICharacter* ai, const Vec3& point, const char* objectName);
void AI_OrderAttack(AICharacter* ai, AICharacter* target);
void AI_DropDeadTarget(AICharacter* ai);
// The attack order message 'W' of a client: {0x57, the member's player index, 0 NPC / nonzero
// player, target index}, sent to the host (1 sent). After checking its length and every index the
// host's receiver starts the attack as an order given on the host does: the member stands (action
// 0) and turns to face the target (AI_FACE_TARGET), then goes for it. 1 applied, 0 ignored (and
// logged).
constexpr uint8_t AI_ORDER_MESSAGE = 0x57;
constexpr size_t AI_ORDER_MESSAGE_SIZE = 4;
int AI_SendAttackOrder(const CharacterControl* control, int targetIsPlayer, int targetIndex);
int AI_ReceiveOrder(int slot, const uint8_t* data, size_t size);
// Called by the idle handler: 1 when a standing order took the member over.
int AI_ResumeOrder(AICharacter* ai);
int AI_MoveTo(Bod* bod, const Vec3* point);
int AI_Attack(Bod* bod, Bod* targetBod);
