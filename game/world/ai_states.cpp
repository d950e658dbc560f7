// The AI state handlers of the host and single player (idle, walk, timed turn, climb, attack,
// drop and eat, eat done, pause, face the target) and of a multiplayer client (walk, attack), the
// two handler tables, going idle and the timed turn. The dying state is in ai_dying.cpp.
#include <cmath>
#include <cstring>
#include <string>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "net/net.h"
#include "ui/hud.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/wo.h"
#include "world/wo_carry.h"

int AI_StateDying(AICharacter* ai);

namespace {

constexpr float kAiArriveSq = 2500.0f;
constexpr float kAiStrikeRangeSq = 12100.0f;  // 110 units
constexpr float kAiGunMaxSq = 1000000.0f;     // 1000 units
constexpr int32_t kAiRegrabMs = 2200;
constexpr int32_t kAiCrawlerRegrabMs = 5000;
constexpr float kAiClimbPerMs = 0.16666667f;

CharacterControl* AiCtl(const AICharacter* ai) {
    return ai && ai->bod ? BOD_CharacterOf(ai->bod) : nullptr;
}

Vec3 AiPos(const AICharacter* ai) {
    const CharacterControl* c = AiCtl(ai);
    return c ? Vec3{c->transform.m[9], c->transform.m[10], c->transform.m[11]} : Vec3{0.0f, 0.0f, 0.0f};
}

bool AiClient() {
    return APP_IsMultiplayerGame() && !NET_IsHost();
}

float AiFrameMs() {
    // A frame of no length (two frames within one tick) counts as 1 ms.
    return float(g_GameClock.deltaMs > 1 ? g_GameClock.deltaMs : 1);
}

void AiPlay(AICharacter* ai, const char* name, int32_t loop) {
    if (CharacterControl* c = AiCtl(ai)) ACT_Play(c, name, loop);
}

// "stand", not for a crawler nor an NPC on a client.
void AiStand(AICharacter* ai) {
    if (ai->variant == AI_VARIANT_CRAWLER) return;
    if (AiClient() && ai->bod && ai->bod->classMask != BOD_CLASS_PLAYER) return;
    CharacterControl* c = AiCtl(ai);
    if (c && !ACT_IsPlaying(c, "stand")) ACT_Play(c, "stand", 0);
}

void AiStopPath(AICharacter* ai) {
    WP_FreeNodes(&ai->path);
    ai->path.state = 0;
}

// The zombie's hunt (states 0 and 1): a target in sight starts the attack.
bool AiHunt(AICharacter* ai) {
    if (ai->state == AI_TURN || (g_LevelNumber == 4 && g_MallScripted)) return false;
    AICharacter* target =
        AI_FindTarget(ai, g_AiList, AI_SightRangeSq(g_LevelNumber), AI_KIND_MEMBER | AI_KIND_HUMAN);
    if (!target) return false;
    AI_TakeTarget(ai, target);
    ai->state = AI_ATTACK;
    ai->speed = ai->walkSpeed;
    AI_ChooseMoveAnimation(ai);
    return true;
}

// The speed of a walk from the turn still to make.
void AiWalkSpeed(AICharacter* ai, float diff) {
    ai->speed = ai->walkSpeed * (1.0f + std::fabs(diff) / 180.0f * 6.0f) / (AiFrameMs() * 0.02f);
}

void AiTurnOnStriker(AICharacter* target, AICharacter* attacker) {
    CharacterControl* tc = AiCtl(target);
    if (!tc) return;
    if (target->bod->classMask == BOD_CLASS_PLAYER && MSG_GetPlayerFlag(tc->playerId)) return;
    BOD_SetAction(target->bod, 0);
    AI_TakeTarget(target, attacker);
    target->state = AI_FACE_TARGET;
    target->speed = target->walkSpeed;
    target->aiDrives = 1;
    target->savedState = 0;
    target->provoked = 0;
    target->bumpCount = 0;
    AiStopPath(target);
}

// A striker still in its first skin, the zombie look (ACT_WearsAltSkin), is a zombie player.
bool AiStrikerFirstSkin(const CharacterControl* c) {
    return ACT_WearsAltSkin(c);
}

// The strike of an attacker at its target (state 5, step 9).
void AiStrike(AICharacter* ai, AICharacter* target) {
    CharacterControl* c = AiCtl(ai);
    const CharacterControl* tc = AiCtl(target);
    const int32_t now = g_GameClock.nowMs;
    const bool zombieGrab = ai->kind == AI_KIND_ZOMBIE ||
                            (APP_IsMultiplayerGame() && g_Match.settings.gameType == 6 &&
                             ai->bod->classMask == BOD_CLASS_PLAYER && AiStrikerFirstSkin(c));
    if (zombieGrab) {
        const int32_t wait = ai->variant == AI_VARIANT_CRAWLER ? kAiCrawlerRegrabMs : kAiRegrabMs;
        if (now - target->grabTime >= wait || target->grabTime == 0) BOD_SetAction(ai->bod, 78);
        ai->lastAttack = now;
        return;
    }
    int struck = 0;
    if (AI_LowZombieAhead(ai)) {
        BOD_SetAction(ai->bod, 39);
        struck = 1;
    } else {
        const float r = AI_Random(0.0f, 100.0f);
        if (r > 90.0f) {
            if (!c->busy) BOD_SetAction(ai->bod, 39), struck = 1;
        } else if (r <= 70.0f) {
            if (!c->busy) BOD_SetAction(ai->bod, 19), struck = 1;
        } else if (c->head.action != 82) {
            if (APP_IsMultiplayerGame() && target->bod->classMask == BOD_CLASS_PLAYER)
                BOD_SetAction(ai->bod, AI_Random(0.0f, 100.0f) > 50.0f ? 39 : 19);
            else
                BOD_SetAction(ai->bod, AI_Random(0.0f, 100.0f) > 50.0f ? 19 : 36);
            struck = 1;
        }
    }
    if (struck && tc) AiTurnOnStriker(target, ai);
    ai->lastAttack = now;
}

// A carried item of the slot (null for an empty slot or bare hands).
const WorldObjectControl* AiCarried(const CharacterControl* c, uint32_t slot) {
    if (!c || slot < 1 || slot >= uint32_t(ACT_ITEM_SLOTS) || c->items[slot].itemType == ACT_NO_ITEM) return nullptr;
    return BOD_ObjectOf(c->items[slot].itemBod);
}

bool AiLoadedGun(const WorldObjectControl* o) {
    return o && o->weaponKind == 2 && o->ammo > 0;
}

// The carried gun with ammunition of the highest power (damage): its slot, 0 for none.
uint32_t AiBestGunSlot(const CharacterControl* c) {
    uint32_t best = 0;
    uint32_t power = 0;
    for (uint32_t slot = 1; slot < uint32_t(ACT_ITEM_SLOTS); ++slot) {
        const WorldObjectControl* o = AiCarried(c, slot);
        if (AiLoadedGun(o) && (best == 0 || o->damage > power)) best = slot, power = o->damage;
    }
    return best;
}

// The melee ranks by item type: chainsaw 4, types 2 and 3 rank 3, 28 rank 2, 4 rank 1.
int AiMeleeRank(uint32_t type) {
    switch (type) {
    case 13: return 4;
    case 2: case 3: return 3;
    case 28: return 2;
    case 4: return 1;
    default: return 0;
    }
}

// A member's best weapon: the loaded gun of the highest power, else the best ranked melee item,
// else the item of the highest power with guns counted at a quarter. 0 when nothing is carried.
uint32_t AiBestWeaponSlot(const CharacterControl* c) {
    if (const uint32_t gun = AiBestGunSlot(c)) return gun;
    uint32_t best = 0;
    int rank = 0;
    for (uint32_t slot = 1; slot < uint32_t(ACT_ITEM_SLOTS); ++slot) {
        const int r = AiCarried(c, slot) ? AiMeleeRank(c->items[slot].itemType) : 0;
        if (r > rank) best = slot, rank = r;
    }
    if (best) return best;
    float power = -1.0f;
    for (uint32_t slot = 1; slot < uint32_t(ACT_ITEM_SLOTS); ++slot) {
        const WorldObjectControl* o = AiCarried(c, slot);
        if (!o) continue;
        const float p = o->weaponKind == 2 ? float(o->damage) * 0.25f : float(o->damage);
        if (p > power) best = slot, power = p;
    }
    return best;
}

// Where a feeding zombie goes on a corpse: the world position of the chosen bone (one of the
// model's first ten), else the corpse's own position.
Vec3 AiFeedPoint(const AICharacter* target, int32_t bone) {
    Vec3 at = AiPos(target);
    AI_BonePosition(AiCtl(target), bone, &at);
    return at;
}

}  // namespace

