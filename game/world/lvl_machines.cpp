// The level machines' world-object behaviours: switches (26-30), the power-driven spawner and item
// lock (31-34), the moving machine of the grinder (37, 38), the cement mixer (39-43), the crushing
// blocks (47-49), the lab escape trigger (55), the press (59, 60), the energy tanks (61, 62), the
// x-ray set-up (63), the two-way controllers (64, 65), light and fog (66) and the siren (67-69).
// The cable boat (50, 56-58) and the character actions are in lvl_machines_actions.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "engine/mdl.h"
#include "plat.h"
#include "shell/snd.h"
#include "ui/img.h"
#include "world/act.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/exp.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/lvl_content.h"
#include "world/lvl_machines.h"
#include "world/lvl_machines_internal.h"
#include "world/lvl_placement.h"
#include "world/mdl_world.h"
#include "world/ptc.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_carry.h"
#include "world/wo_create.h"
#include "world/wo_slots.h"
#include "world/wo_types.h"

int32_t g_LvlSwitchFlags[4] = {1, 1, 1, 1};
LvlMixerState g_LvlMixer = {};
LvlSirenState g_LvlSiren = {};

void LVL_ResetSwitchFlags() {
    for (int32_t& flag : g_LvlSwitchFlags)
        flag = 1;
}

void LVL_ResetMachines() {
    g_LvlMixer = {};
    g_LvlSiren = {};
    g_LvlBoat = {};
    g_LvlGrinderCatchSound = nullptr;
    g_LvlXrayReady = 0;
    g_LvlSteerAngle = 0.0f;
}

// The town's cement is wet (its floor deadly) while the level has a mixer and the mixer has not
// yet poured: the pour sets the wet cement's collision mode to 1.
int LVL_CementIsWet() {
    if (!g_LvlMixer.active)
        return 0;
    const int32_t o = g_LvlMixer.wetCement;
    const bool set = g_Landscape && o > 0 && o <= g_Landscape->objectCount && g_Landscape->objects[o].collisionMode == 1;
    return set ? 0 : 1;
}

bool LVL_TrapsOff() {
    return APP_IsMultiplayerGame() && !APP_AreTrapsEnabled();
}

WorldObjectControl* LVL_MachineOf(void* record) {
    return static_cast<WorldObjectControl*>(record);
}

Vec3* LVL_ReferenceVertex(int32_t object) {
    const Landscape* l = g_Landscape;
    if (!l || object < 1 || object > l->objectCount)
        return nullptr;
    const int32_t ref = l->objects[object].positionRef;
    return ref >= 1 && ref <= l->vertexCount ? &l->vertices[ref].position : nullptr;
}

float LVL_GroundY(const Vec3& at) {
    const int32_t surface = LND_LocateSurface(0, &at);
    return surface > 0 ? float(LND_GetGroundHeight(&at, surface)) : at.y;
}

RenderTexture* LVL_TextureOf(int32_t texture) {
    const Landscape* l = g_Landscape;
    if (!l || !l->textures || texture < 1 || texture > l->textureCount)
        return nullptr;
    LND_EnsureTextureLoaded(texture);
    return l->textures[texture].texture;
}

bool LVL_Living(const Bod* bod) {
    const CharacterControl* c = BOD_CharacterOf(bod);
    return c && c->ai && !c->dead && ACT_Health(c) > 0.0f;
}

