// Death and damage: killing a character (the only place where health reaches 0 and a death kind
// is chosen), the damage routines, dropping everything a character carries, the dying and death
// actions (9, 10, 23), the deadly surfaces, and stopping the players at a level's end.
#include <cstring>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "net/net.h"
#include "world/act.h"
#include "world/act_support.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod_record.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world/wo_slots.h"
#include "world/world_label.h"

int32_t g_FriendlyFire = 0;

namespace {
// Each dropped item turns a further kDropFan (pi/8, 22.5 degrees) from the one before, so with
// heading 0 three items land at pi/8, pi/4 and 3pi/8.
constexpr float kDamagePi = 3.14159265f;
constexpr float kDropFan = kDamagePi / 8.0f;
constexpr uint32_t kChainsawType = 13;
constexpr int kDeathDefault = 2;
constexpr int kDeathBlowBehind = 3;
constexpr int kDeathBlowFront = 4;
constexpr int kDeathChainsaw = 6;
constexpr float kKillReport = 64.0f;
constexpr float kBlowReport = 128.0f;
constexpr int32_t kAiStateDyingKill = 3;
// ACT_SetLimbsRestoreTimer puts the restore time this many milliseconds ahead, and
// ACT_PlayerFrameStep restores the limbs once the game clock has passed it.
constexpr int32_t kLimbsBackMs = 5000;
constexpr int kWaterLevel = 0;
constexpr int kCementLevel = 1;
constexpr float kCementDepth = -456.0f;
constexpr float kCementHitDistance = 260.0f;

// On a network machine that is not the host, the damage routines change nothing and return 0.
bool OnNetworkClient() {
    return ACT_IsNetworkGame() && !NET_IsHost();
}

// In single player the focus character's death ends the player's direct control.
void EndControlOfFocus(Bod* bod) {
    if (!ACT_IsNetworkGame() && bod == g_FocusBod)
        APP_EndDirectControl();
}

// Subtracts, clamps at 0; 1 when the health fell below 1.
int Subtract(AICharacter* ai, int amount) {
    // Health may first go below zero and is then clamped: with health 5 and amount 7 it becomes
    // -2, then 0, and the result is 1.
    ai->health -= float(amount);
    if (ai->health < 1.0f) {
        ai->health = 0.0f;
        return 1;
    }
    return 0;
}

// Every carried entry goes back into the world through its drop callback, each turned `fan`
// further than the one before (from the character's heading).
void DropEntries(Bod* bod, CharacterControl* control, float fan) {
    // Slot 0 is never dropped. The first carried entry gets heading plus fan, and each later one
    // adds another fan.
    control->dropHeading = control->heading;
    for (int slot = 1; slot < ACT_ITEM_SLOTS; ++slot) {
        CharacterItem& entry = control->items[slot];
        if (entry.itemType == ACT_NO_ITEM)
            continue;
        control->dropHeading += fan;
        Bod* objectBod = entry.itemBod;
        // Emptied first: a drop callback that chooses the current weapon again sees it gone.
        entry.itemType = ACT_NO_ITEM;
        entry.itemBod = nullptr;
        // An entry whose bod has no object record is still emptied but nothing is dropped.
        if (WorldObjectControl* object = BOD_ObjectOf(objectBod)) {
            object->dropHeading = control->dropHeading;
            WODropFromCharacter(bod, objectBod);
        }
    }
}

void Kill(Bod* bod, const WorldObjectControl* item, int kind, int corpseFlag, bool report) {
    CharacterControl* control = BOD_CharacterOf(bod);
    AICharacter* ai = ACT_AiOf(control);
    // A character already marked dead (ACT_Death sets that flag) or without an AI record is
    // ignored, so a second kill changes nothing.
    if (!control || control->dead || !ai)
        return;
    if (report && ACT_IsNetworkGame())
        AI_OnDamaged(ai, ai, kKillReport);
    control->inReaction = 0;
    ai->health = 0.0f;
    EndControlOfFocus(bod);
    ACT_DropAllItems(bod, 0);
    // Kind 1 asks for a choice by weapon: a real item whose first word is the chainsaw type gives
    // kind 6, and anything else, bare hands included, gives kind 2.
    if (kind == 1)
        kind = item && item != WO_BARE_HANDS && item->head.firstWord == kChainsawType ? kDeathChainsaw : kDeathDefault;
    if (kind != 0) {
        ai->deathKind = kind;
        AI_BeginDying(bod);
        return;
    }
    // With kind 0 no dying starts. The body becomes a corpse only when corpseFlag is 1, and never
    // on a network client.
    if (corpseFlag == 1 && !OnNetworkClient())
        AI_SetDyingDead(bod);
}

// A kill by a blow or the chainsaw: the kind is given or chosen by the direction of the blow.
void KillByHit(Bod* victim, Bod* attacker, float report, int kind) {
    CharacterControl* control = BOD_CharacterOf(victim);
    AICharacter* ai = ACT_AiOf(control);
    if (!control || !ai)
        return;
    if (ACT_IsNetworkGame())
        AI_OnDamaged(ai, ai, report);
    control->inReaction = 0;
    ai->health = 0.0f;
    EndControlOfFocus(victim);
    // Only players and humans drop what they carry here. Unlike Kill, the dead flag is not
    // checked.
    if (victim->classMask & (BOD_CLASS_PLAYER | BOD_CLASS_HUMAN))
        ACT_DropAllItems(victim, 0);
    if (kind == 0) {
        const CharacterControl* by = BOD_CharacterOf(attacker);
        const float d = by ? by->heading - control->heading : 0.0f;
        // d is the attacker's heading minus the victim's. For example, headings pi and 0 give d =
        // pi, so kind 4 (front). Headings 0.2 and 0 give d = 0.2, so kind 3 (behind). d is not
        // wrapped into a range before the test.
        kind = d <= -kDamagePi / 2.0f || d >= kDamagePi / 2.0f ? kDeathBlowFront : kDeathBlowBehind;
    }
    ai->deathKind = kind;
    AI_BeginDying(victim);
}
}  // namespace

