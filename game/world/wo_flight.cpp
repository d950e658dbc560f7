// Thrown objects: the flight of a thrown object (17) and of one trailing smoke (35), what it
// becomes on landing (lying to be kicked, lying to be picked up, or a fuse), the lying states (18,
// 19), and the kick of a character that runs into a lying thrown object.
#include <cmath>

#include "common/game_clock.h"
#include "common/match.h"
#include "engine/mdl.h"
#include "net/net.h"
#include "plat.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/phy.h"
#include "world/ptc.h"
#include "world/thr.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_create.h"
#include "world/wo_master.h"

namespace {

constexpr uint32_t kArmType = 131, kLegType = 132;
constexpr uint32_t kTennisBall = 66;
constexpr uint32_t kPlainPiece = 0;
constexpr uint32_t kLimbClassBit = 0x200;
constexpr uint32_t kBloodBit = 0x00200000;
constexpr int kThrownSmokeParticles = 9;
constexpr int kThrownSmokeKind = 3;
// The kick: a network game scales the character's velocity by 12.5 and then 3.0 on the host or
// 1.6 as a client's prediction; single player divides it by the frame's seconds.
constexpr float kKickNetScale = 12.5f;
constexpr float kKickHostFactor = 3.0f;
constexpr float kKickClientFactor = 1.6f;
constexpr float kKickUpNetwork = 600.0f;
constexpr float kKickUpSingle = 400.0f;
constexpr float kKickHeading = 3.14159265f / 3.0f;

WorldObjectControl* FlightRecord(void* record) { return static_cast<WorldObjectControl*>(record); }

bool IsLimb(uint32_t type) { return type == kArmType || type == kLegType; }

// A thrown object has come down: what it becomes.
void Landed(Bod* bod, WorldObjectControl* c) {
    const int32_t now = g_GameClock.nowMs;
    const uint32_t type = c->head.firstWord;
    c->timer = now + WO_LYING_MS;
    c->where = WO_IN_WORLD;
    if (c->woFlags & WO_FLAG_SHORT_FUSE) {
        c->timer = now + WO_SHORT_FUSE_MS;
        c->onPickup = nullptr;
        BOD_SetAction(bod, WO_BEHAVIOUR_FUSE_BURNING);
    } else if (c->woFlags & WO_FLAG_TIMED_FUSE) {
        c->timer = now + WO_TIMED_FUSE_MS;
        BOD_SetAction(bod, WO_BEHAVIOUR_FUSE_TIMED);
    } else if (!APP_IsMultiplayerGame() && IsLimb(type)) {
        c->onPickup = &WOPickupThunk;
        BOD_SetAction(bod, WO_BEHAVIOUR_LYING);
    } else {
        c->onPickup = &WOKickOnTouch;
        BOD_SetAction(bod, WO_BEHAVIOUR_THROWN_LYING);
    }
}

}  // namespace

void WO_ThrownFlight(Bod* bod, void* record) {
    WorldObjectControl* c = FlightRecord(record);
    if (THR_FlightStep(bod, c))
        Landed(bod, c);
}

void WO_ThrownSmoke(Bod* bod, void* record) {
    WorldObjectControl* c = FlightRecord(record);
    const Vec3 at = BOD_PositionOf(c);
    const Vec3 up{0.0f, 1.0f, 0.0f};
    PTC_EmitBurst(&at, &up, kThrownSmokeParticles, kThrownSmokeKind);
    if (!THR_FlightStep(bod, c))
        return;
    c->where = WO_IN_WORLD;
    c->timer = g_GameClock.nowMs + WO_SHORT_FUSE_MS;
    c->onPickup = nullptr;
    BOD_SetAction(bod, WO_BEHAVIOUR_FUSE_BURNING);
}

void WO_ThrownLying(Bod* bod, void* record) {
    WorldObjectControl* c = FlightRecord(record);
    const int32_t now = g_GameClock.nowMs;
    ModelInstance* m = c->instance;
    if (m && m->kind == MDL_KIND_SKINNED && m->boneStates && m->rootBone >= 0 && c->timer - now <= WO_ROOT_SHOWN_MS)
        m->boneStates[m->rootBone] |= MDL_BONE_PRESENT;
    if (now < c->timer)
        return;
    BOD_SetAction(bod, WO_STATE_CARRIED);
    const uint32_t type = c->head.firstWord;
    if (type == kTennisBall || type == kPlainPiece || (APP_IsMultiplayerGame() && IsLimb(type))) {
        c->onPickup = nullptr;
        bod->flags |= BOD_FLAG_REMOVE;
    }
}

void WO_Lying(Bod* bod, void* record) {
    WorldObjectControl* c = FlightRecord(record);
    PHY_SettleObject(bod);
    // Only a limb whose lying time was set (thrown, dropped or torn off) goes away; timer 0 means
    // none was ever set, as for one the level placed, which stays where it lies.
    if (!(bod->classMask & kLimbClassBit) || c->timer == 0)
        return;
    const int32_t now = g_GameClock.nowMs;
    ModelInstance* m = c->instance;
    if (m && m->boneStates && m->rootBone >= 0 && now >= c->timer - WO_LIMB_BLOOD_MS)
        m->boneStates[m->rootBone] &= ~kBloodBit;
    if (now >= c->timer)
        bod->flags |= BOD_FLAG_REMOVE;
}

int WOKickOnTouch(Bod* characterBod, Bod* objectBod) {
    const CharacterControl* who = BOD_CharacterOf(characterBod);
    WorldObjectControl* c = BOD_ObjectOf(objectBod);
    if (!who || !c || c->head.action == WO_BEHAVIOUR_THROWN)
        return 0;
    const float vx = who->velocity[0], vz = who->velocity[2];
    if (vx == 0.0f && vz == 0.0f)
        return 0;
    if (APP_IsMultiplayerGame()) {
        const float scale = kKickNetScale * (NET_IsHost() ? kKickHostFactor : kKickClientFactor);
        c->velocity[0] = vx * scale;
        c->velocity[2] = vz * scale;
        c->velocity[1] = kKickUpNetwork;
    } else {
        // A frame that took no time gives no speed to kick with; the touch comes again next frame.
        const float seconds = g_GameClock.deltaSeconds;
        if (!(seconds > 0.0f))
            return 0;
        c->velocity[0] = vx / seconds * (float(plat::rand()) / 32767.0f + 0.5f);
        c->velocity[2] = vz / seconds * (float(plat::rand()) / 32767.0f + 0.5f);
        c->velocity[1] = kKickUpSingle;
    }
    c->heading = kKickHeading;
    BOD_SetAction(objectBod, WO_BEHAVIOUR_THROWN);
    return 0;
}