namespace {

constexpr SoundId kClick = 0x1000c;
constexpr SoundId kSwitchHum = 0x10018;
constexpr int kSwitchQuietFrames = 5;
constexpr uint32_t kGrenadeType = 27;
constexpr uint32_t kSpawnedClassBit = 256;
constexpr int kSpawnVolume = 60;
constexpr float kSpawnRadius = 6000.0f;
constexpr float kPi = 3.14159265f;

// --- Switches ---

void Switch(Bod* bod, void* record, int flag) {
    WorldObjectControl* c = LVL_MachineOf(record);
    c->on ^= 1u;
    c->param11 = c->on;
    g_LvlSwitchFlags[flag] ^= 1;
    if (APP_GetLevelFrameCount() > kSwitchQuietFrames) {
        SND_Play(kClick);
        if (flag < 3)
            SND_Play(kSwitchHum);
    }
    BOD_SetAction(bod, 0);
}
void Switch1(Bod* bod, void* record) { Switch(bod, record, 0); }
void Switch2(Bod* bod, void* record) { Switch(bod, record, 1); }
void Switch3(Bod* bod, void* record) { Switch(bod, record, 2); }
void SwitchPower(Bod* bod, void* record) { Switch(bod, record, 3); }
void Rest(Bod* bod, void*) { BOD_SetAction(bod, 0); }

// --- The power-driven spawner and the item lock ---

const LvlSpawnerRecord* SpawnerOf(const WorldObjectControl* c) {
    return static_cast<const LvlSpawnerRecord*>(c->param10);
}

// The model of an object type into *instance, unless one is there already.
void LoadTypeModel(uint32_t type, ModelInstance** instance) {
    if (!*instance)
        WO_LoadTypeModel(type, instance);
}

void SpawnerSetUp(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const LvlSpawnerRecord* r = SpawnerOf(c);
    // The two kinds' models, loaded once here so that every object it spawns finds them ready;
    // the machine itself is a static and is not drawn.
    if (r) {
        LoadTypeModel(r->modelTypes[0], &c->instance);
        LoadTypeModel(r->modelTypes[1], &c->linkedInstance);
    }
    if (const Vec3* at = LVL_ReferenceVertex(int32_t(c->landscapeObject))) {
        BOD_SetPosition(c, *at);
        const int32_t surface = LND_LocateSurface(0, at);
        c->surface = uint32_t(surface > 0 ? surface : 0);
    }
    LND_SetObjectAngleY(int32_t(c->landscapeObject), 0.0f);
    LND_SetObjectSpinMode(int32_t(c->landscapeObject), 1);
    c->param11 = 1;
    c->timer = g_GameClock.nowMs + (r ? r->intervalMs : 0);
    BOD_SetAction(bod, LVL_BEHAVIOUR_SPAWNER);
}

void SpawnOne(WorldObjectControl* c, const LvlSpawnerRecord* r, int kind) {
    const Vec3* ref = LVL_ReferenceVertex(int32_t(c->landscapeObject));
    const Vec3 base = ref ? *ref : BOD_PositionOf(c);
    const float s = std::sin(r->angle), co = std::cos(r->angle);
    const Vec3 at{base.x + r->offset.x * co + r->offset.z * s, base.y + r->offset.y,
                  base.z - r->offset.x * s + r->offset.z * co};
    const uint32_t type = kind == 0 ? r->objectType : kGrenadeType;
    // Made where the record puts it, of the type it names, wearing the record's model: what the
    // kind's state does with it from there (a flight, a fall to the ground) is the state's.
    WorldObjectControl* made = nullptr;
    Bod* bod = WOCreateAt(&at, int32_t(c->surface), type, nullptr, &made);
    if (!bod || !made)
        return;
    // Like every object made during a level it has a number in the game messages, and the
    // interface has its icons should a player take it.
    made->netId = WO_TakeNetId();
    IMG_LoadObjectIcons(int(type));
    MDL_SetHeading(made, r->angle);
    LoadTypeModel(r->modelTypes[kind], &made->instance);
    LoadTypeModel(type, &made->instance);  // a record without a model file: the type's own
    made->startTransform = made->transform;
    if (r->pickups[kind])
        made->onPickup = r->pickups[kind];
    const Vec3& v = r->velocities[kind];
    made->velocity[0] = v.x * co + v.z * s;
    made->velocity[1] = v.y;
    made->velocity[2] = -v.x * s + v.z * co;
    made->spin = float(plat::rand()) / 32767.0f * r->spin;
    bod->classMask |= kSpawnedClassBit;
    bod->active = 1;
    BOD_SetAction(bod, int(r->states[kind]));
    const float point[3] = {at.x, at.y, at.z};
    SND_PlayAt(r->sounds[kind], point, kSpawnVolume, kSpawnRadius);
}

void Spawner(Bod*, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const LvlSpawnerRecord* r = SpawnerOf(c);
    if (!r || !g_LvlSwitchFlags[3] || LVL_TrapsOff())
        return;
    const int32_t now = g_GameClock.nowMs;
    if (c->param11 == 0) {
        if (r->startDelayMs > 0 && now >= c->timer) {
            c->param11 = 1;
            c->useBehaviour = LVL_BEHAVIOUR_SPAWNER_RESET;
        }
        return;
    }
    if (now < c->timer)
        return;
    c->timer = now + r->intervalMs;
    const int kind = c->param11 == 2 ? 1 : 0;
    SpawnOne(c, r, kind);
    if (kind == 1 && !r->repeat) {
        c->param11 = 1;
        c->useBehaviour = LVL_BEHAVIOUR_ITEM_LOCK;
    }
}

void ItemLock(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const LvlSpawnerRecord* r = SpawnerOf(c);
    if (g_LvlSwitchFlags[3])
        BOD_SetAction(bod, LVL_BEHAVIOUR_SPAWNER);
    int counted = 0;
    WorldObjectControl* held = g_FocusBod ? WOGetCurrentItem(g_FocusBod) : nullptr;
    if (r && held && held != WO_BARE_HANDS && held->head.firstWord == r->requiredType) {
        WODestroyCarried(held);
        ++g_SecCounter;
        counted = 1;
    }
    c->param11 = counted ? 2 : 1;
    c->useBehaviour = LVL_BEHAVIOUR_SPAWNER_RESET;
    if (r && r->action > 0 && g_FocusBod)
        BOD_SetAction(g_FocusBod, r->action);
}

void SpawnerReset(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const LvlSpawnerRecord* r = SpawnerOf(c);
    c->param11 = 0;
    BOD_SetAction(bod, LVL_BEHAVIOUR_SPAWNER);
    c->useBehaviour = LVL_BEHAVIOUR_ITEM_LOCK;
    if (r && r->startDelayMs > 0)
        c->timer = g_GameClock.nowMs + r->startDelayMs;
}

// --- The moving machine of the grinder ---

const LvlGrinderRecord* GrinderOf(const WorldObjectControl* c) {
    return static_cast<const LvlGrinderRecord*>(c->param10);
}

constexpr int32_t kGrinderTurnFrameMs = 1000;
constexpr int kGrinderSprayCount = 3;
constexpr float kGrinderFrontWithoutBody = 100.0f;

// A machine's feet on the ground under a point (the grinder, the crushing blocks): the ground
// height less its animation's ground offset.
float MachineGroundY(const WorldObjectControl* c, const Vec3& at) {
    return LVL_GroundY(at) - (c->instance ? ANM_GetGroundOffset(c->instance) : 0.0f);
}

// The ground it cuts through is thrown up in front of it, in the ground's own texture.
void GrinderSpray(const WorldObjectControl* c) {
    const Vec3 at = BOD_PositionOf(c);
    const float s = std::sin(c->heading), co = std::cos(c->heading);
    const float reach = c->instance ? MDL_GetRadius(c->instance) : kGrinderFrontWithoutBody;
    const Vec3 front{at.x + s * reach, LVL_GroundY(at), at.z + co * reach};
    // Mostly up, a little forwards.
    const float n = 1.0f / std::sqrt(1.0f + 0.25f);
    const Vec3 up{0.5f * s * n, n, 0.5f * co * n};
    const int32_t material = LND_GetSurfaceMaterial(int32_t(c->surface));
    PTC_EmitSpray(&front, &up, 0, kGrinderSprayCount, LVL_TextureOf(LND_GetMaterialTexture(material)));
}

void GrinderSetUp(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const LvlGrinderRecord* r = GrinderOf(c);
    c->onPickup = LVL_GrinderCatch;
    c->heading = kPi / 2.0f;
    if (c->instance) {
        ANM_SetByName(c->instance, "turn", 1);
        c->instance->frameMs = kGrinderTurnFrameMs;
    }
    Vec3 home = r ? r->home : BOD_PositionOf(c);
    home.y = MachineGroundY(c, home);
    BOD_SetPosition(c, home);
    const int32_t surface = LND_LocateSurface(0, &home);
    c->surface = uint32_t(surface > 0 ? surface : 0);
    c->startTransform = c->transform;
    c->param11 = 0;
    c->velocity[0] = r && r->travelSeconds < 0.0f ? -1.0f : 1.0f;  // the direction of travel
    c->velocity[1] = 0.0f;                                         // the seconds travelled
    if (!LVL_TrapsOff())
        c->emitter = SND_PlayOnObject(c, LVL_SOUND_GRINDER_RUN, 90, 1, 3000.0f);
    BOD_SetAction(bod, LVL_BEHAVIOUR_GRINDER_RUN);
}

void GrinderRun(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const LvlGrinderRecord* r = GrinderOf(c);
    if (!r || LVL_TrapsOff())
        return;
    if (c->instance)
        ANM_Update(c->instance);
    // A catch stops the machine for good (param11 stays 1); its catch sound plays for 10 s.
    if (c->param11 == 1 && g_LvlGrinderCatchSound && g_GameClock.nowMs >= c->timer) {
        SND_StopEmitter(g_LvlGrinderCatchSound);
        g_LvlGrinderCatchSound = nullptr;
    }
    if (c->param11 == 0) {
        GrinderSpray(c);
        if (!APP_IsMultiplayerGame()) {
            const Vec3 from = BOD_PositionOf(c);
            Vec3 to = from;
            to.x += c->velocity[0] * r->speed * g_GameClock.deltaSeconds;
            to.y = MachineGroundY(c, to);
            // Whoever stands on the way of this frame's move is caught, however far it goes.
            const Vec3 move{to.x - from.x, to.y - from.y, to.z - from.z};
            MDL_SweepModelAgainstBods(bod, &move);
            BOD_SetPosition(c, to);
        }
        // The travel is timed: it turns back after the record's seconds whatever its speed.
        c->velocity[1] += g_GameClock.deltaSeconds;
        if (c->velocity[1] >= std::fabs(r->travelSeconds)) {
            c->velocity[0] = -c->velocity[0];
            c->velocity[1] = 0.0f;
        }
    }
    const Vec3 at = BOD_PositionOf(c);
    const int32_t surface = LND_LocateSurface(int32_t(c->surface), &at);
    if (surface > 0)
        c->surface = uint32_t(surface);
}

// --- The cement mixer ---

const LvlMixerRecord* MixerOf(const WorldObjectControl* c) {
    return static_cast<const LvlMixerRecord*>(c->param10);
}

constexpr SoundId kMixerSounds[3] = {0x30006, 0x30007, 0x30008};

void MixerSound(int i, bool on) {
    if (g_LvlMixer.emitters[i]) {
        SND_StopEmitter(g_LvlMixer.emitters[i]);
        g_LvlMixer.emitters[i] = nullptr;
    }
    if (on && !LVL_TrapsOff())
        g_LvlMixer.emitters[i] = SND_PlayAtPoint(g_LvlMixer.soundPoint, kMixerSounds[i], 60, 1, 1300.0f);
}

void MixerSetUp(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    g_LvlMixer = {};
    if (const LvlMixerRecord* r = MixerOf(c)) {
        g_LvlMixer.record = *r;
        g_LvlMixer.soundPoint[0] = r->soundPoint.x;
        g_LvlMixer.soundPoint[1] = r->soundPoint.y;
        g_LvlMixer.soundPoint[2] = r->soundPoint.z;
        g_LvlMixer.pourObject = LND_FindObject(r->pourObject);
    }
    g_LvlMixer.active = 1;
    g_LvlMixer.wetCement = LND_FindObject("wet cement");
    // The drum is the linked static's landscape object (none linked: no drum turns).
    const WorldObjectControl* drum = BOD_ObjectOf(c->param3Bod);
    g_LvlMixer.drum = drum ? int32_t(drum->landscapeObject) : 0;
    if (const Vec3* at = LVL_ReferenceVertex(g_LvlMixer.drum))
        g_LvlMixer.drumCentre = Vec3{at->x, at->y + 160.0f, at->z};
    if (const Vec3* pour = LVL_ReferenceVertex(g_LvlMixer.pourObject))
        g_LvlMixer.pourBase = pour->y;
    LND_SetObjectAngleZ(g_LvlMixer.drum, 0.0f);
    BOD_SetAction(bod, 0);
}

void MixerControl(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    if (LVL_TrapsOff())
        return;
    const LvlMixerRecord& r = g_LvlMixer.record;
    switch (c->param11) {
    case 0:
        LND_SetObjectAngleZ(g_LvlMixer.drum, r.drumAngle);
        g_LvlMixer.drumTurned = r.drumAngle;
        LND_SetObjectSpinZ(g_LvlMixer.drum, r.drumSpin);
        LND_SetObjectSpinMode(g_LvlMixer.drum, 1);
        c->param11 = 1;
        BOD_SetAction(bod, LVL_BEHAVIOUR_MIXER_TURNING);
        MixerSound(1, true);
        MixerSound(0, true);
        break;
    case 1:
        LND_SetObjectSpinZ(g_LvlMixer.drum, r.drumSpin);
        LND_SetObjectSpinMode(g_LvlMixer.drum, 1);
        BOD_SetAction(bod, LVL_BEHAVIOUR_MIXER_TURNING);
        MixerSound(1, true);
        MixerSound(0, true);
        break;
    case 2:
        MixerSound(2, true);
        MixerSound(1, true);
        BOD_SetAction(bod, LVL_BEHAVIOUR_MIXER_POURING);
        break;
    default:
        BOD_SetAction(bod, 0);
        break;
    }
}

void MixerStop(Bod* bod, void*) {
    LND_SetObjectSpinX(g_LvlMixer.drum, 0.0f);
    LND_SetObjectSpinMode(g_LvlMixer.drum, 0);
    BOD_SetAction(bod, 0);
    for (int i = 0; i < 3; ++i)
        MixerSound(i, false);
}

void MixerTurning(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    if (LVL_TrapsOff())
        return;
    // The drum's own angle: the landscape turns what is drawn, the mixer counts what it turned.
    g_LvlMixer.drumTurned += g_LvlMixer.record.drumSpin * g_GameClock.deltaSeconds;
    if (g_LvlMixer.drumTurned < g_LvlMixer.record.drumLimit)
        return;
    LND_SetObjectSpinZ(g_LvlMixer.drum, 0.0f);
    LND_SetObjectSpinMode(g_LvlMixer.drum, 0);
    c->param11 = 2;
    g_LvlMixer.pourLevel = 0.0f;
    BOD_SetAction(bod, LVL_BEHAVIOUR_MIXER_POURING);
    MixerSound(1, true);
    MixerSound(2, true);
    MixerSound(0, false);
    if (g_LvlMixer.wetCement > 0 && g_LvlMixer.wetCement <= g_Landscape->objectCount)
        g_Landscape->objects[g_LvlMixer.wetCement].collisionMode = 1;
}

constexpr int kMixerJetCount = 6;

// The cement runs out of the drum: a jet from the record's point in its direction, in the texture
// of the pour surface (the cement it pours).
void MixerJet() {
    const LvlMixerRecord& r = g_LvlMixer.record;
    const Vec3& d = r.pourDirection;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0.0f))
        return;
    const Vec3 direction{d.x / length, d.y / length, d.z / length};
    int32_t texture = 0;
    const int32_t o = g_LvlMixer.pourObject;
    if (g_Landscape && o >= 1 && o <= g_Landscape->objectCount && g_Landscape->objects[o].surfaceCount > 0 &&
        g_Landscape->objects[o].objectSurfaces)
        texture = g_Landscape->objects[o].objectSurfaces[0].currentTexture;
    PTC_EmitJet(&r.pourPoint, &direction, 0, kMixerJetCount, LVL_TextureOf(texture));
}

