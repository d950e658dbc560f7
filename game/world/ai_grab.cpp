// The zombies' grab and feed: actions 78 (grab start), 79 (grabbing: the hands reach for a
// victim), 80 (feeding: the victim held in front, a bite every 300 ms, let go after 1700 ms) and
// 82 (held), the held character's release check, and the reactions to bumping into characters.
#include <cmath>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "net/net.h"
#include "shell/snd.h"
#include "world/act.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/lvl.h"
#include "world/mdl_world.h"
#include "world/phy.h"
#include "world/world_label.h"

// The bite base of the game's settings.
int32_t g_AiBiteBase = 10;

namespace {

constexpr int32_t kAiGrabFrameMs = 30;
constexpr int32_t kAiHandFrames = 3;
constexpr int32_t kAiBiteEveryMs = 300;
constexpr int32_t kAiHoldMs = 1700;
constexpr int32_t kAiPreviousStrikeMs = 1000;
constexpr float kAiHoldDistance = 101.0f;
constexpr int32_t kAiPauseMs = 1500;
constexpr uint32_t kAiBiteSounds[16] = {0x1001b, 0x1001c, 0x1001d, 0x1001e, 0x1001d, 0x1001c, 0x1001e, 0x1001b,
                                        0x1001d, 0x1001c, 0x1001e, 0x1001d, 0x1001c, 0x1001b, 0x1001e, 0x1001c};
constexpr int kAiBiteKind = 0;

Vec3 AiGrabPos(const CharacterControl* c) {
    return {c->transform.m[9], c->transform.m[10], c->transform.m[11]};
}

Vec3 AiAhead(const AICharacter* ai, float distance, float side) {
    const CharacterControl* c = BOD_CharacterOf(ai->bod);
    const float h = ai->heading * 3.14159265f / 180.0f;
    const float fx = -std::sin(h), fz = std::cos(h);
    const Vec3 p = AiGrabPos(c);
    return {p.x + fx * distance + fz * side, p.y, p.z + fz * distance - fx * side};
}

void AiMarkGrabBone(CharacterControl* c, bool set) {
    ModelInstance* instance = c ? c->instance : nullptr;
    if (!instance || instance->kind != MDL_KIND_SKINNED || !instance->boneStates || !instance->model.skinned) return;
    int32_t bone = c->holdBone;
    if (bone < 0 || bone >= instance->model.skinned->boneCount) bone = 0;
    if (instance->model.skinned->boneCount < 1) return;
    if (set)
        instance->boneStates[bone] |= AI_BONE_HELD;
    else
        instance->boneStates[bone] &= ~AI_BONE_HELD;
}

// A hand of the zombie, where its bone is at the grab's current frame and how far it reaches
// (the bone's radius); false when the model has no such bone.
struct AiHand {
    Vec3 at;
    float reach;
};
bool AiHandOf(const CharacterControl* zombie, int slot, AiHand* hand) {
    const ModelInstance* instance = zombie->instance;
    if (!instance || instance->kind != MDL_KIND_SKINNED || !instance->model.skinned) return false;
    const int32_t bone = instance->model.skinned->namedBones[slot];
    if (!AI_BonePosition(zombie, bone, &hand->at)) return false;
    hand->reach = MDL_GetBoneRadius(instance, bone);
    return true;
}

// A hand touches the character when its sphere meets one of the character's present bones, the
// body placed as it is drawn.
bool AiHandTouches(const AiHand& hand, const CharacterControl* c) {
    const ModelInstance* instance = c->instance;
    if (!instance || instance->kind != MDL_KIND_SKINNED || !instance->model.skinned) return false;
    const ModelPlacement placed = MDL_PlacementOf(c);
    return MDL_HitTestSphere(instance, &placed.placement, &hand.at, nullptr, hand.reach) >= 0;
}

// Lets a held character go: its displacement applied, the grab bone cleared, standing again.
void AiLetGo(AICharacter* victim) {
    CharacterControl* vc = BOD_CharacterOf(victim->bod);
    AI_ApplyDisplacement(victim);
    AiMarkGrabBone(vc, false);
    victim->grabTime = g_GameClock.nowMs;
    if (APP_IsMultiplayerGame() && NET_IsHost()) ACT_Play(vc, "stand", 0);
    BOD_SetAction(victim->bod, APP_IsMultiplayerGame() && !NET_IsHost() ? 18 : 11);
}

// The zombie's hold ends: its strike and grab times now, standing again. A crawler has lost its
// legs (the zombie that became one had them torn off), so it cannot stand: it keeps to
// "crawl chew", as the idle set-up and the stand action (11) it goes to give a crawler.
void AiEndHold(AICharacter* zombie, AICharacter* victim) {
    const int32_t now = g_GameClock.nowMs;
    zombie->lastAttack = zombie->grabTime = now;
    zombie->grabStart = 0;
    CharacterControl* zc = BOD_CharacterOf(zombie->bod);
    ACT_Play(zc, zombie->variant == AI_VARIANT_CRAWLER ? "crawl chew" : "stand", 0);
    BOD_SetAction(zombie->bod, 11);
    if (victim && victim->bod) {
        AiLetGo(victim);
        AI_OnDamaged(zombie, victim, 0.0f);
    }
}

bool AiIsFocusPlayer(const AICharacter* ai) {
    return AI_IsFocusUnderPlayer(ai->bod) != 0;
}

void AiPauseMover(AICharacter* mover) {
    mover->savedState = mover->state;
    mover->state = AI_PAUSE;
    mover->pauseUntil = g_GameClock.nowMs + kAiPauseMs;
    if (CharacterControl* c = BOD_CharacterOf(mover->bod)) ACT_Play(c, "stand", 0);
}

// In a type-6 match a team member still in its first skin, the zombie look, is a zombie player
// and bumps, and is passed over by a grab, as a zombie.
uint32_t AiBumpKind(const AICharacter* ai, const CharacterControl* c) {
    const bool type6 = APP_IsMultiplayerGame() && g_Match.settings.gameType == 6;
    return type6 && ai->kind == AI_KIND_MEMBER && ACT_WearsAltSkin(c) ? AI_KIND_ZOMBIE : ai->kind;
}

bool AiBumpAttack(AICharacter* attacker, AICharacter* target) {
    if (g_MallScripted && attacker->kind == AI_KIND_ZOMBIE) {
        AI_SetIdle(attacker);
        return false;
    }
    AI_TakeTarget(attacker, target);
    attacker->state = AI_ATTACK;
    attacker->speed = attacker->walkSpeed;
    return true;
}

}  // namespace

