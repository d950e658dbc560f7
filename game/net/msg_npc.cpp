// The receiver's NPC cases 0x5c..0x75: the host runs the 20 networked NPCs and tells every client
// where they are, which way they face, which animation they play, how healthy they are and what
// their AI is told to do. Each value goes into the NPC's record (so that the client's own frame
// sees no change to report) and onto the NPC where it has the part the value belongs to.
#include <cmath>

#include "common/match.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "net/msg_cases.h"
#include "net/net.h"
#include "world/act.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/mdl_world.h"

namespace {
constexpr float kNpcNoneFloat = -1.0f;
constexpr uint32_t kNpcNoneWord = 0xffffffffu;
constexpr int kNpcBleedLevel = 12;
constexpr int kNpcBleedAction = 70;

// The parts of NPC k that the frame's cache says are there.
struct MsgNpc {
    Bod* bod = nullptr;
    CharacterControl* control = nullptr;
    ModelInstance* instance = nullptr;
    AICharacter* ai = nullptr;
};

MsgNpc NpcParts(int k) {
    MsgNpc n;
    if (k < 0 || k >= MSG_NPCS || !g_MsgFrameCache.npcs[k].bodPresent || !g_NpcBods[k])
        return n;
    const MsgNpcCache& entry = g_MsgFrameCache.npcs[k];
    n.bod = g_NpcBods[k];
    n.control = entry.controlPresent ? BOD_CharacterOf(n.bod) : nullptr;
    if (!n.control)
        return n;
    n.instance = entry.instancePresent ? n.control->instance : nullptr;
    n.ai = entry.aiPresent ? static_cast<AICharacter*>(n.control->ai) : nullptr;
    return n;
}

bool NpcPlaysRecoil(const ModelInstance* instance) {
    const int32_t a = instance->animation;
    return a >= 0 && (a == g_MsgAnimIndex[MSG_ANIM_RECOIL_BACK] || a == g_MsgAnimIndex[MSG_ANIM_RECOIL_FORWARD]);
}

void NpcPlaceAt(int k, const Vec3& at, float heading, uint32_t word) {
    NetNpcState& record = g_NetNpcs[k];
    record.position[0] = at.x;
    record.position[1] = at.y;
    record.position[2] = at.z;
    record.heading = heading;
    record.animTime = int32_t(word);
    const MsgNpc n = NpcParts(k);
    if (!n.control)
        return;
    BOD_SetPosition(n.control, at);
    if (n.instance)
        n.instance->startTime = int32_t(word);
    n.control->heading = heading;
    MTH_MatrixRotation(&n.control->transform, heading, 2);
    BOD_SetPosition(n.control, at);
}

void NpcGoDown(int k) {
    g_NetNpcs[k].dead = 1;
    const MsgNpc n = NpcParts(k);
    if (!n.control)
        return;
    n.control->dead = 1;
    n.bod->active = 0;
    if (n.ai)
        n.ai->health = 0.0f;
}

// Ground, height and position: store the carried coordinates (null: not carried) and move the NPC.
// An attacker takes them on every back end: a client does not walk the host's attackers itself.
void NpcMove(int k, const float* x, const float* y, const float* z, bool horizontal) {
    const MsgNpc n = NpcParts(k);
    NetNpcState& record = g_NetNpcs[k];
    if (x)
        record.position[0] = *x;
    if (y)
        record.position[1] = *y;
    if (z)
        record.position[2] = *z;
    if (!n.ai)
        return;
    Vec3 at = BOD_PositionOf(n.control);
    if (x)
        at.x = *x;
    if (y)
        at.y = *y;
    if (z)
        at.z = *z;
    BOD_SetPosition(n.control, at);
    n.bod->active = 1;
    n.control->surface = uint32_t(LND_LocateSurface(int32_t(n.control->surface), &at));
    if (n.ai->state != AI_WALK && n.ai->state != AI_ATTACK) {
        AI_InitCharacter(n.ai, n.ai->kind);
        n.ai->state = AI_IDLE;
    }
    if (!horizontal || !n.instance || !NpcPlaysRecoil(n.instance))
        return;
    const int kind = n.ai->variant;
    const bool kindA = kind == 4 || kind == 6, kindB = kind == 5 || kind == 7;
    const char* name = nullptr;
    if (n.ai->state == AI_WALK)
        name = kindA ? "zomwalk3" : kindB ? "zomwalk4" : nullptr;
    else if (n.ai->state == AI_ATTACK)
        name = kindA ? "zomwalk" : kindB ? "zomwalk4" : nullptr;
    if (name)
        ANM_SetByName(n.instance, name, 1);
}

float NpcUnpack(const uint8_t* b, int offset) {
    return MSG_UnpackFloat16(uint16_t(b[offset] | b[offset + 1] << 8));
}

void NpcTurn(int k, float heading) {
    if (!std::isfinite(heading))
        return;
    g_NetNpcs[k].heading = heading;
    const MsgNpc n = NpcParts(k);
    if (!n.ai)
        return;
    MSG_TurnCharacter(n.control, n.ai, heading);
    n.bod->active = 1;
}

void NpcSetAnimWord(int k, uint32_t word) {
    g_NetNpcs[k].animTime = int32_t(word);
    const MsgNpc n = NpcParts(k);
    if (n.ai && n.instance)
        n.instance->startTime = int32_t(word);
}

void NpcAnimate(int k, int32_t anim, int loopMode) {
    const MsgNpc n = NpcParts(k);
    // The index names an animation of the NPC's model; any other changes nothing.
    if (n.instance ? !MSG_IsAnimationOf(n.instance, anim) : anim < 0)
        return;
    g_NetNpcs[k].animIndex = anim;
    g_NetNpcs[k].animFinished = loopMode;
    if (!n.ai || !n.instance)
        return;
    const bool deadAndDying = n.ai->health == 0.0f && MSG_IsDeathAnimation(n.instance->animation);
    if (!deadAndDying && !(n.instance->animation == anim && n.instance->loopMode == loopMode))
        ANM_SetByIndex(n.instance, anim, loopMode);
    if (NET_IsHost())
        return;
    // A client learns from the animation alone whether the host's NPC lies dead: the dead flag
    // (which the down message set, and which keeps the client's AI off the copy) goes with it. A
    // zombie that rose again on the host plays its climb and walk here, alive again.
    n.control->dead = n.control->deathFlagA = n.control->deathFlagB = 0;
    if (MSG_IsDeathAnimation(n.instance->animation)) {
        n.ai->health = 0.0f;
        n.control->dead = n.control->deathFlagA = n.control->deathFlagB = 1;
    }
}

void NpcSetHealth(int k, float value) {
    float health;
    if (!MSG_SaneHealth(value, MSG_NPC_MOST_HEALTH, &health))
        return;
    g_NetNpcs[k].health = health;
    const MsgNpc n = NpcParts(k);
    if (!n.ai)
        return;
    n.ai->health = float(int(health));
    if (health == 0.0f)
        n.ai->aiDrives = 0;
}

void NpcWalkTo(int k, const Vec3& destination) {
    const MsgNpc n = NpcParts(k);
    if (!n.ai)
        return;
    const Vec3 point{destination.x, BOD_PositionOf(n.control).y, destination.z};
    AI_MoveTo(n.bod, &point);
}

void NpcStopWalk(int k) {
    const MsgNpc n = NpcParts(k);
    if (n.ai && n.ai->state == AI_WALK)
        AI_SetIdle(n.ai);
}

void NpcAttackPlayer(int k, int player) {
    const MsgNpc n = NpcParts(k);
    const MsgPlayerCache* target = MSG_CachedPlayer(player);
    if (n.ai && target)
        AI_Attack(n.bod, target->bod);
}

bool NpcIndexOk(int k) {
    return k >= 0 && k < MSG_NPCS;
}
}  // namespace