void MixerPouring(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    if (LVL_TrapsOff())
        return;
    MixerJet();
    const LvlMixerRecord& r = g_LvlMixer.record;
    g_LvlMixer.pourLevel += r.pourRate * g_GameClock.deltaSeconds;
    if (g_LvlMixer.pourLevel > r.pourRise)
        g_LvlMixer.pourLevel = r.pourRise;
    if (Vec3* pour = LVL_ReferenceVertex(g_LvlMixer.pourObject))
        pour->y = g_LvlMixer.pourBase + g_LvlMixer.pourLevel;
    if (g_LvlMixer.pourLevel >= r.pourRise) {
        c->param11 = 3;
        MixerSound(1, false);
        MixerSound(2, false);
        BOD_SetAction(bod, 0);
    }
}

// --- The crushing blocks ---

const LvlCrusherRecord* CrusherOf(const WorldObjectControl* c) {
    return static_cast<const LvlCrusherRecord*>(c->param10);
}

int CrusherTouch(Bod* characterBod, Bod* blockBod) {
    CharacterControl* ch = BOD_CharacterOf(characterBod);
    const WorldObjectControl* block = BOD_ObjectOf(blockBod);
    // A body that lies dead is left as it lies, as the grinder leaves it: on a network client the
    // host's dead player is neither dead nor dying here (only the host runs the dying), and the
    // block stood it up into its step back for good while the host drew it collapsed.
    if (!ch || !block || LVL_TrapsOff() || !LVL_Living(characterBod) || ch->head.action == 62 ||
        ch->head.action == LVL_ACTION_CRUSHED)
        return 0;
    if (ch->instance && ch->instance->boneStates) {
        const int head = MDL_FindBone(ch->instance, kMdlNamedBones[MDL_BONE_HEAD]);
        if (head >= 0 && !(ch->instance->boneStates[head] & MDL_BONE_PRESENT))
            return 0;
    }
    const Vec3 at = BOD_PositionOf(ch), centre = BOD_PositionOf(block);
    const float dx = at.x - centre.x, dz = at.z - centre.z;
    const float s = std::sin(block->heading), co = std::cos(block->heading);
    const float localX = dx * co - dz * s, localZ = dx * s + dz * co;
    const bool back = block->disabled != 0;
    if (localZ > -100.0f && localZ < 100.0f && ((!back && localX < -200.0f) || (back && localX > 200.0f))) {
        ACT_Play(ch, "collapse", 0);
        // The body turns across the block's way; nothing else turns it while it lies crushed.
        MDL_SetHeading(ch, block->heading + (back ? kPi / 2.0f : -kPi / 2.0f));
        ch->zoneFrames = 0;
        BOD_SetAction(characterBod, LVL_ACTION_CRUSHED);
        AI_Release(characterBod);
        return 1;
    }
    if (ACT_Damage(characterBod, 2)) {
        ACT_Play(ch, "collapse", 0);
        ACT_KillCharacter(characterBod, nullptr, 2, 1);
        BOD_SetAction(characterBod, 10);
    } else {
        ACT_Play(ch, "step back", 1);
        BOD_SetAction(characterBod, 1);
    }
    return 1;
}