void ACT_KillCharacter(Bod* bod, const WorldObjectControl* item, int kind, int corpseFlag) {
    TRC_Trace("ACT_KillCharacter", "%s,%s,%d,%d", BOD_TraceLabel(bod), item ? "item" : "none", kind, corpseFlag);
    Kill(bod, item, kind, corpseFlag, true);
}

void ACT_KillCharacterRemote(Bod* bod, const WorldObjectControl* item, int kind, int corpseFlag) {
    // Unlike ACT_KillCharacter, the kind is range-checked and no network damage report is made.
    if (!bod || kind < 0 || kind >= ACT_DEATH_KINDS)
        return;
    TRC_Trace("ACT_KillCharacterRemote", "%s,%s,%d,%d", BOD_TraceLabel(bod), item ? "item" : "none", kind,
              corpseFlag);
    Kill(bod, item, kind, corpseFlag, false);
}

void ACT_KillByBlow(Bod* victim, Bod* attacker) {
    TRC_Trace("ACT_KillByBlow", "%s", BOD_TraceLabel(victim));
    KillByHit(victim, attacker, kBlowReport, 0);
}

void ACT_KillByChainsaw(Bod* victim, Bod* attacker) {
    TRC_Trace("ACT_KillByChainsaw", "%s", BOD_TraceLabel(victim));
    KillByHit(victim, attacker, kKillReport, kDeathChainsaw);
}

// The result is 1 whenever the damage was taken, not whether the character died. With health
// already 0, nothing is subtracted but the kill is asked for again.
int ACT_DamageCharacter(Bod* bod, int amount, int kind) {
    TRC_Trace("ACT_DamageCharacter", "%s,%d,%d", BOD_TraceLabel(bod), amount, kind);
    AICharacter* ai = ACT_AiOf(BOD_CharacterOf(bod));
    if (OnNetworkClient() || !ai)
        return 0;
    if (ACT_IsNetworkGame())
        AI_OnDamaged(ai, ai, float(amount));
    if (ai->health != 0.0f) {
        ai->health -= float(amount);
        AI_OnHurt(ai);
    }
    if (ai->health < 1.0f) {
        ai->health = 0.0f;
        ACT_KillCharacter(bod, nullptr, kind, 1);
    }
    return 1;
}