void AI_SelectItemForObject(AICharacter* ai) {
    CharacterControl* c = AiCtl(ai);
    const WorldObjectControl* s = BOD_ObjectOf(BOD_FindStaticByName(ai->useObjectName));
    // The static names the item type its user must hold (162: none needed).
    if (!c || !s || s->requiredItem == WO_NO_TYPE) return;
    for (uint32_t slot = 1; slot < uint32_t(ACT_ITEM_SLOTS); ++slot)
        if (c->items[slot].itemType == s->requiredItem) {
            c->selectedSlot = slot;
            return;
        }
}

void AI_SetIdle(AICharacter* ai) {
    ai->state = AI_IDLE;
    ai->speed = ai->walkSpeed;
    ai->savedState = 0;
    ai->aiDrives = 1;
    ai->provoked = 0;
    AiStopPath(ai);
    ai->target = nullptr;
    ai->bumpCount = 0;
    CharacterControl* c = AiCtl(ai);
    if (!c) return;
    if (ai->variant == AI_VARIANT_CRAWLER) {
        ACT_Play(c, "crawl chew", 1);
        return;
    }
    if (APP_IsMultiplayerGame() && (ai->health < 1.0f || (!NET_IsHost() && ai->bod->classMask != BOD_CLASS_PLAYER)))
        return;
    ACT_Play(c, "stand", 0);
}

