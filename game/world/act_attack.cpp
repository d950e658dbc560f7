// The attack chooser (action 19), the melee blows (actions 3, 4, 5 and the blow itself, 77) and
// the kick (39, 40), with what the attack actions share (act_attack.h).
#include "world/act_attack.h"

#include <cstring>

#include "common/game_clock.h"
#include "engine/anm.h"
#include "engine/mdl.h"
#include "net/net.h"
#include "shell/snd.h"
#include "world/act.h"
#include "world/act_attack_tables.h"
#include "world/act_support.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod_record.h"
#include "world/cmb.h"
#include "world/game_frame.h"
#include "world/mdl_world.h"
#include "world/phy.h"
#include "world/ptc.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world/wo_slots.h"

namespace {
constexpr float kAttackPi = 3.14159265f;
constexpr int32_t kSwingFrameMs = 30;
constexpr int32_t kStabFrameMs = 25;
constexpr int32_t kKickFrameMs = 30;
constexpr uint32_t kChainsawSound = 0x1002f;
constexpr int kAttackVolume = 90;
constexpr float kProdShockSeconds = 0.3f;
constexpr int32_t kHitWindowFrom = 5;
constexpr int32_t kAiStateDyingNow = 3;
// A kick deals 1.5 x the bare-hand damage (4), truncated.
constexpr int kBareHandDamage = 4;
constexpr int kKickDamage = int(1.5f * float(kBareHandDamage));
static_assert(kKickDamage == 6);
constexpr const char* kStandingAnimations[] = {"stand", "zomwalk", "zomwalk2", "zomwalk3", "zomwalk4"};

bool OnHostOrAlone() {
    return !ACT_IsNetworkGame() || NET_IsHost();
}

// A character other than the focus character, or the focus character while the AI steers it.
bool SteeredByAi(const Bod* bod) {
    return bod != g_FocusBod || g_FocusAiMode != 0;
}

// Melee blows of players and humans only reach zombies while friendly fire is off.
uint32_t BlowMask(const Bod* attacker) {
    const bool friendly = attacker->classMask == BOD_CLASS_PLAYER || attacker->classMask == BOD_CLASS_HUMAN;
    return g_FriendlyFire == 0 && friendly ? uint32_t(BOD_CLASS_NPC) : uint32_t(BOD_MASK_CHARACTERS);
}

bool PlaysStanding(const CharacterControl* control) {
    for (const char* name : kStandingAnimations)
        if (ACT_IsPlaying(control, name))
            return true;
    return false;
}

// Plays a blow's animation once, with the wall bump on its middle frame.
void StartBlow(Bod* bod, CharacterControl* control, const char* animation, int32_t frameMs) {
    ACT_Play(control, animation, 0);
    ACT_SetFrameMs(control, frameMs);
    ACT_SetCallbackAt(bod, control, ACT_LastFrameOffset(control) / 2, ACT_WeaponBump);
    control->lastHitBod = nullptr;
}

// Recoil of a struck victim: 13 when the blow came from behind, else 12.
int32_t RecoilFor(const CharacterControl* attacker, const CharacterControl* victim) {
    const float d = attacker->heading - victim->heading;
    return d > -kAttackPi / 2.0f && d < kAttackPi / 2.0f ? ACTION_RECOIL_FORWARD : ACTION_RECOIL_BACK;
}

// What the blow does to the victim the reach test found.
void StrikeVictim(Bod* bod, CharacterControl* control) {
    Bod* victimBod = control->lastHitBod;
    CharacterControl* victim = BOD_CharacterOf(victimBod);
    AICharacter* victimAi = ACT_AiOf(victim);
    if (!victim || victim->dead || (victimAi && victimAi->state == kAiStateDyingNow))
        return;
    WorldObjectControl* item = ACT_SelectedObject(bod);
    if (item && item->head.firstWord == ACT_TYPE_CATTLE_PROD) {
        if (!ACT_IsNetworkGame() || ACT_IsLocal(control))
            SND_PlayOnObject(victim, ACT_SOUND_SHOCK, kAttackVolume, 0, ACT_SOUND_RADIUS);
        ANM_StartShockEffect(victim, kProdShockSeconds);
        BOD_SetAction(victimBod, ACTION_SHOCKED);
        AI_OnDamaged(ACT_AiOf(control), victimAi, 0.0f);
        CMB_MeleeHit(bod, victimBod, item);
        return;
    }
    if (victim->inReaction && !PlaysStanding(control)) {
        CMB_MeleeHit(bod, victimBod, item);
        return;
    }
    AI_OnDamaged(ACT_AiOf(control), victimAi, 0.0f);
    BOD_SetAction(victimBod, RecoilFor(control, victim));
    CMB_MeleeHit(bod, victimBod, item);
}

// The kick's effect on the victim the right foot touched.
void KickVictim(CharacterControl* control, const Vec3& point, const Vec3& direction) {
    Bod* victimBod = control->lastHitBod;
    CharacterControl* victim = BOD_CharacterOf(victimBod);
    if (!victim)
        return;
    if (g_FriendlyFire == 0 && (victimBod->classMask == BOD_CLASS_PLAYER || victimBod->classMask == BOD_CLASS_HUMAN))
        return;
    AICharacter* victimAi = ACT_AiOf(victim);
    PTC_BloodBurst(&point, &direction);
    const int damage = kKickDamage;
    AI_OnDamaged(ACT_AiOf(control), victimAi, float(damage));
    AI_HitSound(victimAi);
    bool killed = false;
    // A victim whose health is already gone was killed before: it is not killed (and credited)
    // a second time.
    if (OnHostOrAlone() && victimAi && victimAi->health != 0.0f) {
        victimAi->health -= float(damage);
        AI_OnHurt(victimAi);
        if (victimAi->health < 1.0f) {
            victimAi->health = 0.0f;
            killed = true;
        }
    }
    const float d = control->heading - victim->heading;
    const bool fromBehind = d > -kAttackPi / 2.0f && d < kAttackPi / 2.0f;
    const bool eating = victim->head.action == ACTION_EAT;
    if (killed)
        ACT_KillCharacter(victimBod, nullptr, fromBehind ? 3 : 4, 1);
    else if (fromBehind)
        BOD_SetAction(victimBod, eating ? ACTION_CHEW_HIT_FRONT : ACTION_RECOIL_FORWARD);
    else
        BOD_SetAction(victimBod, eating ? ACTION_CHEW_HIT_BACK : ACTION_RECOIL_BACK);
}
}  // namespace