void CrusherSetUp(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    c->onPickup = CrusherTouch;
    if (const LvlCrusherRecord* r = CrusherOf(c)) {
        Vec3 start = r->start;
        start.y = MachineGroundY(c, start);
        BOD_SetPosition(c, start);
    }
    c->velocity[1] = 0.0f;  // the travel time
    c->disabled = 0;        // the way back
    c->on = 0;              // the block's sounds started
    BOD_SetAction(bod, LVL_BEHAVIOUR_CRUSHER_OUT);
}

void CrusherMove(Bod* bod, WorldObjectControl* c, float sign, int next) {
    const LvlCrusherRecord* r = CrusherOf(c);
    if (!r || LVL_TrapsOff())
        return;
    if (!c->on) {
        SND_PlayOnObject(c, 0x30009, 60, 1, 2500.0f);
        SND_PlayOnObject(c, 0x3000a, 60, 1, 2500.0f);
        c->on = 1;
    }
    const float dt = g_GameClock.deltaSeconds;
    const Vec3 move{sign * r->velocity.x * dt, 0.0f, sign * r->velocity.z * dt};
    // Swept from where the move starts: a fast block that would pass a character between two
    // frames catches it.
    MDL_SweepModelAgainstBods(bod, &move);
    Vec3 at = BOD_PositionOf(c);
    at.x += move.x;
    at.z += move.z;
    BOD_SetPosition(c, at);
    const int32_t surface = LND_LocateSurface(int32_t(c->surface), &at);
    if (surface > 0)
        c->surface = uint32_t(surface);
    c->velocity[1] += dt;
    if (c->velocity[1] >= r->travelSeconds) {
        c->velocity[1] = 0.0f;
        c->disabled = sign > 0.0f ? 1 : 0;
        BOD_SetAction(bod, next);
    }
}
void CrusherOut(Bod* bod, void* record) { CrusherMove(bod, LVL_MachineOf(record), 1.0f, LVL_BEHAVIOUR_CRUSHER_BACK); }
void CrusherBack(Bod* bod, void* record) { CrusherMove(bod, LVL_MachineOf(record), -1.0f, LVL_BEHAVIOUR_CRUSHER_OUT); }