void AI_GrabStart(Bod* bod, CharacterControl* control) {
    const AICharacter* ai = ACT_AiOf(control);
    ACT_Play(control, ai && ai->variant == AI_VARIANT_CRAWLER ? "crawl chew" : "grab", 0);
    ACT_SetFrameMs(control, kAiGrabFrameMs);
    control->lastHitBod = nullptr;
    BOD_SetAction(bod, 79);
    AI_Release(bod);
}

void AI_Grabbing(Bod* bod, CharacterControl* control) {
    AICharacter* zombie = ACT_AiOf(control);
    const ModelInstance* instance = control->instance;
    // The zombie moves with its grab, which plays it on: a grab that reaches nobody ends with
    // the animation, and the stand hands the zombie back to its AI.
    PHY_MoveCharacter(bod);
    if (ACT_AnimationEnded(control)) {
        BOD_SetAction(bod, 11);
        return;
    }
    if (!zombie || !zombie->bod || !instance || instance->frameMs <= 0) return;
    const int32_t now = g_GameClock.nowMs;
    // The hands are tested from three frames into the grab to its last frame; while the body
    // still blends into the grab it shows the pose it had before.
    const int32_t offset = ACT_FrameOffset(control);
    if (instance->blending || offset < kAiHandFrames || offset > ACT_LastFrameOffset(control)) return;
    // Both hands, where the grab has put them this frame.
    AiHand left{}, right{};
    if (!AiHandOf(control, MDL_BONE_LHAND, &left) || !AiHandOf(control, MDL_BONE_RHAND, &right)) return;
    for (AICharacter* victim = g_AiList; victim; victim = victim->next) {
        if (victim == zombie || victim->health < 1.0f || !victim->bod) continue;
        CharacterControl* vc = BOD_CharacterOf(victim->bod);
        // Zombies are never seized. In a type-6 match a zombie player counts as a zombie here, as
        // it does for the target search and the bump reaction (AiBumpKind).
        if (!vc || AiBumpKind(victim, vc) == AI_KIND_ZOMBIE || victim->state == AI_DYING || vc->head.action == 82)
            continue;
        if (!AiHandTouches(left, vc) || !AiHandTouches(right, vc)) continue;
        zombie->target = victim;
        victim->target = zombie;
        zombie->grabStart = zombie->grabTime = now;
        victim->grabTime = now;
        zombie->lastAttack = now - kAiPreviousStrikeMs;
        AiMarkGrabBone(vc, true);
        BOD_SetAction(bod, 80);
        BOD_SetAction(victim->bod, 82);
        AI_Release(bod);
        AI_Release(victim->bod);
        victim->heldAt = AiGrabPos(vc);
        ACT_Play(control, zombie->variant == AI_VARIANT_CRAWLER ? "crawl chew" : "stand chew", 1);
        ACT_Play(vc, "wryth", 1);
        return;
    }
}

