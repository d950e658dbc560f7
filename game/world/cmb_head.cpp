// Decapitation: the head's subtree hidden, three blood jets from the neck, the sound, and the
// message that does the same on the other machines.
#include "common/calltrace.h"
#include "common/match.h"
#include "engine/mdl.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/cmb_internal.h"
#include "world/ptc.h"
#include "world/world_label.h"

namespace {

constexpr float kHeadHeadSpraySpeed = 190.0f;

// The three jets (world axes) of a decapitation: wide for a shot, narrow for a blow or a wound.
constexpr Vec3 kHeadShotJets[3] = {{-50.0f, 50.0f, 0.0f}, {50.0f, 50.0f, 0.0f}, {0.0f, 50.0f, 0.0f}};
constexpr Vec3 kHeadWoundJets[3] = {{-25.0f, 25.0f, 0.0f}, {25.0f, 25.0f, 0.0f}, {0.0f, 25.0f, 0.0f}};

void HeadSpray(const Vec3& at, const Vec3 (&jets)[3]) {
    for (const Vec3& jet : jets)
        PTC_Emit(&at, &jet, kHeadHeadSpraySpeed);
}

// The head's world position, or the character's when the model has no head.
Vec3 HeadHeadPosition(const CharacterControl* c) {
    Vec3 at = BOD_PositionOf(c);
    CMB_NamedBonePosition(c, "head", &at);
    return at;
}

void HeadHideHead(CharacterControl* c) {
    if (c->instance)
        CMB_HideBoneSubtree(c->instance, MDL_FindBone(c->instance, "head"));
}

void HeadBehead(Bod* victimBod, const Vec3 (&jets)[3], uint8_t sprayed) {
    CharacterControl* c = BOD_CharacterOf(victimBod);
    if (!c)
        return;
    const Vec3 at = HeadHeadPosition(c);
    HeadHideHead(c);
    HeadSpray(at, jets);
    const float position[3] = {at.x, at.y, at.z};
    SND_PlayAt(CMB_SOUND_DECAPITATE, position, CMB_VOLUME, CMB_SOUND_RADIUS);
    uint8_t m[CMB_MSG_DECAPITATE_BYTES] = {CMB_MSG_DECAPITATE, 0, 0, sprayed};
    CMB_MessageIndex(victimBod, 0, &m[1], &m[2]);
    CMB_Broadcast(m, CMB_MSG_DECAPITATE_BYTES);
}

}  // namespace

void CMB_Decapitate(Bod* victimBod) {
    TRC_Trace("CMB_Decapitate", "%s", BOD_TraceLabel(victimBod));
    HeadBehead(victimBod, kHeadShotJets, 1);
}

void CMB_DecapitateMelee(Bod* victimBod) {
    TRC_Trace("CMB_DecapitateMelee", "%s", BOD_TraceLabel(victimBod));
    HeadBehead(victimBod, kHeadWoundJets, 0);
}

void CMB_RemoveHead(Bod* bod) {
    TRC_Trace("CMB_RemoveHead", "%s", BOD_TraceLabel(bod));
    if (CharacterControl* c = BOD_CharacterOf(bod))
        HeadHideHead(c);
}

void CMB_HeadWoundSpray(Bod* bod) {
    TRC_Trace("CMB_HeadWoundSpray", "%s", BOD_TraceLabel(bod));
    if (const CharacterControl* c = BOD_CharacterOf(bod))
        HeadSpray(HeadHeadPosition(c), kHeadWoundJets);
}