void AI_StartTurn(AICharacter* ai, float toHeading, int fixed) {
    float diff = toHeading - ai->heading;
    AI_WrapDegrees(&diff);
    if (diff > 180.0f) diff -= 360.0f;
    ai->state = AI_TURN;
    ai->turnStart = -1;
    ai->turnFrom = ai->heading;
    ai->turnTo = ai->heading + diff;
    AI_WrapDegrees(&ai->turnTo);
    ai->turnRate = fixed ? 0.0f : diff;
    ai->aiDrives = 1;
    AiPlay(ai, "stand", 0);
}

int AI_NullHandler(AICharacter*) {
    return 0;
}

int AI_StateIdle(AICharacter* ai) {
    if (AiClient()) return 0;
    if (AI_ResumeOrder(ai) || ai->kind == AI_KIND_MEMBER || ai->variant == 2) return 0;
    if (ai->kind == AI_KIND_ZOMBIE && (ai->variant == 6 || ai->variant == 7)) {
        AiHunt(ai);
        return 0;
    }
    const Vec3 p = AiPos(ai);
    PathAgent& a = ai->path;
    a.mode = 0;
    a.walkerX = p.x, a.walkerY = p.y, a.walkerZ = p.z;
    const CharacterControl* c = AiCtl(ai);
    a.walkerSurface = c ? int32_t(c->surface) : 0;
    WP_StartAgent(&a, ai->kind == AI_KIND_ZOMBIE ? 1 : 0, 0);
    ai->state = AI_WALK;
    ai->steerX = p.x;
    ai->steerZ = p.z;
    return 0;
}