// --- The lab escape trigger ---

void LabEscapeTrigger(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const WorldObjectControl* link = BOD_ObjectOf(c->param3Bod);
    if (!link || link->param11 != 1)
        return;
    SND_Play(0xf000d);
    if (g_LabAlarmSlot)
        SND_StopBuffer(g_LabAlarmSlot);
    g_LabAlarmSlot = nullptr;
    LVL_MarkTimedEventsFired();
    g_LabEscapeTime = float(g_GameClock.nowMs + 3000);
    SND_Play(kClick);
    BOD_SetAction(bod, 0);
}

// --- The press ---

const LvlPressRecord* PressOf(const WorldObjectControl* c) {
    return static_cast<const LvlPressRecord*>(c->param10);
}

// The press keeps its open fraction in velocity[0], its phase in param11 and its plates'
// landscape objects in param6 (upper) and param8 (lower).
void PressSetUp(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const LvlPressRecord* r = PressOf(c);
    if (!r)
        return;
    c->param6 = uint32_t(std::max(0, LND_FindObject(r->upper)));
    c->param8 = uint32_t(std::max(0, LND_FindObject(r->lower)));
    c->velocity[0] = r->startOpen ? 1.0f : 0.0f;
    c->param11 = 1;
    c->timer = g_GameClock.nowMs + r->waitMs;
    if (c->param8 > 0)
        g_Landscape->objects[c->param8].collisionMode = 0;
    c->onPickup = nullptr;
    BOD_SetAction(bod, LVL_BEHAVIOUR_PRESS_RUN);
}

