// The AICharacter record: its set-up by kind and variant, the hand-over of a character between
// its player and the AI, the dying entry points the actions call, and the collision support of
// the movement step (one saved position, displacement, the blocker search).
#include <cmath>
#include <cstring>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/landscape_query.h"
#include "net/msg.h"
#include "net/net.h"
#include "plat.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/clk.h"
#include "world/game_frame.h"
#include "world/world_label.h"

// Head of the singly linked list of every AI record; the population code pushes each new record at
// the head, so the list runs newest first, and AI_FreeList and AI_ForgetBod unlink from it.
AICharacter* g_AiList = nullptr;
// Incremented once by every AI_InitCharacter call, whatever the kind; zombies read its parity or
// its value modulo 8 to pick a variant, and no shown code resets it.
uint32_t g_AiVariantCounter = 0;

namespace {

// Zombie variants of markers without the variant flag, by the counter.
constexpr uint8_t kAiZombieCycle[8] = {4, 5, 9, 5, 4, 9, 4, 5};
// The stats of a zombie variant.
struct AiZombieStats {
    float health, walkSpeed, runSpeed;
    int32_t attackInterval;
};
// Variants 5 and 7 share one row, and any other variant, such as 4 or 6, takes the default row;
// for example a counter of 3 picks cycle entry 5, giving walk speed 0.95.
AiZombieStats AiStatsOf(uint8_t variant) {
    switch (variant) {
    case 5:
    case 7: return {64.0f, 0.95f, 0.62f, 1900};
    case 8: return {2.0f, 1.1f, 0.66f, 1900};
    case 9: return {64.0f, 0.6f, 0.41f, 1800};
    default: return {64.0f, 0.6f, 0.41f, 1900};
    }
}
constexpr float kAiJitterSpeed = 0.0006002400960384153f;
// Compared with the squared plan distance, so the blocker radius is 90 units.
constexpr float kAiBlockerPlanSq = 8100.0f;
// Vertical band: another character counts only when strictly less than this above or below.
constexpr float kAiBlockerHeight = 200.0f;

// One saved slot shared by all bods: a second AI_SavePosition before the restore overwrites the
// first.
Vec3 g_AiSavedPosition{0.0f, 0.0f, 0.0f};
uint32_t g_AiSavedSurface = 0;

// True only for a player-class bod whose control has a non-negative player id that is local to
// this machine.
bool AiIsLocalPlayerCharacter(const AICharacter* ai) {
    const CharacterControl* c = ai->bod ? BOD_CharacterOf(ai->bod) : nullptr;
    return c && ai->bod->classMask == BOD_CLASS_PLAYER && c->playerId >= 0 && MSG_IsLocalPlayerId(c->playerId);
}

// In single player the AI's heading follows the control's.
void AiTakeBack(Bod* bod) {
    AICharacter* ai = AI_Of(bod);
    if (!ai) return;
    ai->aiDrives = 1;
    if (!APP_IsMultiplayerGame()) ai->heading = AI_HeadingDegrees(BOD_CharacterOf(bod)->heading);
}

void AiRelease(Bod* bod) {
    AICharacter* ai = AI_Of(bod);
    // On a network client, a non-player bod stays AI-driven; the host and single player release
    // any bod.
    if (!ai || (APP_IsMultiplayerGame() && !NET_IsHost() && bod->classMask != BOD_CLASS_PLAYER)) return;
    ai->aiDrives = 0;
}

}  // namespace

AICharacter* AI_Of(const Bod* bod) {
    const CharacterControl* control = bod ? BOD_CharacterOf(bod) : nullptr;
    return control ? static_cast<AICharacter*>(control->ai) : nullptr;
}

