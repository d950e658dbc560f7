// Stand-in for weapon fire, melee blows, body-part detachment and the flight of objects: nothing
// flies; each call is recorded, and the results are the ones a test sets.
#include "world/cmb.h"
#include "world/thr.h"

#include "common/calltrace.h"
#include "world/world_label.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/wo_slots.h"

#include <string>

// Both vectors are read, so neither may be null; the second is recorded with no decimals.
void CMB_GibCharacterFly(Bod* victimBod, int playerId, const Vec3* a, const Vec3* b) {
    TRC_Trace("CMB_GibCharacterFly", "%s,%d,%.2f,%.2f,%.2f,%.0f,%.0f,%.0f", BOD_TraceLabel(victimBod), playerId,
               a->x, a->y, a->z, b->x, b->y, b->z);
}

void CMB_RestoreLimbs(CharacterControl* control) {
    TRC_Trace("CMB_RestoreLimbs", "%s", BOD_TraceLabelOfRecord(control));
}

// The result comes from TRC_Result under this name, given 1.
int THR_FlightStep(Bod* bod, WorldObjectControl*) {
    TRC_Trace("THR_FlightStep", "%s", BOD_TraceLabel(bod));
    return TRC_Result("THR_FlightStep", 1);
}

// The result comes from TRC_Result under this name, given 0.
int THR_ProjectileStep(Bod* bod, WorldObjectControl*, int hitCharacters) {
    TRC_Trace("THR_ProjectileStep", "%s,%d", BOD_TraceLabel(bod), hitCharacters);
    return TRC_Result("THR_ProjectileStep", 0);
}

// No limb object is ever made, so callers always get null back; v must not be null.
WorldObjectControl* CMB_DetachLimb(Bod* bod, const Vec3* v, int bone, int unused, int remote) {
    TRC_Trace("CMB_DetachLimb", "%s,%.2f,%.2f,%.2f,%d,%d,%d", BOD_TraceLabel(bod), v->x, v->y, v->z, bone, unused,
              remote);
    return nullptr;
}

void CMB_GibCharacter(Bod* bod, int flag) {
    TRC_Trace("CMB_GibCharacter", "%s,%d", BOD_TraceLabel(bod), flag);
}

void CMB_GibCharacterAt(Bod* bod, int flag, const Vec3* p, const Vec3* v) {
    TRC_Trace("CMB_GibCharacterAt", "%s,%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", BOD_TraceLabel(bod), flag, p->x, p->y, p->z,
              v->x, v->y, v->z);
}

void CMB_RemoveHead(Bod* bod) {
    TRC_Trace("CMB_RemoveHead", "%s", BOD_TraceLabel(bod));
}

void CMB_HeadWoundSpray(Bod* bod) {
    TRC_Trace("CMB_HeadWoundSpray", "%s", BOD_TraceLabel(bod));
}

// Fire and melee: recorded; the results are the ones a test sets (a shot fires, no one in reach).
int CMB_FireWeapon(Bod* shooterBod, int playSound) {
    TRC_Trace("CMB_FireWeapon", "%s,%d", BOD_TraceLabel(shooterBod), playSound);
    return TRC_Result("CMB_FireWeapon", 1);
}

// lastHitBod is cleared before the result is chosen, so a caller that reads it afterwards finds no
// victim, as a reach of 0 says.
int CMB_MeleeReach(Bod* attackerBod, uint32_t classMask) {
    if (CharacterControl* control = BOD_CharacterOf(attackerBod))
        control->lastHitBod = nullptr;
    TRC_Trace("CMB_MeleeReach", "%s,%u", BOD_TraceLabel(attackerBod), classMask);
    return TRC_Result("CMB_MeleeReach", 0);
}

void CMB_MeleeHit(Bod* attackerBod, Bod* victimBod, WorldObjectControl* weapon) {
    // The attacker's label is copied into a string before the victim's label is made, so the first
    // label is kept whatever the second call does to its storage. A null weapon and WO_BARE_HANDS
    // are both recorded as hands.
    const std::string attacker = BOD_TraceLabel(attackerBod);
    TRC_Trace("CMB_MeleeHit", "%s,%s,%s", attacker.c_str(), BOD_TraceLabel(victimBod),
              !weapon || weapon == WO_BARE_HANDS ? "hands" : "weapon");
}

// The result comes from TRC_Result under this name, given 1.
int CMB_UseWeaponNoHit(Bod* bod) {
    TRC_Trace("CMB_UseWeaponNoHit", "%s", BOD_TraceLabel(bod));
    return TRC_Result("CMB_UseWeaponNoHit", 1);
}

void CMB_Decapitate(Bod* victimBod) {
    TRC_Trace("CMB_Decapitate", "%s", BOD_TraceLabel(victimBod));
}