void PressCrush(const Vec3& lower, const LvlPressRecord& r) {
    for (Bod* b = BOD_FindFirst(&g_WorldBods, BOD_MASK_CHARACTERS); b; b = BOD_FindNext(&g_WorldBods, BOD_MASK_CHARACTERS, b)) {
        CharacterControl* ch = BOD_CharacterOf(b);
        if (!LVL_Living(b))
            continue;
        const Vec3 at = BOD_PositionOf(ch);
        if (std::fabs(at.x - lower.x) > r.halfX || std::fabs(at.z - lower.z) > r.halfZ)
            continue;
        AI_Release(b);
        const float point[3] = {at.x, at.y, at.z};
        SND_PlayAt(LVL_SOUND_PRESS_CRUSH, point, 80, 3000.0f);
        if (ch->instance && ch->instance->boneStates)
            for (int i = 0, n = MDL_GetBoneCount(ch->instance); i < n; ++i)
                if (ch->instance->boneStates[i] & MDL_BONE_PRESENT)
                    ch->instance->boneStates[i] |= MDL_BONE_FLOOR;
        if (APP_IsMultiplayerGame())
            AI_OnDamaged(ACT_AiOf(ch), ACT_AiOf(ch), 128.0f);
        ch->transform.m[10] = 1.0f;
        ACT_Damage(b, 128);
        // The kill comes before the body is marked dead: ACT_KillCharacter passes a dead
        // character by, and marked first the crushed one would keep what it carries (a key card
        // lost with it), stay under the player's direct control and never be laid out as a corpse.
        // Marked after it, it is dead on a network client too, where the kill lays out no corpse.
        ACT_KillCharacter(b, nullptr, 0, 1);
        ch->dead = 1;
    }
}

