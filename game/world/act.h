// Characters: the two pools of character bods and their creation at level load, the placing of
// zombies and humans into the NPC pool, the player characters' frame hook, the character kind
// tables (act_kinds.cpp, act_create.cpp), the player status exchange (act_status.cpp); death and
// damage (act_damage.cpp), direct control and statics (act_control.cpp), attacks (act_attack*.cpp).
#pragma once
#include <array>
#include <cstdint>

#include "common/mth.h"

struct Bod;
struct CharacterControl;

// 0: melee blows of players and humans only reach zombies.
extern int32_t g_FriendlyFire;

// Killing and damage (act_damage.cpp). Health is the AI record's, 0..64; the death kinds are the
// AI record's word that the dying state turns into a death animation: 2 default, shock or
// drowning; 3 a blow from behind; 4 a blow from the front; 6 the chainsaw; 7 crushed or blown
// apart; 8 and 9 the deadly surfaces. A kind from the network must be below ACT_DEATH_KINDS.
constexpr int ACT_DEATH_KINDS = 10;
struct WorldObjectControl;
struct TraceHit;
// Kills a living character (item: the killing object's record, or null): in a network game the
// AI hears of it, health 0, single player ends the player's direct control of the focus
// character, everything carried is dropped, kind 1 becomes 2 (6 with the chainsaw), a nonzero kind
// starts the dying state, kind 0 with corpseFlag 1 leaves a corpse. A missing control, a dead
// character or one without an AI record: nothing.
void ACT_KillCharacter(Bod* bod, const WorldObjectControl* item, int kind, int corpseFlag);
// The same as a received game message orders it: no AI_OnDamaged; a null bod or a kind of
// ACT_DEATH_KINDS or more (a value from the wire outside the table) changes nothing.
void ACT_KillCharacterRemote(Bod* bod, const WorldObjectControl* item, int kind, int corpseFlag);
// Kills by a blow whose direction gives the kind (3 from behind, 4 from the front); by the
// chainsaw (kind 6).
void ACT_KillByBlow(Bod* victim, Bod* attacker);
void ACT_KillByChainsaw(Bod* victim, Bod* attacker);
// The damage routines: host or single player only, health clamped at 0.
// ACT_DamageCharacter: AI_OnDamaged in a network game, subtract, AI_OnHurt, kill below 1 with
// the kind; 0 when nothing was done. ACT_DamageNoScore: the same without AI_OnDamaged.
// ACT_Damage: subtract and AI_OnHurt; 1 when the health fell below 1 (set to 0, no death started).
// ACT_DamageSilent: ACT_Damage without AI_OnHurt; ACT_DamageAnywhere: the same on any machine.
// ACT_ReportHealth: AI_OnHurt alone.
int ACT_Damage(Bod* bod, int amount);
int ACT_DamageCharacter(Bod* bod, int amount, int kind);
int ACT_DamageNoScore(Bod* bod, int amount, int kind);
int ACT_DamageSilent(Bod* bod, int amount);
int ACT_DamageAnywhere(Bod* bod, int amount);
void ACT_ReportHealth(Bod* bod);
// Damage from a deadly or hurtful floor or wall (the surface triggers; host or single player):
// subtracts, clamps at 0; 1 when the character was killed by it (the caller then kills with its
// death kind). The AI record's death kind is left to the caller.
int ACT_SurfaceDamage(Bod* bod, int amount);
// The landscape object a falling character landed on, the hit's distance holding the height it
// fell: "water..." on level 0 kills (kind 2); "wet cement" on level 1 kills below y -456 when it
// fell more than 260, and below -456 gives 1 either way. 1 when the surface is deadly.
int ACT_SurfaceDeath(Bod* bod, const TraceHit* hit);
// Drops the 8 carried objects through their drop callbacks (single player: each turned pi/8
// further from the heading; a network game: all at the heading). In a network game, unless
// remote, a player character's drop is told to the other machines ('U').
void ACT_DropAllItems(Bod* bod, int remote);
// 'U' {0x55, playerId & 0xFF, 6 zero bytes}.
constexpr uint8_t ACT_MSG_DROP_ALL = 0x55;
constexpr int ACT_MSG_DROP_ALL_BYTES = 8;
// The dying character's limbs come back 5000 ms from now.
void ACT_SetLimbsRestoreTimer(CharacterControl* control);
// The two steps of the player characters' frame hook, for the level hooks.
void ACT_PlayerFrameStep(CharacterControl* control);
// 2 when -pi/2 < a - b < pi/2 (the same facing), else 1.
int ACT_HitSide(float a, float b);

// Statics and melee contact (act_control.cpp).
// The landscape object in front of the character (three traces 200 ahead), or 0.
int ACT_FindStaticInFront(Bod* bod);
int ACT_IsCrate(const char* name);
int ACT_IsBiotank(const char* name);
// Melee contact of one bone of the attacker: sets lastHitBod, the point and the direction and
// gives 0 or more, or -1 when no character is touched.
int ACT_LimbHitTest(Bod* bod, int bone, Vec3* outPoint, Vec3* outDirection);
// Frame callback (the bod as its word): a trace 200 ahead hands a wall hit to the wall triggers.
int32_t ACT_WeaponBump(uintptr_t bodWord);
// Landscape object `index` (1-based) no longer collides or traces.
void ACT_DisableLandscapeObject(int index);