int AI_StateWalk(AICharacter* ai) {
    AI_DropDeadTarget(ai);
    if (ai->kind == AI_KIND_ZOMBIE && AiHunt(ai)) return 0;
    const Vec3 p = AiPos(ai);
    const float d = AI_SteerDistanceSq(ai);
    ai->wantedHeading = AI_HeadingTo(p.x, p.z, ai->steerX, ai->steerZ);
    // At a steer point with a use order done walking, the turn is the one towards the object:
    // turning towards the steer point too would pull the other way every frame and the member
    // would never face the object.
    const bool facingUse = d < kAiArriveSq && ai->orderKind == 2 && ai->path.state == 0;
    const float diff = facingUse ? 0.0f : AI_TurnTowards(ai, ai->wantedHeading);
    AiWalkSpeed(ai, diff);
    if (d >= kAiArriveSq) {
        BOD_SetAction(ai->bod, 0);
        AI_ChooseMoveAnimation(ai);
        return 1;
    }
    ai->path.walkerX = p.x, ai->path.walkerY = p.y, ai->path.walkerZ = p.z;
    switch (WP_StepAgent(ai, &ai->path)) {
    case 0:
        AiStand(ai);
        return 0;
    case 1:
        AI_SetIdle(ai);
        AI_ClearOrder(ai);
        if (ai->kind == AI_KIND_MEMBER) {
            const CharacterControl* c = AiCtl(ai);
            if (c && APP_IsSelectedTeamMember(c->playerId)) {
                const std::string line = AI_DisplayName(c->playerId) + " " + AI_Text(AI_TEXT_NO_ROUTE);
                HUD_AddMessage(line.c_str());
            }
        }
        return 0;
    case 2:
        ai->steerX = ai->path.steerX;
        ai->steerZ = ai->path.steerZ;
        ai->wantedHeading = AI_HeadingTo(p.x, p.z, ai->steerX, ai->steerZ);
        // The turn towards the new steer point starts with this frame's step: a member that
        // stopped facing a wall and planned its way anew would otherwise take its first step
        // along the old heading, into the same wall, every time.
        AiWalkSpeed(ai, AI_TurnTowards(ai, ai->wantedHeading));
        AI_ChooseMoveAnimation(ai);
        return 1;
    default:
        AiStand(ai);
        if (ai->orderKind != 2) {
            AI_SetIdle(ai);
            AI_ClearOrder(ai);
            return 0;
        }
        if (std::fabs(AI_TurnTowards(ai, AI_HeadingTo(p.x, p.z, ai->usePoint.x, ai->usePoint.z))) > 5.0f) return 0;
        AI_SetIdle(ai);
        AI_SelectItemForObject(ai);
        AI_ClearOrder(ai);
        {
            const uint32_t type = ACT_SelectedType(AiCtl(ai));
            BOD_SetAction(ai->bod, (type == 93 || type == 96 || type == 98) ? 41 : 29);
        }
        return 0;
    }
}

int AI_StateTurn(AICharacter* ai) {
    const int32_t now = g_GameClock.nowMs;
    if (ai->turnStart < 0) {
        if (AI_TurnTowards(ai, ai->turnTo) != 0.0f) return 1;
        ai->speed = ai->walkSpeed;
        ai->turnStart = now;
        const int32_t duration = int32_t(AI_Random(1500.0f, 2500.0f));
        ai->turnRate = duration > 0 ? ai->turnRate / float(duration) : 0.0f;
        ai->turnEnd = now + duration;
        return 0;
    }
    if (now > ai->turnEnd) {
        ai->savedState = 0;
        ai->speed = ai->walkSpeed;
        AI_SetIdle(ai);
        return 0;
    }
    ai->turnTo -= ai->turnRate * float(now - ai->turnStart);
    AI_WrapDegrees(&ai->turnTo);
    ai->turnStart = now;
    AI_TurnTowards(ai, ai->turnTo);
    AI_ChooseMoveAnimation(ai);
    return 1;
}

