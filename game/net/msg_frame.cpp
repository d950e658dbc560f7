// The per-frame step of a network game: registers the receiver, rebuilds the frame's caches, pumps
// the transport (a client before the comparison copy, the host after its corrections), runs the
// interface step, corrects and refreshes the player and NPC records from the world and hands over
// to the builder, which sends what changed since the previous frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "net/msg_cases.h"
#include "net/msg_frame.h"
#include "net/net.h"
#include "ui/gui.h"
#include "ui/hud.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "ui/hud_records.h"
#include "world/act.h"
#include "world/act_attack.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/cam.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/mdl_world.h"
#include "world/phy.h"
#include "world/snd_pos.h"

const char* const kMsgAnimNames[MSG_ANIM_COUNT] = {
    "walk", "run no weapon", "throw", "die", "die2", "fall back die", "Die on spot", "collapse", "recoil back",
    "recoil forward", "stand", "wryth", "start uzi shoot", "repeat uzi shoot", "end uzi shoot", "shotgun shoot",
    "start shotgun shoot", "repeat shotgun shoot", "end shotgun shoot", "start one hand shoot",
    "repeat one hand shoot", "end one hand shoot", "start default shoot", "repeat default shoot",
    "end default shoot",
};
int32_t g_MsgAnimIndex[MSG_ANIM_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
MsgCounters g_MsgCounters = {};
int32_t g_ObjectCountLast[MSG_OBJECT_COUNTS] = {};
int32_t g_ObjectRoundRobinId = 0;
int32_t g_MsgLevelAbandoned = 0;
int32_t g_MsgAttackRequested[MSG_PLAYERS] = {};

namespace {
constexpr int kFrameGameTypeZombies = 6;
constexpr int kFrameRespawnMs = 2000;
constexpr int kNetworkedNpcEnd = 60;  // NPC pool entries 20..59 are not networked and kept dead
constexpr float kFrameFullHealth = 64.0f;
constexpr int kFrameActionStand = 11;
constexpr int kFrameActionEndUzi = 22;
constexpr int kFrameActionUziSteer = 84;
constexpr int kFrameActionUziRepeat = 86;
constexpr int32_t kFrameUziRepeatMs = 50;
constexpr const char* kFrameNoStatus = "no message";
int32_t s_GameOverLast = 0;
// Per player index: the stored status is the clearing of a player that may not act (set with the
// status flag at the end of a frame, spent with it at the status application).
int32_t s_StatusCleared[MSG_PLAYERS] = {};
// How long each player's attack request has waited for its character to finish the last shot.
int32_t s_AttackWaitMs[MSG_PLAYERS] = {};
constexpr int32_t kAttackWaitMs = 1000;
// Per player index of a client: its player pressed Ctrl in the last frame (the press that the
// world step after it took or ignored).
int32_t s_AttackPressed[MSG_PLAYERS] = {};

// The command words of a status record (turn, move, use, spare, push, attack, run, kick).
void FrameCopyCommandWords(PlayerStatus& to, const PlayerStatus& from) {
    to.turnCommand = from.turnCommand;
    to.moveCommand = from.moveCommand;
    to.useCommand = from.useCommand;
    to.spareCommand = from.spareCommand;
    to.word5 = from.word5;
    to.pushCommand = from.pushCommand;
    to.attackCommand = from.attackCommand;
    to.runFlag = from.runFlag;
    to.kickCommand = from.kickCommand;
}

// The status application of one player. A player of this machine takes its command words from
// this machine's own input (the interface hands them to the character earlier in the frame, and a
// player under direct control that may not act has them cleared by the correction pass): a
// message about it (a health change, the host's echo of its own requests) must not replace this
// frame's walk or attack with the record's words. Only the clearing of a player that may not act
// reaches its commands too.
void FrameApplyStatus(int i, bool cleared) {
    CharacterControl* control = MSG_CachedControl(i);
    if (cleared || !control || !MSG_IsOwnedHere(i)) {
        ACT_SetPlayerStatus(i, &g_NetPlayers[i].status);
        return;
    }
    const CharacterControl own = *control;
    ACT_SetPlayerStatus(i, &g_NetPlayers[i].status);
    control->turnCommand = own.turnCommand;
    control->moveCommand = own.moveCommand;
    control->useCommand = own.useCommand;
    control->commandWord = own.commandWord;
    control->pushCommand = own.pushCommand;
    control->attackCommand = own.attackCommand;
    control->kickCommand = own.kickCommand;
    control->gait = own.gait;
}

bool FrameAmong(int value, std::initializer_list<int> values) {
    for (int v : values)
        if (v == value)
            return true;
    return false;
}

void FrameMarkAbandoned() {
    if (g_MsgLevelAbandoned)
        return;
    g_MsgLevelAbandoned = 1;
    if (g_LevelFrameCount > 30)
        g_LevelFrameCount = 0;
    // An open in-game panel (the confirm window) tells why the level ends.
    if (GUI_IsWindowOpen(g_ConfirmWindow))
        g_ConfirmWord = HUD_CONFIRM_MODE_LOST;
}

// The order words of the control that mirror the status words (turn, move, use, push, attack,
// kick); a partial clear leaves the turn word.
void FramePartialClear(CharacterControl* control, NetPlayerState& record) {
    control->moveCommand = 0;
    control->useCommand = 0;
    control->pushCommand = 0;
    control->attackCommand = 0;
    control->kickCommand = 0;
    record.orderB = record.orderC = record.orderD = record.orderE = record.orderF = record.orderG = 0;
    PlayerStatus& s = record.status;
    s.moveCommand = s.spareCommand = s.pushCommand = s.runFlag = s.kickCommand = 0;
}

void FrameFullClearRecord(NetPlayerState& record) {
    record.orderA = record.orderB = record.orderC = record.orderD = record.orderE = record.orderF = record.orderG = 0;
    record.directControl = 0;
    PlayerStatus& s = record.status;
    s.turnCommand = s.moveCommand = s.useCommand = s.spareCommand = 0;
    s.pushCommand = s.attackCommand = s.runFlag = s.kickCommand = 0;
}

void FrameFullClear(CharacterControl* control, NetPlayerState& record) {
    control->directControl = 0;
    control->turnCommand = 0;
    FramePartialClear(control, record);
    FrameFullClearRecord(record);
}

bool FrameDying(int action) {
    return action == 51 || action == 65;
}

// The model's "animation finished" state: a one-shot animation (loop mode 0) that has played to
// its end, where the animation step stops its clock (frame time 0) and holds the last frame. The
// loop-mode word alone cannot say it: it is 1 for every looping animation, which never finishes,
// and 0 for a one-shot animation from its first frame on.
bool FrameRanOut(const ModelInstance* instance) {
    return instance->loopMode == 0 && instance->frameMs == 0;
}

void FrameFillInventory(int index, NetPlayerState& record) {
    const CharacterControl* control = MSG_CachedControl(index);
    for (int e = 0; e < MSG_ITEM_ENTRIES; ++e) {
        if (!control) {
            record.entryKinds[e] = -1;
            record.entryObjects[e] = nullptr;
            record.entryCounts[e] = 0;
            continue;
        }
        const CharacterItem& item = control->items[e];
        record.entryKinds[e] = item.itemType == ACT_NO_ITEM ? -1 : int32_t(item.itemType);
        record.entryObjects[e] = item.itemBod;
        const WorldObjectControl* object = BOD_ObjectOf(item.itemBod);
        record.entryCounts[e] = object ? object->ammo : 0;
    }
    record.selectedEntry = record.status.selectedEntry;
    const int entry = record.selectedEntry;
    const WorldObjectControl* selected =
        control && entry > 0 && entry < MSG_ITEM_ENTRIES ? BOD_ObjectOf(control->items[entry].itemBod) : nullptr;
    record.selectedObjectId = selected && selected->netId != WO_NO_NET_ID ? int32_t(selected->netId) : -1;
}

// A character standing more than `depth` below the ground of its surface (lowered by its model's
// ground offset) has fallen out of the level; off every surface there is no ground to compare with.
bool FrameBelowGround(CharacterControl* control, const ModelInstance* instance, float depth) {
    const Vec3 at = BOD_PositionOf(control);
    const int32_t surface = LND_LocateSurface(int32_t(control->surface), &at);
    if (surface == 0)
        return false;  // off the landscape: no ground to compare with
    const double ground = LND_GetGroundHeight(&at, surface) - (instance ? ANM_GetGroundOffset(instance) : 0.0f);
    return double(at.y) < ground - double(depth);
}

// Step 14: the per-player correction pass.
void FrameCorrectPlayer(int i) {
    CharacterControl* control = MSG_CachedControl(i);
    if (!control)
        return;
    Bod* bod = g_PlayerBods[i];
    NetPlayerState& record = g_NetPlayers[i];
    const bool local = MSG_IsLocalPlayerId(control->playerId) != 0;
    ModelInstance* instance = MSG_CachedInstance(i);
    AICharacter* ai = MSG_CachedAi(i);
    const int action = int(control->head.action);
    if (instance) {
        if (!control->directControl && FrameRanOut(instance) && ai && ai->health > 0.0f &&
            !FrameAmong(action, {25, 36, 37, 1, 2, 18, 11, 16, 17, 75, 74, 71, 65, 64, 57, 58, 50, 51, 39, 40}) &&
            !ai->aiDrives)
            control->head.action = 11;
        const int32_t playing = instance->animation;
        const bool walk = playing >= 0 && playing == g_MsgAnimIndex[MSG_ANIM_WALK];
        const bool run = playing >= 0 && playing == g_MsgAnimIndex[MSG_ANIM_RUN_NO_WEAPON];
        // The end of a firing sequence waits for its animation to end: a loop word that the
        // owner's animation message left set would hold it for ever.
        if (instance->loopMode == 1 && FrameAmong(int(control->head.action), {20, 21, 22}))
            instance->loopMode = 0;
        // The owner's messages put the copy into the uzi's repeat animation: the copy's action
        // follows (the loop end on the last frame, the repeat's frame speed), or the end of the
        // burst stands it down.
        const int32_t repeatUzi = g_MsgAnimIndex[MSG_ANIM_REPEAT_UZI_SHOOT];
        if (repeatUzi >= 0 && playing == repeatUzi && instance->kind == MDL_KIND_SKINNED && instance->model.skinned &&
            repeatUzi < MDL_GetAnimationCount(instance)) {
            if (control->head.action == kFrameActionUziSteer) {
                const int32_t last = instance->model.skinned->animations[repeatUzi].lastFrame;
                ANM_SetFrameCallback(instance, last, &ACT_UziLoopEnd, reinterpret_cast<uintptr_t>(bod));
                instance->frameMs = kFrameUziRepeatMs;
                BOD_SetAction(bod, kFrameActionUziRepeat);
            } else if (control->head.action == kFrameActionEndUzi) {
                BOD_SetAction(bod, kFrameActionStand);
            }
        }
        if ((walk || run) && !control->directControl && !FrameAmong(action, {1, 2, 11, 17, 16, 18, 50, 51, 65}))
            BOD_SetAction(bod, walk ? 1 : 2);
    }
    // The refill from the character keeps the command words stored since the last application
    // (a client's pump has already run this frame): the application further on hands them over.
    if (record.statusReceived) {
        const PlayerStatus stored = record.status;
        ACT_GetPlayerStatus(i, &record.status);
        FrameCopyCommandWords(record.status, stored);
    } else {
        ACT_GetPlayerStatus(i, &record.status);
    }
    FrameFillInventory(i, record);
    if (local)
        record.directControl = int32_t(control->directControl);
    if (APP_GetLevelFrameCount() > 5 && !NET_IsHost()) {
        const Vec3 at = BOD_PositionOf(control);
        if (LND_GetGroundHeight(&at, int32_t(control->surface)) - 10.0 > double(at.y))
            ACT_DropAllItems(bod, 1);
    }
    if (ai)
        record.health = ai->health;
    // A character of this machine takes its commands from this machine's interface in every
    // frame, and the partial clear would take its walk from it in every frame: its direct-control
    // word (set again when its player takes it over after the level's start, by its member key or
    // its face) is cleared as the level start's is, so that its player walks on.
    if (control->directControl) {
        FramePartialClear(control, record);
        if (!record.respawnArmed || FrameDying(int(control->head.action)) || (ai && record.health < 1.0f) || local)
            FrameFullClear(control, record);
    }
    if (ai && ai->aiDrives == 1 && MSG_GetPlayerFlag(control->playerId))
        ai->aiDrives = 0;
}

// Step 24: one networked NPC's record from the world.
void FrameFillNpc(int k) {
    NetNpcState& record = g_NetNpcs[k];
    Bod* bod = g_NpcBods[k];
    CharacterControl* control = g_MsgFrameCache.npcs[k].controlPresent ? BOD_CharacterOf(bod) : nullptr;
    if (!control)
        return;
    AICharacter* ai = g_MsgFrameCache.npcs[k].aiPresent ? static_cast<AICharacter*>(control->ai) : nullptr;
    ModelInstance* instance = g_MsgFrameCache.npcs[k].instancePresent ? control->instance : nullptr;
    if (ai && !bod->active)
        ai->aiDrives = 0;
    const bool client = !NET_IsHost();
    if (client && APP_GetMultiplayerGameType() == kFrameGameTypeZombies && FrameBelowGround(control, instance, 50.0f)) {
        control->dead = 1;
        bod->active = 0;
        if (ai)
            ai->health = 0.0f;
    }
    if (client && instance && !g_Match.halted)
        ANM_Update(instance);
    record.dead = int32_t(control->dead);
    const Vec3 at = BOD_PositionOf(control);
    record.position[0] = ai ? at.x : 0.0f;
    record.position[1] = ai ? at.y : 0.0f;
    record.position[2] = ai ? at.z : 0.0f;
    record.heading = control->heading;
    record.animIndex = instance ? instance->animation : 0;
    record.animSpeed = instance ? instance->frameMs : 0;
    record.animFinished = instance ? instance->loopMode : 0;
    record.animTime = ai && instance ? instance->startTime : 0;
    record.aiState = ai ? int32_t(ai->state) : 0;
    record.target[0] = record.target[1] = record.target[2] = -1.0f;
    record.targetPlayer = -1;
    if (ai && ai->state == AI_WALK) {
        record.target[0] = ai->steerX;
        record.target[2] = ai->steerZ;
    }
    if (ai && ai->state == AI_ATTACK)
        for (int i = 0; i < MSG_PLAYERS; ++i)
            if (const CharacterControl* player = BOD_CharacterOf(g_PlayerBods[i]))
                if (ai->target && player->ai == ai->target)
                    record.targetPlayer = i;
    record.health = ai ? ai->health : 0.0f;
}

// Step 25: one player's record from its character.
void FrameFillPlayer(int i) {
    CharacterControl* control = MSG_CachedControl(i);
    if (!control)
        return;
    NetPlayerState& record = g_NetPlayers[i];
    ModelInstance* instance = MSG_CachedInstance(i);
    AICharacter* ai = MSG_CachedAi(i);
    const bool host = NET_IsHost() != 0;
    if (instance) {
        MSG_TurnCharacter(control, ai, control->heading);
        ANM_Update(instance);
    }
    if (ai) {
        if (!host && ai->health > 0.0f) {
            ai->state = AI_IDLE;
            ai->aiDrives = 0;
        }
        const float last = g_NetPlayersLast[i].health;
        const float health = ai->health;
        record.status.healthPercent = int32_t(health * (1.0f / kFrameFullHealth) * 100.0f);
        record.health = health;
        if (last <= 1.0f && health > 1.0f && ai->state != AI_CLIMB)
            APP_RefreshDirectControl(control->playerId);
        if (health <= 1.0f) {
            ai->aiDrives = 1;
            if (APP_GetMultiplayerGameType() == kFrameGameTypeZombies && FrameBelowGround(control, instance, 0.0f)) {
                control->dead = 1;
                g_PlayerBods[i]->active = 0;
                ai->health = 0.0f;
            }
        }
        const bool flag = MSG_GetPlayerFlag(control->playerId) != 0;
        const uint32_t state = ai->state;
        if (state != AI_IDLE && state != AI_DYING && state != AI_CLIMB && flag) {
            ai->state = AI_IDLE;
            ai->aiDrives = 0;
        } else {
            if (host && state == AI_WALK && control->head.action != 0)
                BOD_SetAction(g_PlayerBods[i], 0);
            if (FrameAmong(int(state), {1, 2, 3, 4, 5, 9}))
                ai->aiDrives = 1;
            if (state == AI_IDLE)
                ai->aiDrives = 0;
        }
        record.aiState = int32_t(ai->state);
        record.motion[0] = ai->orderPoint.x;
        record.motion[1] = ai->orderPoint.y;
        record.motion[2] = ai->orderPoint.z;
    }
    Vec3 at = BOD_PositionOf(control);
    // A client holds back the position of a player whose place the host sent this frame, so as
    // not to echo it. The record still holds that place here: a character that has moved on from
    // it since (this frame's move step after a respawn's place) is at a place the host does not
    // know, and no later frame would see it change, so it goes out now.
    if (record.positionReceived &&
        (at.x != record.position[0] || at.y != record.position[1] || at.z != record.position[2]))
        record.positionReceived = 0;
    if (at.x <= 0.0f && at.z <= 0.0f) {
        // A character at the origin corner has not been placed yet: it keeps its last position.
        at.x = g_NetPlayersLast[i].position[0];
        at.z = g_NetPlayersLast[i].position[2];
        BOD_SetPosition(control, at);
    }
    record.position[0] = at.x;
    record.position[1] = at.y;
    record.position[2] = at.z;
    record.heading = control->heading;
    MSG_StartHeldAnimation(i);
    if (instance) {
        record.animState = instance;
        record.animIndex = instance->animation;
        record.animSpeed = instance->frameMs;
        record.animFinished = instance->loopMode;
        // A client's own player that still lies dead holds the host's animation for it (the stand
        // of its respawn, ahead of the health that brings it back). The host's copy already plays
        // that animation and lives: the record names it, as what this machine plays from the
        // frame its health is back. The death pose would otherwise go out as the player's own
        // animation, and the host's living copy lay down on the ground again.
        if (!host && record.heldFor == instance && MSG_IsOwnedHere(i)) {
            record.animIndex = record.heldAnim;
            record.animSpeed = record.heldSpeed;
            record.animFinished = record.heldLoop;
        }
    }
    record.action = int32_t(control->head.action);
}

// Step 26: the in-game team slots into the records of their player indexes.
void FrameCopyTeamSlots() {
    for (const TeamSlot& slot : g_TeamSlots) {
        const int i = MSG_PlayerIdIndex(slot.characterId);
        if (slot.characterId < 0 || i < 0)
            continue;
        NetPlayerState& record = g_NetPlayers[i];
        record.teamMark = slot.blocked;
        record.memberIndex = slot.selected;
        record.orderA = slot.turnRequest;
        record.orderB = slot.moveRequest;
        record.orderC = slot.useRequest;
        record.orderD = slot.runOff;
        record.orderE = slot.spareRequest;
        record.orderF = slot.controlRequest;
        record.orderG = slot.altRequest;
        record.directControl = slot.controlFlag;
        record.selectedEntry = slot.currentEntry;
        const int entry = slot.currentEntry;
        const WorldObjectControl* object =
            entry > 0 && entry < MSG_ITEM_ENTRIES ? BOD_ObjectOf(slot.carriedBods[entry]) : nullptr;
        record.selectedObjectId = object && object->netId != WO_NO_NET_ID ? int32_t(object->netId) : -1;
        PlayerStatus& s = record.status;
        const PlayerStatus& from = slot.status;
        s.turnCommand = from.turnCommand;
        s.moveCommand = from.moveCommand;
        s.useCommand = from.useCommand;
        s.spareCommand = from.spareCommand;
        s.word5 = from.word5;
        s.pushCommand = from.pushCommand;
        s.attackCommand = from.attackCommand;
        s.runFlag = from.runFlag;
        s.kickCommand = from.kickCommand;
        s.healthPercent = from.healthPercent;
        const AICharacter* ai = MSG_CachedAi(i);
        record.health = ai ? ai->health : 0.0f;
    }
}

void FrameAdvanceCounters() {
    auto step = [](int32_t& counter, int32_t limit) {
        if (++counter > limit)
            counter = 0;
    };
    step(g_MsgCounters.every46, 45);
    step(g_MsgCounters.every2, 1);
    step(g_MsgCounters.every251A, 250);
    step(g_MsgCounters.every251B, 250);
    step(g_MsgCounters.every501B, 500);
    step(g_MsgCounters.every201, 200);
    step(g_MsgCounters.every1001, 1000);
    step(g_MsgCounters.every51, 50);
}

void FrameCopyToPrevious() {
    std::memcpy(g_NetNpcsLast, g_NetNpcs, sizeof g_NetNpcs);
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        NetPlayerState& now = g_NetPlayers[i];
        NetPlayerState& last = g_NetPlayersLast[i];
        void* const lastState = last.animState;
        last = now;
        last.animStatePrev = lastState;
        last.animState = now.animStatePrev;
        now.animStatePrev = now.animState;
        // The status flag is not cleared here: what set it (a message of this frame's pump on a
        // client, which comes before this copy, or the last frame's clearing of a record that may
        // not act) is read by the application of the status further on, which clears it.
    }
}
}  // namespace

