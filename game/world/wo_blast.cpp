// The area blast of a projectile that hits breakable landscape: the first living character found
// within the radius is hurt by the blast's share at its distance, or blown apart close to the
// centre. One blast takes one character.
#include <cmath>

#include "common/match.h"
#include "world/act.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/wo_behaviour.h"

namespace {

constexpr float kBlownApart = 0.7f;
constexpr int kNetworkCandidates = 70;   // the first and at most 69 further ones
constexpr int kRecoilAction = 12;
constexpr int kBlownDamage = 64;
constexpr int kBlownDeathKind = 7;

void HurtByBlast(Bod* bod, CharacterControl* c, AICharacter* ai, float f, float strength) {
    const int damage = int(strength * f);
    if (APP_IsMultiplayerGame())
        AI_OnDamaged(ai, ai, float(damage));
    if (ACT_Damage(bod, damage))
        ACT_KillCharacter(bod, nullptr, 1, 1);
    else if (!c->inReaction)
        BOD_SetAction(bod, kRecoilAction);
}

void BlowApart(Bod* bod, CharacterControl* c, const Vec3* point) {
    const Vec3 at = BOD_PositionOf(c);
    Vec3 launch;
    BOD_PushVelocity(&at, point, &launch);
    const Vec3 pieces{500.0f, 500.0f, 500.0f};
    CMB_GibCharacterFly(bod, 0, &launch, &pieces);
    ACT_DamageCharacter(bod, kBlownDamage, kBlownDeathKind);
    bod->active = 0;
}

}  // namespace

void WOAreaBlast(const Vec3* point, float radius, float strength) {
    if (!point || !(radius > 0.0f))
        return;
    // A network game looks at no more than the first 70 characters, within the radius or not.
    const bool network = APP_IsMultiplayerGame() != 0;
    int examined = 0;
    for (Bod* bod = BOD_FindFirst(&g_WorldBods, BOD_MASK_CHARACTERS); bod;
         bod = BOD_FindNext(&g_WorldBods, BOD_MASK_CHARACTERS, bod)) {
        if (network && ++examined > kNetworkCandidates)
            return;
        CharacterControl* c = BOD_CharacterOf(bod);
        auto* ai = c ? static_cast<AICharacter*>(c->ai) : nullptr;
        if (bod->active != 1 || !ai || !(ai->health > 0.0f) || c->dead)
            continue;
        const Vec3 at = BOD_PositionOf(c);
        const float dx = at.x - point->x, dz = at.z - point->z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (distance >= radius)
            continue;
        const float f = 1.0f - distance / radius;
        if (f > kBlownApart)
            BlowApart(bod, c, point);
        else
            HurtByBlast(bod, c, ai, f, strength);
        return;
    }
}