// Resets a record for its kind and returns the variant counter after this call's increment.
int AI_InitCharacter(AICharacter* ai, uint32_t kind, uint32_t markerFlags) {
    const int32_t now = g_GameClock.nowMs;
    ai->kind = kind;
    ai->state = ai->savedState = AI_IDLE;
    ai->heading = 0.0f;
    ai->aiDrives = 1;
    ai->provoked = 0;
    ai->targetable = 1;
    ai->lowHealthSaid = 0;
    ai->bumpCount = 0;
    ai->lastTargetSearch = now;
    // Groan time is set back by a draw of up to 10 seconds, so records start at different points
    // of the groan timing.
    ai->groanTime = now - int32_t(AI_Random(0.0f, 10000.0f));
    ai->displacement = {0.0f, 0.0f, 0.0f};
    ai->lastMoveTime = now;
    ai->lastMoveSkippedMs = g_ClockSkippedMs;
    ai->target = nullptr;
    ai->zombieSeen = nullptr;
    ai->feedBone = -1;
    ai->spawnPending = 0;
    // The old path is freed before the agent is reset, so re-initialising a record does not leave
    // its earlier nodes held.
    WP_FreeNodes(&ai->path);
    WP_ResetAgent(&ai->path);
    AI_ClearOrder(ai);
    const bool multiplayer = APP_IsMultiplayerGame() != 0;
    if (kind == AI_KIND_MEMBER) {
        ai->health = 64.0f;
        ai->walkSpeed = ai->runSpeed = 1.0f;
        ai->attackStyle = 2;
        ai->variant = 0;
        // Only on the host of game type 6 does the local player's own member get 2400; other
        // members get 800 in a network game and 400 alone.
        if (multiplayer && NET_IsHost() && g_Match.settings.gameType == 6 && AiIsLocalPlayerCharacter(ai))
            ai->attackInterval = 2400;
        else
            ai->attackInterval = multiplayer ? 800 : 400;
    } else if (kind == AI_KIND_HUMAN) {
        ai->health = 64.0f;
        ai->walkSpeed = ai->runSpeed = 1.0f;
        ai->attackInterval = 400;
        ai->attackStyle = 2;
        ai->variant = (markerFlags & 1) ? 2 : 3;
    } else {
        // A draw above 40 of 0..100 picks style 6, anything else style 2.
        ai->attackStyle = AI_Random(0.0f, 100.0f) > 40.0f ? 6 : 2;
        // Flagged markers alternate 6 and 7 by the counter's parity; unflagged ones walk the
        // cycle, e.g. counter 10 gives 10 % 8 = 2, variant 9, walk speed 0.6.
        if (markerFlags & 1)
            ai->variant = (g_AiVariantCounter & 1) ? 6 : 7;
        else
            ai->variant = kAiZombieCycle[g_AiVariantCounter % 8];
        const AiZombieStats s = AiStatsOf(ai->variant);
        ai->health = s.health;
        ai->walkSpeed = s.walkSpeed;
        ai->runSpeed = s.runSpeed;
        ai->attackInterval = s.attackInterval;
        // Network games add fixed offsets and take no random draw, so the stats depend only on the
        // variant.
        if (multiplayer) {
            ai->attackInterval += 50;
            ai->health += 4.0f;
            ai->walkSpeed += 0.012004801920768308f;
            ai->runSpeed += 0.007202881152460984f;
        } else {
            ai->attackInterval += int32_t(AI_Random(-100.0f, 100.0f));
            ai->walkSpeed += AI_Random(-50.0f, 50.0f) * kAiJitterSpeed;
            ai->runSpeed += AI_Random(-50.0f, 50.0f) * kAiJitterSpeed;
            // The health draw is truncated toward zero, giving a whole-number offset.
            ai->health += float(int32_t(AI_Random(-5.0f, 5.0f)));
        }
    }
    ai->speed = ai->walkSpeed;
    // Pre-increment: the first call returns 1.
    return int(++g_AiVariantCounter);
}

void AI_TakeBack(Bod* bod) {
    TRC_Trace("AI_TakeBack", "%s", BOD_TraceLabel(bod));
    AiTakeBack(bod);
}

void AI_Release(Bod* bod) {
    TRC_Trace("AI_Release", "%s", BOD_TraceLabel(bod));
    AiRelease(bod);
}

void AI_SyncHeading(Bod* bod) {
    TRC_Trace("AI_SyncHeading", "%s", BOD_TraceLabel(bod));
    // Skipped only when the bod is the focus bod and the focus is under the player (g_FocusAiMode
    // zero).
    if (bod != g_FocusBod || g_FocusAiMode) AiTakeBack(bod);
}

void AI_ReleaseFocusControl(Bod* bod) {
    TRC_Trace("AI_ReleaseFocusControl", "%s", BOD_TraceLabel(bod));
    if (bod != g_FocusBod || g_FocusAiMode) AiRelease(bod);
}

void AI_BeginDying(Bod* bod) {
    AICharacter* ai = AI_Of(bod);
    // Returns when already dying, so repeated calls do not restart the dying state.
    if (!ai || ai->state == AI_DYING) return;
    AI_SetIdle(ai);
    BOD_SetAction(bod, 0);
    ai->state = AI_DYING;
    ai->speed = ai->walkSpeed;
    ai->aiDrives = 1;
    bod->hook = nullptr;
}