void MSG_RebuildAnimCache() {
    for (int32_t& index : g_MsgAnimIndex)
        index = -1;
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        const ModelInstance* instance = MSG_CachedInstance(i);
        if (!instance)
            continue;
        if (instance->kind == MDL_KIND_SKINNED && instance->model.skinned) {
            const SkinnedModel* model = instance->model.skinned;
            const int count = MDL_GetAnimationCount(instance);
            for (int a = 0; a < count; ++a)
                for (int n = 0; n < MSG_ANIM_COUNT; ++n)
                    if (std::strncmp(model->animations[a].name, kMsgAnimNames[n], sizeof model->animations[a].name) ==
                        0)
                        g_MsgAnimIndex[n] = a;
        }
        return;
    }
}

bool MSG_IsDeathAnimation(int32_t index) {
    if (index < 0)
        return false;
    for (int n = MSG_ANIM_DIE; n <= MSG_ANIM_COLLAPSE; ++n)
        if (g_MsgAnimIndex[n] == index)
            return true;
    return false;
}

bool MSG_IsShootingAnimation(int32_t index) {
    if (index < 0)
        return false;
    for (int n = MSG_ANIM_FIRST_SHOOTING; n < MSG_ANIM_COUNT; ++n)
        if (g_MsgAnimIndex[n] == index)
            return true;
    return false;
}