void AI_Feeding(Bod* bod, CharacterControl* control) {
    AICharacter* zombie = ACT_AiOf(control);
    if (!zombie || !zombie->bod) return;
    AICharacter* victim = zombie->target;
    CharacterControl* vc = victim && victim->bod ? BOD_CharacterOf(victim->bod) : nullptr;
    const int32_t now = g_GameClock.nowMs;
    if (!vc) {
        AiEndHold(zombie, nullptr);
        return;
    }
    // A victim that is no longer held (action 82) has left the grip: it let itself go, or, in a
    // network game, the machine that steers it moved it on. The hold ends here and the victim is
    // not moved again: held on, it would stand where the zombie keeps it and then be put back
    // where it was grabbed, while its own machine has it where it went.
    if (int(vc->head.action) != 82) {
        AiMarkGrabBone(vc, false);
        victim->displacement = {0.0f, 0.0f, 0.0f};
        AiEndHold(zombie, nullptr);
        return;
    }
    // The victim is held in front at the zombie's height, its displacement leading back.
    const Vec3 at = AiAhead(zombie, kAiHoldDistance, 0.0f);
    vc->transform.m[9] = at.x;
    vc->transform.m[10] = at.y;
    vc->transform.m[11] = at.z;
    victim->displacement = {victim->heldAt.x - at.x, victim->heldAt.y - at.y, victim->heldAt.z - at.z};
    if (now - zombie->grabStart >= kAiHoldMs) {
        AiEndHold(zombie, victim);
        return;
    }
    if (now - zombie->grabTime < kAiBiteEveryMs) return;
    zombie->grabTime = now;
    const float where[3] = {at.x, at.y, at.z};
    SND_PlayAt(kAiBiteSounds[zombie->biteSoundCursor % 16], where, 70, 1500.0f);
    zombie->biteSoundCursor = (zombie->biteSoundCursor + 1) % 16;
    const int damage = int(float(g_AiBiteBase) * 1.3f * 0.5f);
    if (APP_IsMultiplayerGame() && g_Match.settings.gameType == 6 && bod->classMask == BOD_CLASS_PLAYER) {
        zombie->health += float(damage);
        if (zombie->health > 64.0f) zombie->health = 64.0f;
    }
    ACT_DamageCharacter(victim->bod, damage, kAiBiteKind);
    if (victim->health < 1.0f) AiEndHold(zombie, victim);
}

void AI_Held(Bod* bod, CharacterControl* control) {
    AICharacter* victim = ACT_AiOf(control);
    if (!victim) return;
    const AICharacter* holder = victim->target;
    const CharacterControl* hc = holder && holder->bod ? BOD_CharacterOf(holder->bod) : nullptr;
    if (!ACT_IsPlaying(control, "wryth") || !hc || holder->health < 1.0f || hc->head.action != 80) {
        victim->bod = victim->bod ? victim->bod : bod;
        AiLetGo(victim);
    }
}

