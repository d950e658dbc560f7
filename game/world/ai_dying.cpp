// The dying state: the death animation chosen from the room in front and behind, a style-6
// zombie turned into a crawler, the corpse's wait and its sinking, and the rise as a zombie or the
// respawn at a respawn point that ends in a climb out of the ground.
#include <cmath>
#include <cstdio>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "net/msg.h"
#include "net/net.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/cmb.h"
#include "world/bod.h"
#include "world/game_state.h"
#include "ui/hud.h"
#include "world/character.h"
#include "world/phy.h"
#include "world/world_label.h"

namespace {

constexpr float kAiDeathRoom = 200.0f;
constexpr float kAiDeathRaise = 20.0f;
constexpr int32_t kAiSinkMs = 7000;
constexpr float kAiSinkPerMs = 0.057142857f;
constexpr float kAiRespawnClearSq = 8100.0f;
constexpr float kAiClimbDepth = 280.0f;
// The corpse delay of a multiplayer game of types 0 to 4 (the rules leave it open): as type 5.
constexpr int32_t kAiCorpsePlayerMs = 1000;
constexpr int32_t kAiCorpseNpcMs = 3000;

CharacterControl* AiDyingCtl(const AICharacter* ai) {
    return ai && ai->bod ? BOD_CharacterOf(ai->bod) : nullptr;
}

// Nothing in the way 200 units ahead (sign 1) or behind (-1), 20 units up.
bool AiRoom(const AICharacter* ai, float sign) {
    const CharacterControl* c = AiDyingCtl(ai);
    // Heading 0 looks along +z and 90 along -x.
    const float h = ai->heading * 3.14159265f / 180.0f;
    const Vec3 from{c->transform.m[9], c->transform.m[10] + kAiDeathRaise, c->transform.m[11]};
    const Vec3 to{from.x - sign * kAiDeathRoom * std::sin(h), from.y, from.z + sign * kAiDeathRoom * std::cos(h)};
    TraceHit hit{};
    return LND_TraceSegment(&hit, int32_t(c->surface), 0, &from, &to) == 0;
}

const char* AiFront(const AICharacter* ai) {
    return AiRoom(ai, 1.0f) ? "collapse" : "Die on spot";
}
const char* AiBehind(const AICharacter* ai) {
    return AiRoom(ai, -1.0f) ? "fall back die" : "Die on spot";
}

const char* AiDeathAnimation(const AICharacter* ai) {
    switch (ai->attackStyle) {
    case 6: return AI_Random(0.0f, 100.0f) > 50.0f ? AiFront(ai) : AiBehind(ai);
    case 3: case 5: case 8: case 9: return AiFront(ai);
    case 4: return AiBehind(ai);
    case 7: return AI_Random(0.0f, 100.0f) > 50.0f ? AiFront(ai) : AiBehind(ai);
    default: return AI_Random(0.0f, 100.0f) <= 50.0f ? AiBehind(ai) : AiFront(ai);
    }
}

int32_t AiCorpseDelay(const AICharacter* ai) {
    if (!APP_IsMultiplayerGame()) {
        if (ai->attackStyle == 9) return 1000;
        return ai->kind == AI_KIND_MEMBER ? 25000 : 12500;
    }
    return ai->bod->classMask == BOD_CLASS_PLAYER ? kAiCorpsePlayerMs : kAiCorpseNpcMs;
}

// A living team member stands within 90 units of the point.
bool AiMemberNear(float x, float z) {
    for (const AICharacter* m = g_AiList; m; m = m->next) {
        if (m->kind != AI_KIND_MEMBER || m->health < 1.0f || m->state == AI_DYING || !m->bod) continue;
        const CharacterControl* c = BOD_CharacterOf(m->bod);
        if (!c) continue;
        const float dx = c->transform.m[9] - x, dz = c->transform.m[11] - z;
        if (dx * dx + dz * dz <= kAiRespawnClearSq) return true;
    }
    return false;
}

void AiSetAllBones(CharacterControl* c, uint32_t word) {
    ModelInstance* instance = c->instance;
    if (!instance || instance->kind != MDL_KIND_SKINNED || !instance->boneStates || !instance->model.skinned) return;
    for (int32_t b = 0; b < instance->model.skinned->boneCount; ++b) instance->boneStates[b] = word;
}

// Puts a respawned character into the ground at the point, ready to climb out.
void AiRespawnAt(AICharacter* ai, float x, float z) {
    CharacterControl* c = AiDyingCtl(ai);
    AI_RandomHeading(ai);
    AiSetAllBones(c, AI_BONE_RESPAWNED);
    ai->bod->active = 1;
    const Vec3 at{x, 0.0f, z};
    int32_t surface = LND_LocateSurface(int32_t(c->surface), &at);
    if (!surface) surface = LND_FindSurfaceByScan(&at);
    if (surface) c->surface = uint32_t(surface);
    const float offset = c->instance ? ANM_GetGroundOffset(c->instance) : 0.0f;
    ai->climbTarget = float(LND_GetGroundHeight(&at, surface)) - offset;
    c->transform.m[9] = x;
    c->transform.m[10] = ai->climbTarget - kAiClimbDepth;
    c->transform.m[11] = z;
    if (APP_IsMultiplayerGame() && ai->bod->classMask == BOD_CLASS_PLAYER) {
        ACT_Play(c, "stand", 1);
        const uint8_t message[2] = {'Y', ai->bodIndex};
        if (NET_IsHost()) NET_Broadcast(NET_GetLocalSlot(), message, 2);
        BOD_SetAction(ai->bod, 18);
    } else {
        ACT_Play(c, "climb", 0);
        if (APP_IsMultiplayerGame() && NET_IsHost() && g_Match.settings.gameType == 5) {
            const uint8_t message[2] = {'n', ai->bodIndex};
            NET_Broadcast(NET_GetLocalSlot(), message, 2);
        }
    }
}

// A living NPC of the twenty addressed slots, for a zombie player's takeover: its slot, -1 none.
int AiLivingNpcSlot() {
    for (int i = 0; i < MSG_NPCS; ++i) {
        Bod* npc = g_NpcBods[i];
        const AICharacter* n = npc ? AI_Of(npc) : nullptr;
        const CharacterControl* nc = npc ? BOD_CharacterOf(npc) : nullptr;
        if (n && nc && npc->active && !nc->dead && n->health >= 1.0f && n->state != AI_DYING) return i;
    }
    return -1;
}

bool AiLocalPlayerAlive() {
    for (const AICharacter* m = g_AiList; m; m = m->next) {
        const CharacterControl* c = m->bod ? BOD_CharacterOf(m->bod) : nullptr;
        if (c && m->bod->classMask == BOD_CLASS_PLAYER && MSG_IsLocalPlayerId(c->playerId) && !c->dead &&
            m->health >= 1.0f)
            return true;
    }
    return false;
}

// Type 6, on the host: a dead local player takes over the first living NPC - it stands in the
// NPC's place wearing its skin, the NPC is put down - and the others learn of it by 'X'. With no
// NPC left and no local player alive the match is over. 1 when it took one over.
int AiTakeOverNpc(AICharacter* ai) {
    CharacterControl* c = AiDyingCtl(ai);
    const int slot = AiLivingNpcSlot();
    if (slot < 0) {
        if (!AiLocalPlayerAlive()) APP_EndMatch(0);
        return 0;
    }
    Bod* npc = g_NpcBods[slot];
    AICharacter* n = AI_Of(npc);
    CharacterControl* nc = BOD_CharacterOf(npc);
    AI_SetIdle(n);
    n->aiDrives = 0;
    npc->active = 0;
    if (c->instance && nc->instance) c->instance->skin = nc->instance->skin;
    c->surface = nc->surface;
    for (int k = 9; k < 12; ++k) c->transform.m[k] = nc->transform.m[k];
    c->heading = nc->heading;
    ai->heading = n->heading;
    const float health = n->health;
    AI_InitCharacter(ai, ai->kind);
    ai->health = health;
    ai->turned = 1;
    c->dead = 0;
    AI_SetIdle(ai);
    const uint8_t message[3] = {'X', uint8_t(c->playerId), uint8_t(slot)};
    NET_Broadcast(NET_GetLocalSlot(), message, 3);
    char line[160];
    std::snprintf(line, sizeof line, "%s %s", AI_DisplayName(c->playerId).c_str(), AI_Text(AI_TEXT_TAKEOVER));
    HUD_AddMessage(line);
    return 1;
}

}  // namespace