void AI_SetDyingDead(Bod* bod) {
    AI_BeginDying(bod);
    AICharacter* ai = AI_Of(bod);
    if (!ai) return;
    // The character exists here because AI_Of found the record through it.
    BOD_CharacterOf(bod)->dead = 1;
    ai->dyingSince = ai->dyingTick = g_GameClock.nowMs;
}

void AI_SetTargetable(Bod* bod, int value) {
    if (AICharacter* ai = AI_Of(bod)) ai->targetable = uint8_t(value ? 1 : 0);
}

int AI_IsFocusUnderPlayer(const Bod* bod) {
    return bod && bod == g_FocusBod && g_FocusAiMode == 0 ? 1 : 0;
}

void AI_SavePosition(Bod* bod) {
    TRC_Trace("AI_SavePosition", "%s", BOD_TraceLabel(bod));
    if (const CharacterControl* control = BOD_CharacterOf(bod)) {
        g_AiSavedPosition = {control->transform.m[9], control->transform.m[10], control->transform.m[11]};
        g_AiSavedSurface = control->surface;
    }
}

void AI_RestorePosition(Bod* bod) {
    TRC_Trace("AI_RestorePosition", "%s", BOD_TraceLabel(bod));
    if (CharacterControl* control = BOD_CharacterOf(bod)) {
        control->transform.m[9] = g_AiSavedPosition.x;
        control->transform.m[10] = g_AiSavedPosition.y;
        control->transform.m[11] = g_AiSavedPosition.z;
        control->surface = g_AiSavedSurface;
    }
}

void AI_GetSavedPosition(Vec3* out, uint32_t* outSurface) {
    if (out) *out = g_AiSavedPosition;
    if (outSurface) *outSurface = g_AiSavedSurface;
}

// Applies the pending displacement once and zeroes it; the surface changes only when the lookup
// returns nonzero, otherwise the old surface is kept.
void AI_ApplyDisplacement(AICharacter* ai) {
    CharacterControl* control = ai && ai->bod ? BOD_CharacterOf(ai->bod) : nullptr;
    if (!control) return;
    control->transform.m[9] += ai->displacement.x;
    control->transform.m[10] += ai->displacement.y;
    control->transform.m[11] += ai->displacement.z;
    const Vec3 at{control->transform.m[9], control->transform.m[10], control->transform.m[11]};
    if (const int32_t s = LND_LocateSurface(int32_t(control->surface), &at)) control->surface = uint32_t(s);
    ai->displacement = {0.0f, 0.0f, 0.0f};
}

Bod* AI_FindBlocker(Bod* bod) {
    const CharacterControl* control = BOD_CharacterOf(bod);
    const AICharacter* self = AI_Of(bod);
    if (!control) return nullptr;
    // Both this character and each candidate are compared at their positions plus pending
    // displacement.
    const Vec3 d0 = self ? self->displacement : Vec3{0.0f, 0.0f, 0.0f};
    const float x = control->transform.m[9] + d0.x, y = control->transform.m[10] + d0.y,
                z = control->transform.m[11] + d0.z;
    // The characters of the AI list, newest first: the first other one in the way blocks. Each
    // collision step of every character walks this list, so the cheap tests come first: the
    // distance, and only a character close enough is asked whether it is alive.
    for (const AICharacter* other = g_AiList; other; other = other->next) {
        Bod* ob = other->bod;
        if (other == self || ob == bod || !ob || !ob->active) continue;
        const CharacterControl* c = BOD_CharacterOf(ob);
        if (!c) continue;
        const Vec3& d = other->displacement;
        const float dx = c->transform.m[9] + d.x - x;
        const float dz = c->transform.m[11] + d.z - z;
        // Written negated, so a NaN distance is skipped as not close.
        if (!(dx * dx + dz * dz <= kAiBlockerPlanSq)) continue;
        const float dy = c->transform.m[10] + d.y - y;
        if (!(dy < kAiBlockerHeight && -dy < kAiBlockerHeight)) continue;
        // A climbing character still blocks even when its control is marked dead.
        if (other->health < 1.0f || other->state == AI_DYING || (other->state != AI_CLIMB && c->dead)) continue;
        TRC_Trace("AI_FindBlocker", "%s,%s", BOD_TraceLabel(bod), BOD_TraceLabel(ob));
        return ob;
    }
    return nullptr;
}