// Attacks (act_attack*.cpp).
// The launch of a projectile weapon on another machine's 'C': the first slot 1..8 whose type is
// `type` and that holds an object; 1 launched, 0 (nothing made, nothing sent) otherwise.
int ACT_FireProjectileRemote(Bod* bod, int type);
// 'C' {0x43, player index 0..7, item type}, sent by the host.
constexpr uint8_t ACT_MSG_FIRE_PROJECTILE = 0x43;
constexpr int ACT_MSG_FIRE_PROJECTILE_BYTES = 3;
// Run each frame by the player hooks: a weapon's loop sound past its deadline is stopped outside
// the actions that keep it.
void ACT_FireLoopWatchdog(Bod* bod);

// The character kind tables.
constexpr int ACT_MODEL_NAMES = 6;
constexpr int ACT_CHARACTER_RECORDS = 6;
constexpr int ACT_HUMAN_KINDS = 55;  // every character id (player id) 0..54
constexpr int ACT_ZOMBIE_LOOKS = 16;
constexpr int ACT_SKINS = 124;
// A character record: the index of its model file name, the directory of its face pictures.
struct ActCharacterRecord {
    int32_t modelName;
    const char* faces;
};
// A human kind: its character record and its two skins (A worn, B loaded first and kept).
struct ActHumanKind {
    int32_t record;
    int32_t skinA;
    int32_t skinB;
};
// A zombie look: the model (0 the female model, 1 the male) and the skin.
struct ActZombieLook {
    int32_t modelSelector;
    int32_t skin;
};
extern const char* const kActModelFiles[2];
extern const int32_t kActModelNames[ACT_MODEL_NAMES];
extern const ActCharacterRecord kActCharacterRecords[ACT_CHARACTER_RECORDS];
extern const ActHumanKind kActHumanKinds[ACT_HUMAN_KINDS];
extern const ActZombieLook kActZombieLooks[ACT_ZOMBIE_LOOKS];
// Skin bitmap files by skin index; null where no skin is kept under that index.
extern const std::array<const char*, ACT_SKINS> kActSkinFiles;

// The model and skins of a human kind (player character ids are kinds): 1 and the file names, or
// 0 for a kind that the table does not hold.
struct ActKindFiles {
    const char* model;
    const char* skinA;
    const char* skinB;
};
int ACT_GetKindFiles(int characterId, ActKindFiles* out);
// The model and skin of a zombie look 0..15: 1 and the file names, or 0.
int ACT_GetLookFiles(int look, ActKindFiles* out);

// Creation at level load: the player bods (8 in a network game, else 4; class 4, the player
// frame hook, active, action 0) and the 60 NPC bods (class 8, inactive, no hook). A bod the heap
// refuses leaves its pool entry null.
void ACT_CreatePlayerBods();
void ACT_CreateNpcBods();
// Places a zombie (look 0..15, or -1 for the next look in turn) or a human of a kind into the
// lowest NPC bod without an AI record: its pool index, or -1 when none is free, the look or kind
// is out of range, or the model cannot be loaded (the bod is then left as it was).
int ACT_SpawnZombie(float x, float y, float z, float heading, int look);
int ACT_SpawnHuman(float x, float y, float z, float heading, int kind);
// The look the next spawn with look -1 takes (the cursor lives as long as the program).
int ACT_PeekLookCursor();
// The player characters' frame hook: lost limbs come back when their time has passed, then the
// hold of a zombie is checked.
void ACT_PlayerFrameHook(Bod* bod, void* control);

// The player status exchange with the interface (act_status.cpp), recorded in the call trace.
// ACT_GetPlayerStatus fills the status of player character 0..7 from its character: the carried
// entries (type, object, ammunition in percent; 162 empty), the selected entry, health in percent:
// 1, or 0 for an index without a character. ACT_SetPlayerStatus hands the commands back, the run
// word as the gait (2 when set, else 1) and a selected entry within 0..8 (marked changed under
// direct control).
struct PlayerStatus;
struct HudState;
int ACT_GetPlayerStatus(int index, PlayerStatus* status);
int ACT_SetPlayerStatus(int index, const PlayerStatus* status);
// Test seam: while set, ACT_GetPlayerStatus answers from `source` (null: the characters again).
void ACT_SetPlayerStatusSourceForTests(int (*source)(int index, PlayerStatus* status));
// Applies the HUD state's command block (act_commands.cpp): the team-mode flag, the steered member,
// an order at a point, the camera commands; recorded with the controlled member, the team-mode
// flag, the radar word, the ordered point, the pan words and the run flag.
void ACT_ApplyPlayerCommands(const HudState* state);
// Direct control of the selected member (g_ActiveSlot) taken and given back (act_control.cpp);
// every player stops at a level's end (act_damage.cpp).
void ACT_TakeDirectControl();
void ACT_ReleaseDirectControl();
void ACT_StopPlayersAtLevelEnd();
// The end of a network match halts every machine's world at once, where each character happens
// to be: the living players are stood (action 11) on every machine, so that a step that only one
// machine took (its own player's stand, which passes to the idle action at its next step and is
// never announced) leaves no machine apart.
void ACT_StandPlayersAtMatchEnd();
