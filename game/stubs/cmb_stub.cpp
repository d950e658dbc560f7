// Stand-in for body-part detachment and the flight of objects: nothing flies; each call is
// recorded.
#include "world/cmb.h"
#include "world/thr.h"

#include "common/calltrace.h"
#include "world/world_label.h"

void CMB_GibCharacterFly(Bod* victimBod, int playerId, const Vec3* a, const Vec3* b) {
    TRC_Trace("CMB_GibCharacterFly", "%s,%d,%.2f,%.2f,%.2f,%.0f,%.0f,%.0f", BOD_TraceLabel(victimBod), playerId,
               a->x, a->y, a->z, b->x, b->y, b->z);
}

void CMB_RestoreLimbs(CharacterControl* control) {
    TRC_Trace("CMB_RestoreLimbs", "%s", BOD_TraceLabelOfRecord(control));
}

int THR_FlightStep(Bod* bod, WorldObjectControl*) {
    TRC_Trace("THR_FlightStep", "%s", BOD_TraceLabel(bod));
    return TRC_Result("THR_FlightStep", 1);
}

int THR_ProjectileStep(Bod* bod, WorldObjectControl*, int hitCharacters) {
    TRC_Trace("THR_ProjectileStep", "%s,%d", BOD_TraceLabel(bod), hitCharacters);
    return TRC_Result("THR_ProjectileStep", 0);
}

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