void MSG_CaseNpcPlace(int, const uint8_t* b) {
    Vec3 at;
    const float heading = MSG_ReadF32(b, 16);
    if (NpcIndexOk(b[1]) && MSG_ReadVec3(b, 4, &at) && std::isfinite(heading))
        NpcPlaceAt(b[1], at, heading, MSG_ReadU32(b, 20));
}

void MSG_CaseNpcPlaceAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_NPCS; ++k) {
        const Vec3 at{MSG_ReadF32(b, 4 + 4 * k), MSG_ReadF32(b, 84 + 4 * k), MSG_ReadF32(b, 164 + 4 * k)};
        const float heading = MSG_ReadF32(b, 244 + 4 * k);
        if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) && std::isfinite(heading))
            NpcPlaceAt(k, at, heading, MSG_ReadU32(b, 324 + 4 * k));
    }
}

void MSG_CaseNpcDown(int, const uint8_t* b) {
    if (NpcIndexOk(b[1]))
        NpcGoDown(b[1]);
}

void MSG_CaseNpcDownAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_NPCS; ++k)
        if (b[1 + k] != 0xff)
            NpcGoDown(k);
}

void MSG_CaseNpcGround(int, const uint8_t* b) {
    if (!NpcIndexOk(b[1]))
        return;
    const float x = NpcUnpack(b, 2), z = NpcUnpack(b, 4);
    NpcMove(b[1], &x, nullptr, &z, true);
}