void AI_HeldCheck(CharacterControl* control) {
    TRC_Trace("AI_HeldCheck", "%s", BOD_TraceLabelOfRecord(control));
    AICharacter* ai = ACT_AiOf(control);
    if (!ai || !ai->bod) return;
    bool letGo = false;
    if (control->head.action == 82) {
        AICharacter* holder = ai->target;
        const CharacterControl* hc = holder && holder->bod ? BOD_CharacterOf(holder->bod) : nullptr;
        if (ACT_IsPlaying(control, "wryth") && hc && holder->target == ai) {
            letGo = holder->health < 1.0f || hc->head.action != 80;
            if (APP_IsMultiplayerGame() && g_Match.settings.gameType == 6 && !MSG_GetPlayerFlag(hc->playerId))
                AI_TurnOnAttacker(holder, ai);
        } else {
            letGo = true;
        }
    } else {
        letGo = ACT_IsPlaying(control, "wryth");
    }
    if (letGo) AiLetGo(ai);
}

void AI_OnBumpCharacter(Bod* bod, Bod* other) {
    TRC_Trace("AI_OnBumpCharacter", "%s,%s", BOD_TraceLabel(bod), BOD_TraceLabel(other));
    AICharacter* mover = AI_Of(bod);
    AICharacter* o = AI_Of(other);
    // Only characters of the AI list react (their records know their bods).
    if (!mover || !o || mover->bod != bod || o->bod != other) return;
    AI_RestorePosition(bod);
    const CharacterControl* mc = BOD_CharacterOf(bod);
    const CharacterControl* oc = BOD_CharacterOf(other);
    if (APP_IsMultiplayerGame() && !NET_IsHost()) return;
    if (mc->head.action == 79 || mc->head.action == 80 || mc->head.action == 82) return;
    if (APP_IsMultiplayerGame() && other->classMask == BOD_CLASS_PLAYER && MSG_GetPlayerFlag(oc->playerId)) return;
    if (mover->kind != AI_KIND_MEMBER && ++mover->bumpCount > 8) {
        AI_SetIdle(mover);
        return;
    }
    if (mover->state == AI_ATTACK && mover->target == o) return;
    bool turnAside = false;
    const bool otherBusy = oc->head.action == 79 || oc->head.action == 80 || oc->head.action == 82;
    if (o->state != AI_CLIMB && o->state != AI_DYING && !otherBusy) {
        turnAside = o->state != AI_EAT_DONE && !AiIsFocusPlayer(o);
        const uint32_t mk = AiBumpKind(mover, mc);
        const uint32_t ok = AiBumpKind(o, oc);
        if (mk == AI_KIND_HUMAN && ok == AI_KIND_MEMBER) {
            mover->shielded = 1;
        } else if (mk == AI_KIND_HUMAN && ok == AI_KIND_ZOMBIE) {
            AiBumpAttack(o, mover);
        } else if (mk == AI_KIND_ZOMBIE && (ok == AI_KIND_MEMBER || ok == AI_KIND_HUMAN)) {
            AiBumpAttack(mover, o);
        } else if (mk == AI_KIND_ZOMBIE && ok == AI_KIND_ZOMBIE) {
            if (o->state == AI_ATTACK) turnAside = false;
        } else if (mk == AI_KIND_MEMBER && ok == AI_KIND_HUMAN) {
            o->shielded = 1;
        } else if (mk == AI_KIND_MEMBER && ok == AI_KIND_ZOMBIE) {
            AiBumpAttack(o, mover);
            if (!AiIsFocusPlayer(mover)) AiBumpAttack(mover, o);
        }
    }
    if (turnAside) {
        if (o->state != AI_TURN) {
            o->savedState = o->state;
            AI_StartTurn(o, mover->heading + 45.0f, 1);
        }
        if (!AiIsFocusPlayer(mover) && mover->state != AI_TURN) AiPauseMover(mover);
        return;
    }
    if (!AiIsFocusPlayer(mover) && mover->state != AI_TURN) {
        mover->savedState = mover->state;
        AI_StartTurn(mover, mover->heading + 135.0f, 0);
    }
}