WorldObjectControl* ACT_SelectedObject(Bod* bod) {
    WorldObjectControl* item = WOGetCurrentItem(bod);
    return item == WO_BARE_HANDS ? nullptr : item;
}

bool ACT_AnyCommand(const CharacterControl* control) {
    return control->moveCommand || control->kickCommand || control->useCommand || control->pushCommand;
}

void ACT_SteerWhileAttacking(Bod* bod, CharacterControl* control) {
    ACT_TurnByCommand(control, ACT_STEER_RATE);
    MDL_SetHeading(control, control->heading);
    if (ACT_AnyCommand(control) || ACT_AnimationEnded(control))
        BOD_SetAction(bod, ACTION_PLAYER_IDLE);
}

Bod* ACT_CarriedBodOf(const CharacterControl* control, const WorldObjectControl* object) {
    if (!object)
        return nullptr;
    for (int slot = 1; slot < ACT_ITEM_SLOTS; ++slot)
        if (control->items[slot].itemBod && BOD_ObjectOf(control->items[slot].itemBod) == object)
            return control->items[slot].itemBod;
    return nullptr;
}

void ACT_PlayFireSound(CharacterControl* control, const WorldObjectControl* weapon) {
    if (!weapon || (ACT_IsNetworkGame() && !ACT_IsLocal(control)))
        return;
    const Vec3 at = BOD_PositionOf(control);
    const float position[3] = {at.x, at.y, at.z};
    SND_PlayAt(weapon->fireSound, position, kAttackVolume, ACT_SOUND_RADIUS);
}

void ACT_HoldPlace(const CharacterControl* control, Matrix34* matrix, Pose* pose) {
    *matrix = control->transform;
    *pose = {control->pose.rotation, BOD_PositionOf(control)};
    const ModelInstance* instance = control->instance;
    if (!instance || instance->kind != MDL_KIND_SKINNED)
        return;
    const int32_t bone = instance->model.skinned->namedBones[MDL_BONE_HOLD_POS];
    if (bone < 0)
        return;
    if (instance->model.skinned->flags & MDL_SKIN_QUAT_KEYS) {
        const Pose orientation = *pose;
        MDL_GetBoneTransformQ(instance, instance->frame, bone, &orientation, matrix, pose);
        return;
    }
    MDL_GetBoneMatrix(instance, instance->frame, bone, &control->transform, matrix);
    pose->translation = {matrix->m[9], matrix->m[10], matrix->m[11]};
}