int AI_StateClimb(AICharacter* ai) {
    CharacterControl* c = AiCtl(ai);
    if (!c) return 0;
    float& y = c->transform.m[10];
    if (APP_IsMultiplayerGame() && ai->bod->classMask == BOD_CLASS_PLAYER)
        y = ai->climbTarget;
    else
        y += kAiClimbPerMs * AiFrameMs();
    const float below = ai->climbTarget - y;
    if (below >= 180.0f) {
        ACT_Play(c, "stand", 0);
        ACT_Play(c, "climb", 0);
        return 0;
    }
    if (below > 20.0f) return 1;
    const Vec3 p = AiPos(ai);
    y = float(LND_GetGroundHeight(&p, int32_t(c->surface))) - (c->instance ? ANM_GetGroundOffset(c->instance) : 0.0f);
    ai->state = AI_IDLE;
    c->airborne = 0;
    c->fallTopSet = 0;
    c->dead = 0;
    if (APP_IsMultiplayerGame() && ai->bod->classMask == BOD_CLASS_PLAYER) BOD_SetAction(ai->bod, 11);
    AI_SetIdle(ai);
    const int level = g_LevelNumber >= 0 && g_LevelNumber < 17 ? g_LevelNumber : 0;
    ai->bod->hook = reinterpret_cast<BodHandler>(g_LevelPlayerHooks[level]);
    return 0;
}