void MSG_ForgetAttackRequests() {
    for (int32_t& attack : g_MsgAttackRequested)
        attack = 0;
    for (int32_t& wait : s_AttackWaitMs)
        wait = 0;
    for (int32_t& pressed : s_AttackPressed)
        pressed = 0;
}

void MSG_ResetFrameStateForTests() {
    g_MsgCounters = {};
    std::memset(g_ObjectCountLast, 0, sizeof g_ObjectCountLast);
    g_ObjectRoundRobinId = 0;
    g_MsgLevelAbandoned = 0;
    s_GameOverLast = 0;
    for (int32_t& cleared : s_StatusCleared)
        cleared = 0;
    MSG_ForgetAttackRequests();
    for (int32_t& index : g_MsgAnimIndex)
        index = -1;
}

int MSG_FrameUpdate() {
    TRC_Trace("MSG_FrameUpdate");
    g_WOAnnounce = 1;
    for (int slot = 0; slot < NET_MAX_SLOTS; ++slot)
        NET_SetHandler(slot, &MSG_Receive);
    const bool active = APP_IsLevelActive() != 0;
    if (active && !NET_GetPlayerName(0))
        FrameMarkAbandoned();
    MSG_RebuildFrameCache();
    MSG_RebuildAnimCache();
    g_HudStatusText = kFrameNoStatus;
    for (NetPlayerState& record : g_NetPlayers) {
        record.orderA = record.orderB = record.orderC = 0;
        record.orderD = 1;
        record.positionReceived = 0;
    }
    const bool host = NET_IsHost() != 0;
    MSG_BeginHolding(active);
    // What came before the level ran is received first, as the start of this frame's pump.
    if (!host) {
        if (active)
            MSG_ReceiveHeld();
        NET_Pump();
    }
    FrameCopyToPrevious();
    const int32_t gameOverBefore = s_GameOverLast;
    // The end-of-game handshake's flag holds 1 or nothing.
    if (g_Match.gameEndSeen != 1)
        g_Match.gameEndSeen = 0;
    Bod* bodsBefore[BOD_PLAYER_SLOTS];
    std::copy(std::begin(g_PlayerBods), std::end(g_PlayerBods), bodsBefore);
    GUI_Tick();
    // The interface step ended the level (and may have started the next match's): the frame's
    // caches name the characters of the level that is gone, and the rest of the frame would
    // count the whole load as game time (the respawn armed before the new level's first frame).
    // The new level's first frame is the next one.
    if (active && !std::equal(std::begin(g_PlayerBods), std::end(g_PlayerBods), bodsBefore))
        return 1;
    if (active)
        for (int i = 0; i < MSG_PLAYERS; ++i)
            FrameCorrectPlayer(i);
    if (host) {
        if (active)
            MSG_ReceiveHeld();
        NET_Pump();
    }
    if (!active) {
        // A level that started in this frame holds no more once the frame is over: the next
        // frame builds its cache in the level.
        MSG_EndStartFrame();
        return 1;
    }

    Vec3 target;
    CAM_GetTarget(&target);
    const float listener[3] = {target.x, target.y, target.z};
    SND_UpdateEmitters(listener);
    // Health is the AI record's: a character without one has no health to fall below 1.
    for (int i = 0; i < MSG_PLAYERS; ++i)
        if (ModelInstance* instance = MSG_CachedInstance(i))
            if (MSG_CachedAi(i) && g_NetPlayers[i].health < 1.0f)
                instance->loopMode = 0;
    // Players of a machine that has left go down.
    for (int slot = 0; slot < GUI_MAX_SLOTS; ++slot) {
        if (NET_GetPlayerName(slot))
            continue;
        for (int32_t id : g_Match.slotPlayerIds[slot]) {
            const int p = id == -1 ? -1 : MSG_PlayerIdIndex(id);
            if (p < 0 || !MSG_CachedPlayer(p))
                continue;
            ACT_DropAllItems(g_PlayerBods[p], 1);
            if (CharacterControl* control = MSG_CachedControl(p)) {
                control->dead = 1;
                g_PlayerBods[p]->active = 0;
            }
            if (AICharacter* ai = MSG_CachedAi(p)) {
                ai->aiDrives = 0;
                ai->health = 0.0f;
            }
        }
    }
    if (APP_GetMultiplayerGameType() == kFrameGameTypeZombies) {
        int named = 0;
        for (int slot = 0; slot < GUI_MAX_SLOTS; ++slot)
            named += NET_GetPlayerName(slot) ? 1 : 0;
        if (named == 1)
            FrameMarkAbandoned();
        else
            g_MsgLevelAbandoned = 0;
    }
    // The status stored since the last application (received, or cleared for a player that may
    // not act) goes to the character; the flag lives until here, and is spent here, so that a
    // client's pump at the start of the frame and the clearing at the end of the last one both
    // reach the character.
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        const MsgPlayerCache* entry = MSG_CachedPlayer(i);
        const bool apply = g_NetPlayers[i].statusReceived != 0;
        const bool cleared = s_StatusCleared[i] != 0;
        g_NetPlayers[i].statusReceived = 0;
        s_StatusCleared[i] = 0;
        if (!entry)
            continue;
        if (apply)
            FrameApplyStatus(i, cleared);
        if (MSG_CachedAi(i))
            PHY_MoveCharacter(entry->bod);
    }
    FrameAdvanceCounters();
    for (int k = MSG_NPCS; k < kNetworkedNpcEnd && k < BOD_NPC_POOL; ++k) {
        Bod* bod = g_NpcBods[k];
        CharacterControl* control = BOD_CharacterOf(bod);
        if (!control)
            continue;
        bod->active = 0;
        control->dead = 1;
        if (AICharacter* ai = static_cast<AICharacter*>(control->ai)) {
            ai->health = 0.0f;
            ai->aiDrives = 0;
        }
    }
    for (int k = 0; k < MSG_NPCS; ++k)
        FrameFillNpc(k);
    // The match end as this machine sees it: the host's own end sets matchEnded (APP_EndMatch),
    // and a client takes the same state from the host's match-end message. The message goes out
    // once, from the host only, in the frame in which its match has ended: watching the game-over
    // flag alone, which nothing on the host sets, no machine ever sent it. A match end cleared by
    // the host's key sends nothing (the receiver would take any match-end message for an end).
    s_GameOverLast = g_Match.matchEnded || g_Match.gameOver ? 1 : 0;
    for (int i = 0; i < MSG_PLAYERS; ++i)
        FrameFillPlayer(i);
    FrameCopyTeamSlots();
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        CharacterControl* control = MSG_CachedControl(i);
        bool attack = g_MsgAttackRequested[i] != 0;
        g_MsgAttackRequested[i] = 0;
        if (!control)
            continue;
        // A client's request is an attack that its player's character started, from the idle,
        // a walk, a run or a turn (the only actions that take one), when its last shot or blow
        // was over. The host's copy, a little behind, may still be in that shot, its finish
        // (20, 21, 22) or the stand after it (11): the request waits until the copy stands free
        // as the client's character did (at most a second), so that the copy strikes once for
        // each attack of the client's character, never for a press that it ignored.
        // Only the host acts on a client's request, for a character it does not own.
        attack = attack && host && !MSG_IsOwnedHere(i);
        if (attack && !FrameAmong(int(control->head.action), {18, 1, 2, 74, 75})) {
            const bool waits = s_AttackWaitMs[i] < kAttackWaitMs;
            const int32_t step = std::max<int32_t>(int32_t(g_GameClock.nowMs - g_GameClock.previousMs), 1);
            s_AttackWaitMs[i] = waits ? s_AttackWaitMs[i] + step : 0;
            g_MsgAttackRequested[i] = waits ? 1 : 0;
            attack = false;
        } else {
            s_AttackWaitMs[i] = 0;
        }
        NetPlayerState& record = g_NetPlayers[i];
        const int32_t pressed = record.orderF;  // this frame's Ctrl, from the team slot
        if (control->directControl)
            FramePartialClear(control, record);
        // A client asks the host for an attack only when its own character started one: the
        // Ctrl of the last frame that the world step took (a press in the middle of a shot or
        // blow starts nothing here, and must start nothing on the host).
        if (!host && MSG_IsOwnedHere(i)) {
            record.orderF = s_AttackPressed[i] && control->attackTaken ? 1 : 0;
            s_AttackPressed[i] = pressed;
        }
        control->attackTaken = 0;
        // A client's attack request (host only): after the clearing, for the world step.
        if (attack)
            control->attackCommand = 1;
        const bool down = MSG_CachedAi(i) && record.health < 1.0f;
        if (!(record.respawnArmed && !FrameDying(int(control->head.action)) && !down)) {
            FrameFullClearRecord(record);
            record.statusReceived = 1;
            s_StatusCleared[i] = 1;
        }
    }
    const int32_t elapsed = g_GameClock.nowMs - g_GameClock.previousMs;
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        NetPlayerState& record = g_NetPlayers[i];
        if (record.respawnArmed)
            continue;
        record.respawnTimer += elapsed;
        if (record.respawnTimer > kFrameRespawnMs) {
            record.respawnTimer = 0;
            record.respawnArmed = g_NetPlayersLast[i].respawnArmed = 1;
        }
    }
    MSG_FormatEventLine();
    MSG_BuildAndSend(s_GameOverLast != 0 && gameOverBefore == 0);
    return 1;
}