// Action 19: the attack the selected object gives. A low zombie ahead (a crawler, or one down
// feeding) makes it a kick, except for the copy of another machine's player: that player's own
// machine chooses, and a kick it chooses comes with its action message. Only the host turns a
// zombie into a crawler, so a client's player swings where the host would kick: a copy that chose
// for itself kicked in place of the client's swing, and the swing never reached its victim.
void ACT_Attack(Bod* bod, CharacterControl* control) {
    AI_Release(bod);
    if (!ACT_IsRemoteCopy(bod, control) && AI_LowZombieAhead(ACT_AiOf(control)) == 1) {
        BOD_SetAction(bod, ACTION_KICK);
        return;
    }
    WorldObjectControl* item = ACT_SelectedObject(bod);
    if (!item) {
        const bool zombie = bod->classMask == BOD_CLASS_PLAYER && ACT_ZombiePlayerMode(control);
        BOD_SetAction(bod, zombie ? ACTION_GRAB_START : ACTION_SWING);
        return;
    }
    int32_t action = ActChooseByKind(item->weaponKind);
    if (item->weaponKind == ACT_KIND_FIREARM) {
        for (uint32_t type : kActProjectileWeapons)
            if (item->head.firstWord == type)
                action = ACTION_FIRE_PROJECTILE;
        if (action == ACTION_START_FIRE && item->ammo == 0) {
            WOUseCarriedAmmo(bod, ACT_CarriedBodOf(control, item));
            if (item->ammo == 0)
                action = ACTION_SWING;  // a blow with the empty gun
        }
    }
    BOD_SetAction(bod, action);
}

// Action 3: a swing with bare hands, a one-hand weapon (or an empty gun) or a two-hand weapon.
void ACT_Swing(Bod* bod, CharacterControl* control) {
    const WorldObjectControl* item = ACT_SelectedObject(bod);
    const bool twoHands = item && item->weaponKind == ACT_KIND_TWO_HAND;
    if (item && !ACT_ArmsCanHold(control, twoHands)) {
        BOD_SetAction(bod, ACTION_STAND);
        return;
    }
    StartBlow(bod, control, twoHands ? "two hand swipe" : "swipe", kSwingFrameMs);
    if (item && item->head.firstWord == ACT_TYPE_CHAINSAW && (!ACT_IsNetworkGame() || ACT_IsLocal(control)))
        SND_PlayOnObject(control, kChainsawSound, kAttackVolume, 0, ACT_SOUND_RADIUS);
    BOD_SetAction(bod, ACTION_MELEE);
}

void ACT_Stab(Bod* bod, CharacterControl* control) {
    if (!ACT_ArmsCanHold(control, false)) {
        BOD_SetAction(bod, ACTION_STAND);
        return;
    }
    ACT_Play(control, "stab", 0);
    ACT_SetFrameMs(control, kStabFrameMs);
    BOD_SetAction(bod, ACTION_MELEE);
}

void ACT_Thrust(Bod* bod, CharacterControl* control) {
    if (!ACT_ArmsCanHold(control, false)) {
        BOD_SetAction(bod, ACTION_STAND);
        return;
    }
    ACT_Play(control, "thrust", 0);
    ACT_SetFrameMs(control, kStabFrameMs);
    BOD_SetAction(bod, ACTION_MELEE);
}

// Action 77: the blow runs; inside its hit window the reach test looks for a victim.
void ACT_Melee(Bod* bod, CharacterControl* control) {
    ACT_SteerWhileAttacking(bod, control);
    PHY_MoveCharacter(bod);
    ANM_Update(control->instance);
    if (ACT_AnimationEnded(control)) {
        BOD_SetAction(bod, ACTION_STAND);
        if (SteeredByAi(bod)) {
            BOD_SetAction(bod, ACTION_AI);
            AI_TakeBack(bod);
        }
        return;
    }
    const int32_t offset = ACT_FrameOffset(control);
    if (offset < kHitWindowFrom || offset > ACT_LastFrameOffset(control) - 1)
        return;
    if (CMB_MeleeReach(bod, BlowMask(bod)) != -1)
        return;
    if (!ACT_KeepsAnimation(control))
        ACT_Play(control, "stand", 0);
    if (ACT_IsNetworkGame() || !SteeredByAi(bod))
        BOD_SetAction(bod, ACTION_FINISH_STEER);
    else
        BOD_SetAction(bod, ACTION_BACK_TO_AI);
    if (control->lastHitBod)
        StrikeVictim(bod, control);
}

// Action 39: "kick" once, then action 40.
void ACT_Kick(Bod* bod, CharacterControl* control) {
    StartBlow(bod, control, "kick", kKickFrameMs);
    BOD_SetAction(bod, ACTION_KICKING);
}

// Action 40: the right foot looks for a victim until it has struck one.
void ACT_Kicking(Bod* bod, CharacterControl* control) {
    ANM_Update(control->instance);
    if (ACT_AnimationEnded(control)) {
        control->lastHitBod = nullptr;
        BOD_SetAction(bod, ACTION_STAND);
        return;
    }
    const ModelInstance* instance = control->instance;
    if (control->lastHitBod || !instance || instance->kind != MDL_KIND_SKINNED)
        return;
    const int32_t offset = ACT_FrameOffset(control);
    if (offset < 0 || offset > ACT_LastFrameOffset(control))
        return;
    Vec3 point, direction;
    if (ACT_LimbHitTest(bod, instance->model.skinned->namedBones[MDL_BONE_RFOOT], &point, &direction) >= 0)
        KickVictim(control, point, direction);
}