int AI_StateAttack(AICharacter* ai) {
    AI_DropDeadTarget(ai);
    AICharacter* target = ai->target;
    CharacterControl* c = AiCtl(ai);
    if (!target || !target->bod || !c) {
        AI_SetIdle(ai);
        return 0;
    }
    const int32_t now = g_GameClock.nowMs;
    const Vec3 p = AiPos(ai);
    const Vec3 tp = AiPos(target);
    if (target->state == AI_DYING) {
        if (ai->kind != AI_KIND_ZOMBIE || ai->variant == AI_VARIANT_CRAWLER || APP_IsMultiplayerGame() ||
            ACT_IsPlaying(AiCtl(target), "Die on spot")) {
            AI_SetIdle(ai);
            return 0;
        }
        // One of ten bones of the corpse, chosen once at random.
        if (ai->feedBone < 0) {
            const CharacterControl* tc = AiCtl(target);
            const int32_t bones = tc && tc->instance && tc->instance->kind == MDL_KIND_SKINNED && tc->instance->model.skinned
                                      ? tc->instance->model.skinned->boneCount
                                      : 0;
            const int32_t choice = int32_t(AI_Random(0.0f, 9.99f));
            ai->feedBone = bones > 0 ? choice % (bones < 10 ? bones : 10) : 0;
        }
        const Vec3 feed = AiFeedPoint(target, ai->feedBone);
        ai->steerX = feed.x;
        ai->steerZ = feed.z;
        const float diff = AI_TurnTowards(ai, AI_HeadingTo(p.x, p.z, feed.x, feed.z));
        AiWalkSpeed(ai, diff);
        if (AI_SteerDistanceSq(ai) >= kAiArriveSq || std::fabs(diff) > 8.0f) {
            AI_ChooseMoveAnimation(ai);
            return 1;
        }
        ai->state = AI_DROP_AND_EAT;
        ai->feedBone = -1;
        AiPlay(ai, "stand", 0);
        return 0;
    }
    if (target->health < 1.0f) return 0;
    if ((ai->kind == AI_KIND_ZOMBIE && target->shielded) || !target->targetable) {
        AI_SetIdle(ai);
        return 0;
    }
    ai->steerX = tp.x;
    ai->steerZ = tp.z;
    const float d = AI_SteerDistanceSq(ai);
    if ((ai->kind == AI_KIND_ZOMBIE && g_LevelNumber == 4 && g_MallScripted) || d > AI_GiveUpRangeSq(g_LevelNumber)) {
        AI_SetIdle(ai);
        return 0;
    }
    const float diff = AI_TurnTowards(ai, AI_HeadingTo(p.x, p.z, tp.x, tp.z));
    if (!APP_IsMultiplayerGame() && ai->kind == AI_KIND_ZOMBIE && target->state == AI_IDLE &&
        !AI_IsFocusUnderPlayer(target->bod)) {
        const float near = target->bod == g_FocusBod ? 300.0f : 600.0f;
        if (d <= near * near) {
            target->state = AI_FACE_TARGET;
            AI_TakeTarget(target, ai);
            target->speed = target->walkSpeed;
        }
    }
    // A team member at range uses its gun: a loaded one fires once it faces the target, else it
    // takes up its best loaded gun.
    if (ai->kind == AI_KIND_MEMBER && !c->slotChanged && d > kAiStrikeRangeSq && d < kAiGunMaxSq) {
        if (AiLoadedGun(AiCarried(c, c->selectedSlot))) {
            ai->speed = ai->walkSpeed;
            if (std::fabs(diff) > 5.0f) {
                AI_ChooseMoveAnimation(ai);
                return 1;
            }
            if (c->head.action != 19 && !c->busy) BOD_SetAction(ai->bod, 19);
            ai->lastAttack = now;
            return 0;
        }
        if (const uint32_t gun = AiBestGunSlot(c)) c->selectedSlot = gun;
    }
    if (d > kAiStrikeRangeSq) {
        ai->speed = ai->runSpeed;
        AI_ChooseMoveAnimation(ai);
        return 1;
    }
    if (std::fabs(diff) > 5.0f) {
        ai->speed = ai->walkSpeed;
        AI_ChooseMoveAnimation(ai);
        return 1;
    }
    const float health = ai->health > 0.0f ? ai->health : 0.0f;
    const int32_t due = ai->lastAttack + 2 * ai->attackInterval - int32_t(health / 64.0f * float(ai->attackInterval));
    if (now <= due) return 0;
    if (!AI_CanSee(ai, target)) {
        AI_SetIdle(ai);
        return 0;
    }
    if (ai->kind == AI_KIND_MEMBER && !c->slotChanged)
        if (const uint32_t best = AiBestWeaponSlot(c)) c->selectedSlot = best;
    AiStrike(ai, target);
    if (ai->provoked) {
        ai->provoked = 0;
        AI_SetIdle(ai);
    } else if (ai->state == AI_ATTACK && c->head.action == 0) {
        // "stand" only for an attacker still attacking and in no action of its own. One the
        // strike has just set going (78, 39, 19, 36), or one still in an earlier action (a blow,
        // a shove, held in 82), keeps that action's animation: a restarted "stand" would cut it
        // and its frame callbacks (the hand and foot tests, the launch), and a held character no
        // longer playing "wryth" is let go.
        ACT_Play(c, "stand", 1);
    }
    return 0;
}

int AI_StateDropAndEat(AICharacter* ai) {
    AI_SetIdle(ai);
    CharacterControl* c = AiCtl(ai);
    if (!c) return 0;
    for (int slot = ACT_ITEM_SLOTS - 1; slot >= 1; --slot) {
        if (c->items[slot].itemType == ACT_NO_ITEM || !c->items[slot].itemBod) continue;
        WODropFromCharacter(ai->bod, c->items[slot].itemBod);
        c->dropHeading += 3.14159265f / 8.0f;
    }
    BOD_SetAction(ai->bod, 52);
    ai->state = AI_EAT_DONE;
    return 0;
}

int AI_StateEatDone(AICharacter* ai) {
    AI_SetIdle(ai);
    return 0;
}

int AI_StatePause(AICharacter* ai) {
    if (g_GameClock.nowMs <= ai->pauseUntil) return 0;
    ai->state = ai->savedState < uint32_t(AI_STATE_COUNT) ? ai->savedState : 0;
    ai->savedState = 0;
    AI_ChooseMoveAnimation(ai);
    return 0;
}