void MSG_CaseNpcGroundAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_NPCS; ++k) {
        const float x = NpcUnpack(b, 2 + 2 * k), z = NpcUnpack(b, 42 + 2 * k);
        NpcMove(k, &x, nullptr, &z, true);
    }
}

void MSG_CaseNpcHeight(int, const uint8_t* b) {
    const float y = MSG_ReadF32(b, 4);
    if (NpcIndexOk(b[1]) && std::isfinite(y))
        NpcMove(b[1], nullptr, &y, nullptr, false);
}

void MSG_CaseNpcHeightAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_NPCS; ++k) {
        const float y = MSG_ReadF32(b, 4 + 4 * k);
        if (std::isfinite(y))
            NpcMove(k, nullptr, &y, nullptr, false);
    }
}

void MSG_CaseNpcPosition(int, const uint8_t* b) {
    const float x = NpcUnpack(b, 2), y = MSG_ReadF32(b, 4), z = NpcUnpack(b, 8);
    if (NpcIndexOk(b[1]) && std::isfinite(y))
        NpcMove(b[1], &x, &y, &z, true);
}

void MSG_CaseNpcPositionAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_NPCS; ++k) {
        const float x = NpcUnpack(b, 2 + 2 * k), y = MSG_ReadF32(b, 44 + 4 * k), z = NpcUnpack(b, 124 + 2 * k);
        if (std::isfinite(y))
            NpcMove(k, &x, &y, &z, true);
    }
}

void MSG_CaseNpcHeading(int, const uint8_t* b) {
    if (NpcIndexOk(b[1]))
        NpcTurn(b[1], MSG_ReadF32(b, 4));
}

void MSG_CaseNpcHeadingAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_NPCS; ++k) {
        const float heading = MSG_ReadF32(b, 4 + 4 * k);
        if (heading != kNpcNoneFloat)
            NpcTurn(k, heading);
    }
}

void MSG_CaseNpcAnimWord(int, const uint8_t* b) {
    if (NpcIndexOk(b[1]))
        NpcSetAnimWord(b[1], MSG_ReadU32(b, 4));
}

void MSG_CaseNpcAnimWordAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_NPCS; ++k) {
        const uint32_t word = MSG_ReadU32(b, 4 + 4 * k);
        if (word != kNpcNoneWord)
            NpcSetAnimWord(k, word);
    }
}

void MSG_CaseNpcAnim(int, const uint8_t* b) {
    if (NpcIndexOk(b[1]))
        NpcAnimate(b[1], MSG_ReadI32(b, 4), b[2]);
}