// Same as ACT_DamageCharacter, but without the network damage report.
int ACT_DamageNoScore(Bod* bod, int amount, int kind) {
    TRC_Trace("ACT_DamageNoScore", "%s,%d,%d", BOD_TraceLabel(bod), amount, kind);
    AICharacter* ai = ACT_AiOf(BOD_CharacterOf(bod));
    if (OnNetworkClient() || !ai)
        return 0;
    if (ai->health != 0.0f) {
        ai->health -= float(amount);
        AI_OnHurt(ai);
    }
    if (ai->health < 1.0f) {
        ai->health = 0.0f;
        ACT_KillCharacter(bod, nullptr, kind, 1);
    }
    return 1;
}

// This never kills: it returns 1 when health fell below 1 and leaves the death to the caller.
int ACT_Damage(Bod* bod, int amount) {
    TRC_Trace("ACT_Damage", "%s,%d", BOD_TraceLabel(bod), amount);
    AICharacter* ai = ACT_AiOf(BOD_CharacterOf(bod));
    if (OnNetworkClient() || !ai)
        return 0;
    const int fell = Subtract(ai, amount);
    AI_OnHurt(ai);
    return fell;
}

int ACT_DamageSilent(Bod* bod, int amount) {
    AICharacter* ai = ACT_AiOf(BOD_CharacterOf(bod));
    if (OnNetworkClient() || !ai)
        return 0;
    return Subtract(ai, amount);
}

// Unlike the other routines, this also subtracts on a network client, and nobody is notified.
int ACT_DamageAnywhere(Bod* bod, int amount) {
    AICharacter* ai = ACT_AiOf(BOD_CharacterOf(bod));
    return ai ? Subtract(ai, amount) : 0;
}

void ACT_ReportHealth(Bod* bod) {
    AICharacter* ai = ACT_AiOf(BOD_CharacterOf(bod));
    if (!OnNetworkClient() && ai)
        AI_OnHurt(ai);
}

int ACT_SurfaceDamage(Bod* bod, int amount) {
    TRC_Trace("ACT_SurfaceDamage", "%s,%d", BOD_TraceLabel(bod), amount);
    AICharacter* ai = ACT_AiOf(BOD_CharacterOf(bod));
    // A character already at 0 health takes no surface damage.
    if (!ai || OnNetworkClient() || ai->health == 0.0f)
        return 0;
    return Subtract(ai, amount);
}

// The result is 1 while the character is on the level's deadly surface, even when no kill happens.
int ACT_SurfaceDeath(Bod* bod, const TraceHit* hit) {
    const CharacterControl* control = BOD_CharacterOf(bod);
    const LandscapeObject* object = hit ? LND_GetObjectByIndex(hit->object) : nullptr;
    if (!control || !object)
        return 0;
    // "water" is a prefix match on level 0, while "wet cement" must match exactly on level 1 and
    // also needs the transform word below kCementDepth.
    if (g_LevelNumber == kWaterLevel && std::strncmp(object->name, "water", 5) == 0) {
        ACT_KillCharacter(bod, nullptr, kDeathDefault, 1);
        return 1;
    }
    if (g_LevelNumber == kCementLevel && std::strcmp(object->name, "wet cement") == 0 &&
        control->transform.m[10] < kCementDepth) {
        // In cement below that depth, a trace hit farther than 260 kills. A nearer hit still
        // returns 1 without killing.
        if (hit->distance > kCementHitDistance)
            ACT_KillCharacter(bod, nullptr, kDeathDefault, 1);
        return 1;
    }
    return 0;
}