int AI_StateFaceTarget(AICharacter* ai) {
    if (!ai->target || !ai->target->bod) {
        AI_SetIdle(ai);
        return 0;
    }
    const Vec3 p = AiPos(ai), tp = AiPos(ai->target);
    ai->steerX = tp.x;
    ai->steerZ = tp.z;
    AI_TurnTowards(ai, AI_HeadingTo(p.x, p.z, tp.x, tp.z));
    float left = AI_HeadingTo(p.x, p.z, tp.x, tp.z) - ai->heading;
    AI_WrapDegrees(&left);
    if (left <= 2.0f || left >= 358.0f) ai->state = AI_ATTACK;
    return 1;
}

int AI_ClientWalk(AICharacter* ai) {
    const Vec3 p = AiPos(ai);
    const float d = AI_SteerDistanceSq(ai);
    const float diff = AI_TurnTowards(ai, AI_HeadingTo(p.x, p.z, ai->steerX, ai->steerZ));
    const float near = d < 10000.0f ? 2.0f * (1.0f - d * 0.0001f) : 0.0f;
    ai->speed = ai->walkSpeed * (1.0f + std::fabs(diff) / 180.0f * 5.0f + near) / (AiFrameMs() * 0.02f);
    if (d >= kAiArriveSq) {
        BOD_SetAction(ai->bod, 0);
        AI_ChooseMoveAnimation(ai);
        return 1;
    }
    AI_SetIdle(ai);
    return 0;
}

int AI_ClientAttack(AICharacter* ai) {
    if (!ai->target || !ai->target->bod) return 0;
    const Vec3 p = AiPos(ai), tp = AiPos(ai->target);
    ai->steerX = tp.x;
    ai->steerZ = tp.z;
    const float diff = AI_TurnTowards(ai, AI_HeadingTo(p.x, p.z, tp.x, tp.z));
    if (AI_SteerDistanceSq(ai) > kAiStrikeRangeSq)
        ai->speed = ai->runSpeed;
    else if (std::fabs(diff) <= 5.0f)
        ai->speed = ai->walkSpeed;
    AI_ChooseMoveAnimation(ai);
    return 1;
}

const AiStateHandler g_AiHostHandlers[AI_STATE_COUNT] = {
    AI_StateIdle,  AI_StateWalk,   AI_StateTurn,       AI_StateDying,   AI_StateClimb,
    AI_StateAttack, AI_StateDropAndEat, AI_StateEatDone, AI_StatePause, AI_StateFaceTarget};
const AiStateHandler g_AiClientHandlers[AI_STATE_COUNT] = {
    AI_NullHandler, AI_ClientWalk,  AI_NullHandler, AI_NullHandler, AI_NullHandler,
    AI_ClientAttack, AI_NullHandler, AI_NullHandler, AI_NullHandler, AI_NullHandler};

void AI_TurnOnAttacker(AICharacter* attackerAi, AICharacter* ai) {
    TRC_Trace("AI_TurnOnAttacker", "%s", attackerAi && ai ? "pair" : "none");
    if (!APP_IsMultiplayerGame() || !attackerAi || !ai || !ai->bod) return;
    const CharacterControl* c = AiCtl(ai);
    if (!c || (ai->bod->classMask == BOD_CLASS_PLAYER && MSG_GetPlayerFlag(c->playerId))) return;
    BOD_SetAction(ai->bod, 0);
    AI_TakeTarget(ai, attackerAi);
    ai->state = AI_FACE_TARGET;
    ai->speed = ai->walkSpeed;
    ai->aiDrives = 1;
    ai->savedState = 0;
    ai->provoked = 0;
    AiStopPath(ai);
    ai->bumpCount = 0;
    if (NET_IsHost() && g_Match.settings.gameType == 6 && !MSG_IsLocalPlayerId(c->playerId)) ai->attackInterval = 400;
}