void PressRun(Bod*, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const LvlPressRecord* r = PressOf(c);
    if (!r || LVL_TrapsOff())
        return;
    float& f = c->velocity[0];
    const float ms = float(g_GameClock.deltaMs);
    Vec3* upper = LVL_ReferenceVertex(int32_t(c->param6));
    Vec3* lower = LVL_ReferenceVertex(int32_t(c->param8));
    switch (c->param11) {
    case 1:
        if (g_GameClock.nowMs >= c->timer) {
            f = 0.0f;
            c->param11 = 2;
        }
        break;
    case 2:
        f += ms * 0.005f;
        if (f >= 1.0f) {
            f = 1.0f;
            c->param11 = 3;
            if (lower) {
                const float point[3] = {lower->x, lower->y, lower->z};
                SND_PlayAt(LVL_SOUND_PRESS_SHUT, point, 60, 3000.0f);
                PressCrush(*lower, *r);
            }
        }
        break;
    default:
        f -= ms * r->openRate;
        if (f <= 0.0f) {
            f = 0.0f;
            c->timer = g_GameClock.nowMs + r->waitMs;
            c->param11 = 1;
        }
        break;
    }
    if (upper)
        upper->y = LVL_PressUpperY(f);
    if (lower)
        lower->y = LVL_PressLowerY(f);
}

// --- The energy tanks of level 15 ---

const LvlEnergyRecord* TanksOf(const WorldObjectControl* c) {
    return static_cast<const LvlEnergyRecord*>(c->param10);
}

constexpr SoundId kTankLoop = 0x110008;
constexpr int32_t kTankLongMs = 3600000, kTankStepMs = 500;
constexpr int kTanksToOpen = 7;

// The tanks keep their count in ammo, the gone tanks as bits of param6 and the step timer in
// fireLoopUntil.
void TanksSetUp(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    c->param11 = 0;
    c->ammo = 0;
    c->param6 = 0;
    c->timer = g_GameClock.nowMs + kTankLongMs;
    c->fireLoopUntil = g_GameClock.nowMs + kTankStepMs;
    if (!LVL_TrapsOff())
        c->emitter = SND_PlayOnObject(c, kTankLoop, 60, 1, 3000.0f);
    g_Final1ExitStatic = bod;
    BOD_SetAction(bod, LVL_BEHAVIOUR_TANKS_RUN);
}

void TanksRun(Bod*, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const LvlEnergyRecord* r = TanksOf(c);
    if (!r || c->param11 == 1 || LVL_TrapsOff() || g_GameClock.nowMs < c->fireLoopUntil)
        return;
    c->fireLoopUntil = g_GameClock.nowMs + kTankStepMs;
    for (int i = 0; i < 9; ++i) {
        const int32_t o = LND_FindObject(r->tanks[i]);
        if (o <= 0 || (c->param6 & (1u << i)) || g_Landscape->objects[o].active != 0)
            continue;
        // A tank that has gone: it bursts, then its fire.
        c->param6 |= 1u << i;
        ++c->ammo;
        if (const Vec3* at = LVL_ReferenceVertex(o)) {
            EXP_Spawn(0, at, 0, -1);
            EXP_Spawn(2, at, 0, -1);
        }
    }
    if (c->ammo >= kTanksToOpen) {
        c->param11 = 1;
        if (c->emitter)
            SND_StopEmitter(c->emitter);
        c->emitter = nullptr;
        const Vec3 at = BOD_PositionOf(c);
        const float point[3] = {at.x, at.y, at.z};
        SND_PlayAt(LVL_SOUND_TANKS_DONE, point, 70, 3000.0f);
    }
}

// --- The x-ray set-up ---

void XraySetUp(Bod* bod, void*) {
    g_LvlXrayReady = 1;
    BOD_SetAction(bod, 0);
}

// --- The two-way controllers ---

constexpr SoundId kControllerSound = 0x80001;
constexpr int kControllerVolume = 80;
constexpr float kControllerRadius = 6000.0f;

