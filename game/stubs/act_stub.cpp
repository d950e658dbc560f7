// Stand-in for the characters' damage and kill routines: health changes as the routines describe
// it; each damage or kill call is recorded with the bod's name.
#include "world/act.h"

#include "common/match.h"
#include "net/net.h"
#include "world/ai.h"
#include "common/calltrace.h"
#include "world/world_label.h"
#include "world/character.h"

int32_t g_FriendlyFire = 0;

namespace {
AICharacter* AiOf(Bod* bod) {
    CharacterControl* control = BOD_CharacterOf(bod);
    return control ? static_cast<AICharacter*>(control->ai) : nullptr;
}

bool OnClient() {
    return APP_IsMultiplayerGame() && !NET_IsHost();
}

// Subtracts, clamps at 0; 1 when the health fell below 1.
int Subtract(AICharacter* ai, int amount) {
    ai->health -= float(amount);
    if (ai->health < 1.0f) {
        ai->health = 0.0f;
        return 1;
    }
    return 0;
}

}  // namespace

int ACT_Damage(Bod* bod, int amount) {
    TRC_Trace("ACT_Damage", "%s,%d", BOD_TraceLabel(bod), amount);
    AICharacter* ai = AiOf(bod);
    if (OnClient() || !ai)
        return 0;
    return Subtract(ai, amount);
}

int ACT_DamageCharacter(Bod* bod, int amount, int kind) {
    TRC_Trace("ACT_DamageCharacter", "%s,%d,%d", BOD_TraceLabel(bod), amount, kind);
    AICharacter* ai = AiOf(bod);
    if (OnClient() || !ai)
        return 0;
    if (ai->health != 0.0f)
        Subtract(ai, amount);
    return 1;
}

int ACT_DamageNoScore(Bod* bod, int amount, int kind) {
    TRC_Trace("ACT_DamageNoScore", "%s,%d,%d", BOD_TraceLabel(bod), amount, kind);
    AICharacter* ai = AiOf(bod);
    if (OnClient() || !ai)
        return 0;
    if (ai->health != 0.0f)
        Subtract(ai, amount);
    return 1;
}

void ACT_KillCharacter(Bod* bod, void* item, int kind, int corpseFlag) {
    TRC_Trace("ACT_KillCharacter", "%s,%s,%d,%d", BOD_TraceLabel(bod), item ? "item" : "none", kind, corpseFlag);
}

int ACT_SurfaceDeath(Bod* bod, int amount, int kind) {
    TRC_Trace("ACT_SurfaceDeath", "%s,%d,%d", BOD_TraceLabel(bod), amount, kind);
    AICharacter* ai = AiOf(bod);
    if (!ai)
        return 0;
    ai->deathKind = kind;
    if (OnClient() || ai->health == 0.0f)
        return 0;
    return Subtract(ai, amount);
}

void ACT_TakeDirectControl() {
    TRC_Trace("ACT_TakeDirectControl");
}

void ACT_ReleaseDirectControl() {
    TRC_Trace("ACT_ReleaseDirectControl");
}

void ACT_StopPlayersAtLevelEnd() {
    TRC_Trace("ACT_StopPlayersAtLevelEnd");
}

void ACT_KillCharacterRemote(Bod* bod, void*, int deathKind, int remote) {
    TRC_Trace("ACT_KillCharacterRemote", "%s,%d,%d", BOD_TraceLabel(bod), deathKind, remote);
}
