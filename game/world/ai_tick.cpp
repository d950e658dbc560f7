// The AI tick: once per frame after the world update, every AI record's state handler runs (the
// order differs between single player, the multiplayer host and a client), then the resulting
// turn and movement are applied; the zombies' groan cycle, the ambience hook and the level-end
// checks on alternate frames.
#include <cmath>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "net/msg.h"
#include "net/net.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/cam.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/lvl.h"
#include "world/mdl_world.h"
#include "world/phy.h"
#include "world/snd_pos.h"

uint32_t g_AiFrame = 0;

namespace {

constexpr float kAiStateRateFactors[AI_STATE_COUNT] = {0.51f, 0.51f, 0.51f, 0.41f, 0.41f,
                                                       0.51f, 0.51f, 0.51f, 0.51f, 0.51f};
// The actions during which the AI lets go of a character.
constexpr int32_t kAiLetGoActions[] = {50, 51, 61, 64};
constexpr SoundId kAiGroans[8] = {0x1001f, 0x10020, 0x10021, 0x1001f, 0x10020, 0x10021, 0x1001f, 0x10020};
constexpr int32_t kAiGroanEveryMs = 30000;
uint32_t g_AiGroanCursor = 0;

bool AiLetsGo(const CharacterControl* c) {
    for (int32_t a : kAiLetGoActions)
        if (c->head.action == a) return true;
    return false;
}

void AiClearBoneFlags(CharacterControl* c) {
    ModelInstance* instance = c->instance;
    if (!instance || instance->kind != MDL_KIND_SKINNED || !instance->boneStates || !instance->model.skinned) return;
    for (int32_t b = 0; b < instance->model.skinned->boneCount; ++b) instance->boneStates[b] &= ~AI_BONE_HELD;
}

void AiGroan(AICharacter* ai, CharacterControl* c) {
    const int32_t now = g_GameClock.nowMs;
    if (now - ai->groanTime <= kAiGroanEveryMs) return;
    SND_PlayOnObject(c, kAiGroans[g_AiGroanCursor % 8], 40, 0, 3000.0f);
    g_AiGroanCursor = (g_AiGroanCursor + 1) % 8;
    ai->groanTime = now - int32_t(AI_Random(0.0f, 10000.0f));
}

void AiRunHandler(AICharacter* ai, const AiStateHandler* table) {
    if (ai->state >= uint32_t(AI_STATE_COUNT)) ai->state = AI_IDLE;
    if (table[ai->state](ai)) AI_ApplyMotion(ai);
}

// The pass over one kind: on a client only the client handlers run; the host and single player
// let go of characters in the let-go actions.
void AiPass(uint32_t kind, bool client, bool groan) {
    for (AICharacter* ai = g_AiList; ai; ai = ai->next) {
        if (ai->kind != kind || !ai->bod) continue;
        CharacterControl* c = BOD_CharacterOf(ai->bod);
        if (!c) continue;
        if (client && (!ai->bod->active || c->dead)) continue;
        if (ai->state == AI_DYING || ai->state == AI_CLIMB) ai->aiDrives = 1;
        if (!client && AiLetsGo(c)) {
            ai->aiDrives = 0;
            continue;
        }
        if (ai->aiDrives != 1) continue;
        BOD_SetAction(ai->bod, 0);
        AiClearBoneFlags(c);
        if (groan) AiGroan(ai, c);
        AiRunHandler(ai, client ? g_AiClientHandlers : g_AiHostHandlers);
    }
}

void AiTeamPass() {
    for (AICharacter* ai = g_AiList; ai; ai = ai->next) {
        if (ai->kind != AI_KIND_MEMBER || !ai->bod) continue;
        CharacterControl* c = BOD_CharacterOf(ai->bod);
        if (!c) continue;
        if (ai->state == AI_DYING || ai->state == AI_CLIMB) ai->aiDrives = 1;
        if (ai->aiDrives != 1) continue;
        AiClearBoneFlags(c);
        if (c->playerId == -1) continue;
        if (ai->bodIndex == g_ActiveSlot && !APP_IsMultiplayerGame() && g_FocusAiMode == 0) {
            // The player steers this member: only its use and push commands start actions.
            if (c->useCommand) {
                const uint32_t type = ACT_SelectedType(c);
                BOD_SetAction(ai->bod, (type == 93 || type == 96 || type == 98) ? 41 : 29);
            } else if (c->pushCommand) {
                BOD_SetAction(ai->bod, 36);
            }
            continue;
        }
        AiRunHandler(ai, g_AiHostHandlers);
    }
}

}  // namespace

void AI_LevelStartHook(int level) {
    AI_SetLevelFinished(0);
    LVL_AmbienceStart(level);
}

void AI_LevelFrameHook(int level) {
    LVL_AmbienceFrame(level);
}

void AI_Tick() {
    TRC_Trace("AI_Tick");
    ++g_AiFrame;
    const bool multiplayer = APP_IsMultiplayerGame() != 0;
    if (multiplayer) {
        AiTeamPass();
        if (AI_ZombiesAllowed()) AiPass(AI_KIND_ZOMBIE, !NET_IsHost(), NET_IsHost() != 0);
    } else {
        AiPass(AI_KIND_ZOMBIE, false, true);
        AiTeamPass();
        AiPass(AI_KIND_HUMAN, false, false);
        AI_LevelGoals(g_LevelNumber);
    }
    // The ambience hook and the level-end checks take turns.
    if (g_AiFrame % 2 == 0)
        AI_LevelFrameHook(g_LevelNumber);
    else if (!multiplayer)
        AI_LevelLossCheck(g_LevelNumber);
    // The looping positional sounds follow the camera's target.
    Vec3 target{};
    CAM_GetTarget(&target);
    const float listener[3] = {target.x, target.y, target.z};
    SND_UpdateEmitters(listener);
}

void AI_ApplyMotion(AICharacter* ai) {
    Bod* bod = ai->bod;
    CharacterControl* c = bod ? BOD_CharacterOf(bod) : nullptr;
    if (!c) return;
    ModelInstance* instance = c->instance;
    const int32_t rate = instance ? instance->frameMs : 0;
    if (instance) {
        const uint32_t state = ai->state < uint32_t(AI_STATE_COUNT) ? ai->state : 0;
        if (ai->speed == 0.0f)
            instance->frameMs = int32_t(float(rate) * kAiStateRateFactors[state]);
        else if (ai->kind == AI_KIND_ZOMBIE)
            instance->frameMs = rate / 2;
    }
    const bool client = APP_IsMultiplayerGame() && !NET_IsHost();
    const bool playerSteered = APP_IsMultiplayerGame() && NET_IsHost() && bod->classMask == BOD_CLASS_PLAYER &&
                               MSG_GetPlayerFlag(c->playerId);
    if (!client && !playerSteered) MDL_SetHeading(c, AI_HeadingRadians(ai->heading));
    if (ai->state == AI_DYING) {
        if (instance) ANM_Update(instance);
        PHY_FallStep(bod);
    } else if (ai->state == AI_CLIMB) {
        const float x = c->transform.m[9], z = c->transform.m[11];
        if (instance) ANM_Update(instance);
        c->transform.m[9] = x;
        c->transform.m[11] = z;
    } else {
        PHY_MoveCharacter(bod);
    }
    if (instance) instance->frameMs = rate;
}