bool SamePlace(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The object's places come from where it stands the first time a controller runs it: it has not
// moved before then (an object whose record has no legs never moves, so taking them again from
// where it stands changes nothing).
void ControllerPlaces(WorldObjectControl* c) {
    if (SamePlace(c->doorOpen, c->doorClosed) && SamePlace(c->doorMiddle, c->doorClosed))
        WO_DoorSetPlaces(c);
}

// The object moves with the door legs (its param10 a door record, param11 the phase): 64 sends it
// out, with the machine's sound at the object as it sets off from its closed place; 65 brings it
// back.
void ControllerOut(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    if (!c->param10 || LVL_TrapsOff())
        return;
    ControllerPlaces(c);
    if (c->param11 == WO_DOOR_CLOSED)
        SND_PlayOnObject(c, kControllerSound, kControllerVolume, 0, kControllerRadius);
    WO_DoorGoOut(bod, c);
}

void ControllerBack(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    if (!c->param10 || LVL_TrapsOff())
        return;
    ControllerPlaces(c);
    WO_DoorGoBack(bod, c);
}

// --- Light and fog ---

void LightAndFog(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const auto* r = static_cast<const LvlLightRecord*>(c->param10);
    if (r && g_Landscape) {
        for (int i = 0; i < 3; ++i)
            g_Landscape->ambientColour[i] = r->ambient[i];
        g_Landscape->fadeThreshold = r->fogThreshold;
        g_Landscape->fadeRate = r->fogRate;
    }
    if (!c->emitter && !LVL_TrapsOff())
        c->emitter = SND_PlayOnObject(c, 0x40002, 60, 1, 3000.0f);
    BOD_SetAction(bod, 0);
}

// --- The siren ---

constexpr int32_t kSirenMs = 93520;

void SirenUse(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const auto* r = static_cast<const LvlSirenRecord*>(c->param10);
    if (g_LvlSiren.running) {
        if (g_LvlSiren.emitter)
            SND_StopEmitter(g_LvlSiren.emitter);
        BOD_SetAction(bod, LVL_BEHAVIOUR_SIREN_RESET);
        return;
    }
    if (!r || LVL_TrapsOff())
        return;
    g_LvlSiren.emitter = SND_PlayInZone(r->zone, 0x60001, 80, 1);
    g_LvlSiren.running = 1;
    c->timer = g_GameClock.nowMs + kSirenMs;
    BOD_SetAction(bod, LVL_BEHAVIOUR_SIREN_RUN);
}

void SirenReset(Bod* bod, void*) {
    g_LvlSiren = {};
    BOD_SetAction(bod, 0);
}

void SirenRun(Bod* bod, void* record) {
    const WorldObjectControl* c = LVL_MachineOf(record);
    if (g_GameClock.nowMs < c->timer)
        return;
    if (g_LvlSiren.emitter)
        SND_StopEmitter(g_LvlSiren.emitter);
    BOD_SetAction(bod, LVL_BEHAVIOUR_SIREN_RESET);
}

}  // namespace

int32_t g_LvlXrayReady = 0;

// The behaviours by slot (null: not a level machine's).
const LvlBehaviourFn g_LvlMachineBehaviours[LVL_MACHINE_SLOTS] = {
    // 26-30
    Switch1, Switch2, Switch3, SwitchPower, Rest,
    // 31-34
    SpawnerSetUp, Spawner, ItemLock, SpawnerReset,
    // 35, 36
    nullptr, nullptr,
    // 37-43
    GrinderSetUp, GrinderRun, MixerSetUp, MixerControl, MixerStop, MixerTurning, MixerPouring,
    // 44-46
    nullptr, nullptr, nullptr,
    // 47-50
    CrusherSetUp, CrusherOut, CrusherBack, LVL_BoatSetUp,
    // 51-54
    nullptr, nullptr, nullptr, nullptr,
    // 55-58
    LabEscapeTrigger, LVL_BoatRock, LVL_BoatWaiting, LVL_BoatCrossing,
    // 59-62
    PressSetUp, PressRun, TanksSetUp, TanksRun,
    // 63-66
    XraySetUp, ControllerOut, ControllerBack, LightAndFog,
    // 67-69
    SirenUse, SirenReset, SirenRun,
};

float LVL_PressUpperY(float f) { return f * LVL_PRESS_UPPER_SPAN + LVL_PRESS_UPPER_BASE; }
float LVL_PressLowerY(float f) { return (1.0f - f) * LVL_PRESS_LOWER_SPAN + LVL_PRESS_LOWER_BASE; }

int LVL_IsMachineBehaviour(int state) {
    return state >= LVL_FIRST_MACHINE_SLOT && state < LVL_FIRST_MACHINE_SLOT + LVL_MACHINE_SLOTS &&
           g_LvlMachineBehaviours[state - LVL_FIRST_MACHINE_SLOT] != nullptr;
}