void ACT_DropAllItems(Bod* bod, int remote) {
    CharacterControl* control = BOD_CharacterOf(bod);
    if (!control)
        return;
    control->selectedSlot = 0;
    // In network games every item drops at the same heading (fan 0). The selected slot is zeroed
    // both before and after, so drop callbacks see no weapon and none stays selected afterwards.
    DropEntries(bod, control, ACT_IsNetworkGame() ? 0.0f : kDropFan);
    control->selectedSlot = 0;
    // Only a player character's drop is told: the receiver looks the id up among the players, and
    // an NPC's id is its kind, which could name a player.
    if (!ACT_IsNetworkGame() || remote || bod->classMask != BOD_CLASS_PLAYER)
        return;
    // The byte after the message id holds only the low 8 bits of the player id, and any remaining
    // bytes stay zero.
    uint8_t message[ACT_MSG_DROP_ALL_BYTES] = {ACT_MSG_DROP_ALL, uint8_t(control->playerId & 0xFF)};
    NET_Broadcast(APP_GetLocalPlayerSlot(), message, ACT_MSG_DROP_ALL_BYTES);
}

void ACT_SetLimbsRestoreTimer(CharacterControl* control) {
    if (control)
        control->limbsRestoreAt = g_GameClock.nowMs + kLimbsBackMs;
}

// The result is 2 when a - b lies strictly inside (-pi/2, pi/2), otherwise 1. For example, 0.5 and
// 0 give 2, while 2 and 0 give 1. Exactly pi/2 gives 1, matching the front death in KillByHit.
int ACT_HitSide(float a, float b) {
    const float d = a - b;
    return d > -kDamagePi / 2.0f && d < kDamagePi / 2.0f ? 2 : 1;
}

void ACT_StopPlayersAtLevelEnd() {
    TRC_Trace("ACT_StopPlayersAtLevelEnd");
    for (Bod* bod : g_PlayerBods) {
        CharacterControl* control = BOD_CharacterOf(bod);
        if (!control)
            continue;
        // The selected weapon's sound emitter is stopped and cleared for dead players too.
        if (ACT_HasSelectedObject(control)) {
            Bod* weaponBod = control->items[control->selectedSlot].itemBod;
            if (WorldObjectControl* weapon = BOD_ObjectOf(weaponBod); weapon && weapon->emitter) {
                SND_StopEmitter(weaponBod);
                weapon->emitter = nullptr;
            }
        }
        // Only living players stand and have their attack and use commands cleared, so a dying
        // player keeps its action.
        if (ACT_Health(control) >= 1.0f) {
            BOD_SetAction(bod, ACTION_STAND);
            control->attackCommand = 0;
            control->useCommand = 0;
        }
    }
}

void ACT_StandPlayersAtMatchEnd() {
    for (Bod* bod : g_PlayerBods) {
        CharacterControl* control = BOD_CharacterOf(bod);
        if (control && ACT_Health(control) >= 1.0f)
            control->head.action = ACTION_STAND;
    }
}

// Action 10: everything carried is dropped, always fanned out, and the dying state begins.
void ACT_Die(Bod* bod, CharacterControl* control) {
    control->selectedSlot = 0;
    // Unlike ACT_DropAllItems, this fans items out even in network games and sends no drop
    // message.
    DropEntries(bod, control, kDropFan);
    control->selectedSlot = 0;
    EndControlOfFocus(bod);
    AI_BeginDying(bod);
}

// Action 9: dying once the timer has passed.
void ACT_DieAtTimer(Bod* bod, CharacterControl* control) {
    // Nothing happens until the clock is strictly past the timer, in milliseconds.
    if (g_GameClock.nowMs <= control->timer)
        return;
    // A non-focus character goes back to the AI action. In a network game the focus character is
    // made idle unless its AI is already in the dying state. In single player, the player's direct
    // control ends.
    if (bod != g_FocusBod) {
        BOD_SetAction(bod, ACTION_AI);
    } else if (ACT_IsNetworkGame()) {
        AICharacter* ai = ACT_AiOf(control);
        if (ai && ai->state != kAiStateDyingKill)
            AI_SetIdle(ai);
    } else {
        APP_EndDirectControl();
    }
    AI_TakeBack(bod);
    AI_BeginDying(bod);
}

// Action 23: the death animation plays out; then the body is dead and leaves the world's update.
void ACT_Death(Bod* bod, CharacterControl* control) {
    ANM_Update(control->instance);
    if (!ACT_AnimationEnded(control))
        return;
    BOD_SetAction(bod, ACTION_AI);
    // Once marked dead, further kills through Kill are ignored, and the inactive bod is left out
    // of the world's update.
    control->dead = 1;
    bod->active = 0;
}