int AI_StateDying(AICharacter* ai) {
    if (APP_IsMultiplayerGame() && !NET_IsHost()) return 0;
    CharacterControl* c = AiDyingCtl(ai);
    if (!c) return 0;
    const int32_t now = g_GameClock.nowMs;
    if (!c->dead) {
        if (ai->kind == AI_KIND_ZOMBIE && ai->attackStyle == 6) {
            // It loses its legs and crawls on. It is made a crawler before it goes idle: going
            // idle starts the idle animation of its variant and takes its walk speed. Idle first
            // would stand the legless body upright ("stand") at its old speed, or on a network
            // host, where its health is still 0 and going idle starts no animation, leave it
            // walking on in its old one.
            CMB_TearLegs(ai->bod);
            ai->health = 2.0f;
            ai->walkSpeed = 1.1f;
            ai->runSpeed = 0.82f;
            ai->attackInterval = 1700;
            ai->variant = AI_VARIANT_CRAWLER;
            ai->attackStyle = 5;
            AI_SetIdle(ai);
            return 1;
        }
        ACT_Play(c, AiDeathAnimation(ai), 0);
        c->dead = 1;
        ai->dyingSince = ai->dyingTick = now;
        return 0;
    }
    if (c->instance) ANM_Update(c->instance);
    // Until the delay has passed the corpse keeps to the ground; then it sinks for 7 s, by the
    // time that passed inside that span.
    const int32_t sinkStart = ai->dyingSince + AiCorpseDelay(ai);
    const int32_t sinkEnd = sinkStart + kAiSinkMs;
    if (now < sinkStart) {
        PHY_FallStep(ai->bod);
        ai->dyingTick = now;
        return 0;
    }
    const int32_t from = ai->dyingTick > sinkStart ? ai->dyingTick : sinkStart;
    const int32_t to = now < sinkEnd ? now : sinkEnd;
    if (to > from) c->transform.m[10] -= kAiSinkPerMs * float(to - from);
    ai->dyingTick = now;
    if (now < sinkEnd) return 0;
    const bool multiplayer = APP_IsMultiplayerGame() != 0;
    if (!multiplayer && ai->kind == AI_KIND_MEMBER) ai->turned = 1;
    if (multiplayer && g_Match.settings.gameType == 6 && NET_IsHost() &&
        (ai->bod->classMask != BOD_CLASS_PLAYER || !MSG_IsLocalPlayerId(c->playerId))) {
        ai->turned = 1;
        ai->aiDrives = 0;
        if (ai->bod->classMask != BOD_CLASS_PLAYER) ai->state = AI_IDLE;
        return 0;
    }
    if (multiplayer && g_Match.settings.gameType == 6 && NET_IsHost()) {
        AiTakeOverNpc(ai);
        return 0;
    }
    float x = 0.0f, z = 0.0f;
    if (!multiplayer) {
        // Single player keeps the point it was handed and waits there until no living team
        // member stands near it.
        if (!ai->spawnPending) {
            if (WP_NextSpawnPoint(&x, &z) != 0) return 0;
            ai->spawnPending = 1;
            ai->spawnX = x;
            ai->spawnZ = z;
        }
        if (AiMemberNear(ai->spawnX, ai->spawnZ)) return 0;
        ai->spawnPending = 0;
        x = ai->spawnX;
        z = ai->spawnZ;
    } else {
        // A network game asks for a point anew each time it waits: a point that a living team
        // member stands on is passed over, and the next call takes the point after it at once.
        // So a player who stays on one place - held there by zombies, say - keeps nobody down
        // while another place is free.
        if (WP_NextSpawnPoint(&x, &z) != 0) return 0;
        if (AiMemberNear(x, z)) return 0;
    }
    if (!multiplayer) {
        AI_InitCharacter(ai, AI_KIND_ZOMBIE);
        ai->bod->classMask = (ai->bod->classMask & ~uint32_t(BOD_CLASS_PLAYER | BOD_CLASS_HUMAN)) | BOD_CLASS_NPC;
        // The first skin is the one the instance got first at creation: skin B, loaded before
        // skin A and kept as altSkin. It is the character's zombie look (a zombie player of a
        // network game wears it and only groans), so the member rises wearing it.
        if (c->instance && c->altSkin) c->instance->skin = c->altSkin;
    } else {
        AI_InitCharacter(ai, ai->kind);
    }
    ai->state = AI_CLIMB;
    c->dead = 0;
    AiRespawnAt(ai, x, z);
    return 0;
}