void MSG_CaseNpcAnimAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_NPCS; ++k) {
        const int32_t anim = MSG_ReadI32(b, 24 + 4 * k);
        if (anim != -1 && anim != 255)
            NpcAnimate(k, anim, b[1 + k]);
    }
}

void MSG_CaseReviveNpc(int, const uint8_t* b) {
    if (!NpcIndexOk(b[1]))
        return;
    const MsgNpc n = NpcParts(b[1]);
    ModelInstance* instance = n.instance;
    if (instance && instance->kind == MDL_KIND_SKINNED && instance->model.skinned) {
        const int bones = instance->model.skinned->boneCount;
        for (int bone = 0; bone < bones; ++bone)
            instance->boneStates[bone] = MDL_BONE_PRESENT;
        if (instance->rootBone >= 0 && instance->rootBone < bones)
            instance->boneStates[instance->rootBone] = MDL_BONE_PRESENT;
    }
    if (n.ai) {
        n.ai->aiDrives = 1;
        AI_InitCharacter(n.ai, n.ai->kind);
    }
    // The NPC rose again on the host, standing in the world and in the AI's action: here too it
    // stands again, alive, as a revived player does. Left out of the world, its AI would be
    // switched off at once (an NPC out of the world is driven by nobody); and the idle action that
    // a living copy out of the world falls into (the host's blast takes it out of the world before
    // its death reaches this machine) would keep it standing idle for good while the host's walks
    // and attacks.
    if (n.control) {
        n.bod->active = 1;
        n.control->dead = n.control->deathFlagA = n.control->deathFlagB = 0;
        BOD_SetAction(n.bod, ACTION_AI);
    }
}

void MSG_CaseNpcHealth(int, const uint8_t* b) {
    if (NpcIndexOk(b[1]))
        NpcSetHealth(b[1], MSG_ReadF32(b, 4));
}

void MSG_CaseNpcHealthAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_NPCS; ++k) {
        const float value = MSG_ReadF32(b, 4 + 4 * k);
        if (value != kNpcNoneFloat)
            NpcSetHealth(k, value);
    }
}

void MSG_CaseNpcMoveTo(int, const uint8_t* b) {
    Vec3 destination;
    if (!NpcIndexOk(b[1]) || !MSG_ReadVec3(b, 4, &destination))
        return;
    // -1.0 in x is the target of an NPC that walks nowhere on the host (the periodic refresh
    // carries it for every NPC, and the host sends it when the walk ends): the walk here ends too,
    // rather than heading for (-1, -1) while the host's positions come in.
    if (destination.x == kNpcNoneFloat)
        NpcStopWalk(b[1]);
    else
        NpcWalkTo(b[1], destination);
}

void MSG_CaseNpcMoveToAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_NPCS; ++k) {
        const Vec3 destination{MSG_ReadF32(b, 4 + 4 * k), MSG_ReadF32(b, 84 + 4 * k), MSG_ReadF32(b, 164 + 4 * k)};
        if (destination.x != kNpcNoneFloat && std::isfinite(destination.x) && std::isfinite(destination.y) &&
            std::isfinite(destination.z))
            NpcWalkTo(k, destination);
    }
}

void MSG_CaseNpcAttack(int, const uint8_t* b) {
    if (NpcIndexOk(b[1]))
        NpcAttackPlayer(b[1], b[2]);
}

void MSG_CaseNpcAttackAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_NPCS; ++k)
        if (b[1 + k] != 0xff)
            NpcAttackPlayer(k, b[1 + k]);
}

void MSG_CaseNpcAction(int, const uint8_t* b) {
    const int action = b[2];
    // The action table has 101 entries.
    if (!NpcIndexOk(b[1]) || action >= MSG_ACTION_COUNT)
        return;
    const MsgNpc n = NpcParts(b[1]);
    if (!n.bod)
        return;
    ACT_ApplyRemoteAction(n.bod, action);
    if (!n.control)
        return;
    n.control->netEcho = 0;
    if (APP_GetChosenLevel() == kNpcBleedLevel && action == kNpcBleedAction)
        MSG_StartLevelBleed(n.control);
}
