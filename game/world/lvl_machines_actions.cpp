// The character actions the level machines force (50, 51, 57-59, 61, 63-66, 69, 70), the grinder's
// catch and its message 23, the x-ray room's zone trigger, and the cable boat (50, 56-58 and its
// boarding callback). Values from other machines (message 23, remote machine calls) are checked
// here before anything uses them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "engine/mdl.h"
#include "net/net.h"
#include "plat.h"
#include "shell/snd.h"
#include "world/act.h"
#include "world/act_support.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/cam.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/exp.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/lvl_content.h"
#include "world/lvl_machines.h"
#include "world/lvl_machines_internal.h"
#include "world/mdl_world.h"
#include "world/phy.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/wo_create.h"
#include "world/wo_slots.h"

SoundEmitter* g_LvlGrinderCatchSound = nullptr;
LvlBoatState g_LvlBoat = {};
float g_LvlSteerAngle = 0.0f;

// From the feet upwards: feet, shins, thighs, belly and chest, upper arms, neck and head.
const char* const kLvlCrushPairs[6][2] = {
    {kMdlNamedBones[MDL_BONE_LFOOT], kMdlNamedBones[MDL_BONE_RFOOT]},
    {kMdlNamedBones[MDL_BONE_LSHIN], kMdlNamedBones[MDL_BONE_RSHIN]},
    {kMdlNamedBones[MDL_BONE_LTHI], kMdlNamedBones[MDL_BONE_RTHI]},
    {kMdlNamedBones[MDL_BONE_ABDOMEN], kMdlNamedBones[MDL_BONE_CHEST]},
    {kMdlNamedBones[MDL_BONE_LUARM], kMdlNamedBones[MDL_BONE_RUARM]},
    {kMdlNamedBones[MDL_BONE_NECK], kMdlNamedBones[MDL_BONE_HEAD]},
};

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kStand = 0, kStepBack = 1, kDie = 10, kRelease = 11, kRemoteDead = 18;
constexpr int kPlayerSlots = 8, kNpcMessageSlots = 20;
constexpr uint8_t kNoIndex = 255;
constexpr int32_t kPartMs = 500, kPartJitter = 200;
constexpr float kCatchReach = 120.0f, kCollapseReach = 200.0f;
constexpr float kTurbineTurn = 0.0698f, kPullStep = 2.0f, kTurbineDeathZ = 7245.0f;
constexpr float kSteerStep = 0.0349f;
// Straight towards the turbine: the forward direction (+z) turned by pi about y.
constexpr Vec3 kTurbinePullDirection{0.0f, 0.0f, -1.0f};
constexpr int kZoneFrames = 50;
constexpr float kFarmX0 = 5700.0f, kFarmX1 = 5896.0f, kFarmZ0 = 14749.0f, kFarmZ1 = 15336.0f;
constexpr const char* kSkeletonSkin = "graphics\\skins\\human skins\\skeleton.bmp";

bool Remote(const CharacterControl* c) {
    return APP_IsMultiplayerGame() && !ACT_IsLocal(c);
}
bool HostOrSingle() {
    return !APP_IsMultiplayerGame() || NET_IsHost();
}
void PlayAt(SoundId id, const Vec3& at, int volume, float radius) {
    const float point[3] = {at.x, at.y, at.z};
    SND_PlayAt(id, point, volume, radius);
}
// The victim blown apart upwards; in a network game the gib is told to the other machines.
void Blast(Bod* bod) {
    if (HostOrSingle())
        CMB_GibCharacterUp(bod, 0);
}

// The next bone of the victim's model that is still there and has geometry (faces of its own),
// or -1. A bone without faces (a place marker such as hold_pos, whatever its name) cannot be
// thrown, so it costs no turn, no sound and no message.
int NextPart(const CharacterControl* c) {
    const ModelInstance* m = c->instance;
    if (!m || m->kind != MDL_KIND_SKINNED || !m->boneStates || !m->model.skinned)
        return -1;
    for (int i = 0, n = MDL_GetBoneCount(m); i < n; ++i)
        if ((m->boneStates[i] & MDL_BONE_PRESENT) && m->model.skinned->bones[i].faceCount > 0)
            return i;
    return -1;
}

// The victim's place in the tables that message 23 names it by.
void MessageIndex(const Bod* bod, int* isPlayer, int* index) {
    *isPlayer = 0;
    *index = kNoIndex;
    for (int i = 0; i < kPlayerSlots && i < BOD_PLAYER_SLOTS; ++i)
        if (g_PlayerBods[i] == bod) {
            *isPlayer = 1;
            *index = i;
            return;
        }
    for (int i = 0; i < kNpcMessageSlots && i < BOD_NPC_POOL; ++i)
        if (g_NpcBods[i] == bod) {
            *index = i;
            return;
        }
}

void PutU32(uint8_t* out, uint32_t v) { std::memcpy(out, &v, 4); }
void PutVec(uint8_t* out, const Vec3& v) {
    const float f[3] = {v.x, v.y, v.z};
    std::memcpy(out, f, 12);
}

}  // namespace

void LVL_WriteGrinderMessage(uint8_t* out, int isPlayer, int index, uint32_t bone, const Vec3& position,
                             const Vec3& velocity) {
    std::memset(out, 0, LVL_GRINDER_MESSAGE_BYTES);
    out[0] = LVL_GRINDER_MESSAGE;
    out[1] = uint8_t(isPlayer ? 1 : 0);
    out[2] = uint8_t(index);
    PutU32(out + 4, bone);
    PutVec(out + 8, position);
    PutVec(out + 20, velocity);
    PutVec(out + 32, Vec3{10.0f, 10.0f, 10.0f});
}

int LVL_GrinderMessageValid(int isPlayer, int index, uint32_t bone, const CharacterControl* victim) {
    if (index != kNoIndex && (index < 0 || index >= (isPlayer ? kPlayerSlots : kNpcMessageSlots)))
        return 0;
    if (!victim)
        return 1;
    if (!victim->instance)
        return 0;
    const int bones = MDL_GetBoneCount(victim->instance);
    return bones > 0 && bone < uint32_t(bones);
}

int LVL_IsMachineAction(int action) {
    switch (action) {
    case LVL_ACTION_PULL_START: case LVL_ACTION_PULL: case LVL_ACTION_GRINDER_TAKEN:
    case LVL_ACTION_GRINDER_SHRED: case LVL_ACTION_MACHINE_RELEASE: case LVL_ACTION_PULL_CATCH:
    case LVL_ACTION_CRUSHED: case LVL_ACTION_FARM_MACHINE: case LVL_ACTION_DEADLY_ZONE: case LVL_ACTION_STEER:
    case LVL_ACTION_BLOWN_UP: case LVL_ACTION_XRAY:
        return 1;
    default:
        return 0;
    }
}

// --- The grinder ---

int LVL_GrinderCatch(Bod* characterBod, Bod* machineBod) {
    CharacterControl* c = BOD_CharacterOf(characterBod);
    WorldObjectControl* machine = BOD_ObjectOf(machineBod);
    if (!c || !machine || LVL_TrapsOff() || !LVL_Living(characterBod))
        return 0;
    // One it has caught or knocked over already, touching it again in the frames that follow, is
    // not hurt and thrown over once more.
    const int action = c->head.action;
    if (action == LVL_ACTION_GRINDER_TAKEN || action == LVL_ACTION_GRINDER_SHRED || action == LVL_ACTION_MACHINE_RELEASE)
        return 0;
    const Vec3 at = BOD_PositionOf(c), m = BOD_PositionOf(machine);
    const float dx = at.x - m.x, dz = at.z - m.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    // Ahead of the machine (its heading, the way it travels) the character is caught; beside it
    // close in it is knocked over; otherwise it steps back.
    const float ahead = dx * std::sin(machine->heading) * machine->velocity[0] + dz * std::cos(machine->heading);
    if (distance < kCatchReach && ahead >= 0.0f) {
        ACT_DamageCharacter(characterBod, 64, 7);
        AI_Release(characterBod);
        machine->param11 = 1;
        machine->lastPosition = at;
        machine->timer = g_GameClock.nowMs + 10000;
        if (!g_LvlGrinderCatchSound)
            g_LvlGrinderCatchSound = SND_PlayOnObject(machine, LVL_SOUND_GRINDER_CATCH, 90, 1, 3000.0f);
        BOD_SetAction(characterBod, LVL_ACTION_GRINDER_TAKEN);
        c->timer = g_GameClock.nowMs + kPartMs;
        c->machineBod = machineBod;
    } else if (distance < kCollapseReach) {
        ACT_Play(c, "collapse", 0);
        c->heading = machine->heading - kPi / 2.0f;
        MDL_SetHeading(c, c->heading);
        BOD_SetAction(characterBod, LVL_ACTION_MACHINE_RELEASE);
        ACT_DamageCharacter(characterBod, 64, 7);
        AI_Release(characterBod);
    } else {
        ACT_Play(c, "step back", 1);
        BOD_SetAction(characterBod, kStepBack);
    }
    return 1;
}

void ACT_GrinderTaken(Bod* bod, CharacterControl*) {
    bod->active = 0;
    BOD_SetAction(bod, LVL_ACTION_GRINDER_SHRED);
}

void ACT_GrinderShred(Bod* bod, CharacterControl* c) {
    if (g_GameClock.nowMs < c->timer)
        return;
    const int bone = NextPart(c);
    if (bone < 0) {
        BOD_SetAction(bod, kStand);
        ACT_KillCharacter(bod, nullptr, 0, 1);
        return;
    }
    const WorldObjectControl* machine = BOD_ObjectOf(c->machineBod);
    const auto* r = machine ? static_cast<const LvlGrinderRecord*>(machine->param10) : nullptr;
    const Vec3 base = machine ? BOD_PositionOf(machine) : BOD_PositionOf(c);
    const Vec3 offset = r ? r->partOffset : Vec3{};
    const Vec3 at{base.x + offset.x, base.y + offset.y, base.z + offset.z};
    const float factor = 0.5f + float(plat::rand()) / 32767.0f;
    const Vec3 v = r ? Vec3{r->partVelocity.x * factor, r->partVelocity.y * factor, r->partVelocity.z * factor} : Vec3{};
    const Vec3 spread{10.0f, 10.0f, 10.0f};
    Matrix34 t = {{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, at.x, at.y, at.z}};
    WOSpawnFromModel(c, uint32_t(bone), &t, &v, &spread);
    // The thrown bone is hidden by WOSpawnFromModel; one it cannot throw (no room for the piece)
    // is passed over all the same, so that the next pick moves on.
    c->instance->boneStates[bone] &= ~MDL_BONE_PRESENT;
    if (APP_IsMultiplayerGame() && NET_IsHost()) {
        int isPlayer = 0, index = kNoIndex;
        MessageIndex(bod, &isPlayer, &index);
        uint8_t message[LVL_GRINDER_MESSAGE_BYTES];
        LVL_WriteGrinderMessage(message, isPlayer, index, uint32_t(bone), at, v);
        NET_Broadcast(NET_GetLocalSlot(), message, LVL_GRINDER_MESSAGE_BYTES);
    }
    PlayAt(LVL_SOUND_GRINDER_PART, base, 90, 3000.0f);
    c->timer = g_GameClock.nowMs + kPartMs + plat::rand() % kPartJitter;
}

void ACT_MachineRelease(Bod* bod, CharacterControl*) {
    if (!APP_IsMultiplayerGame() || APP_AreTrapsEnabled())
        AI_Release(bod);
}

// --- The turbine pull (level 9) ---

void ACT_LevelPullStart(Bod* bod, CharacterControl* c) {
    AI_Release(bod);
    c->busy = 1;
    c->pullSpeed = 0.0f;
    BOD_SetAction(bod, LVL_ACTION_PULL);
    if (!APP_IsMultiplayerGame() && bod == g_FocusBod)
        CAM_SetMode(1);
}

void ACT_LevelPull(Bod* bod, CharacterControl* c) {
    float turn = kPi - c->heading;
    if (turn > kTurbineTurn)
        turn = kTurbineTurn;
    else if (turn < -kTurbineTurn)
        turn = -kTurbineTurn;
    c->heading += turn;
    MDL_SetHeading(c, c->heading);
    c->busy = 1;
    if (APP_IsMultiplayerGame())
        ACT_Play(c, "stand", 1);
    // The pull is along heading pi, towards -z where the turbine lies (below z 7245), faster every
    // frame; the body turns to it on the way but is dragged straight whichever way it faces.
    Vec3 at = BOD_PositionOf(c);
    at.x += kTurbinePullDirection.x * c->pullSpeed;
    at.z += kTurbinePullDirection.z * c->pullSpeed;
    BOD_SetPosition(c, at);
    c->pullSpeed += kPullStep;
    if (at.z >= kTurbineDeathZ || !HostOrSingle())
        return;
    AI_OnDamaged(ACT_AiOf(c), ACT_AiOf(c), 128.0f);
    ACT_DamageNoScore(bod, 128, 7);
    Blast(bod);
    BOD_SetAction(bod, kDie);
    BOD_SetAction(bod, kRemoteDead);
    if (!Remote(c))
        PlayAt(0xb0003, at, 90, 1000.0f);
}

void ACT_PullCatch(Bod* bod, CharacterControl* c) {
    AI_Release(bod);
    BOD_SetAction(bod, LVL_ACTION_FARM_MACHINE);
    c->pullSpeed = 0.0f;
}

// --- The crushing blocks ---

void ACT_Crushed(Bod* bod, CharacterControl* c) {
    (void)bod;
    // zoneFrames counts the crushing steps here: 0 while the collapse plays.
    if (c->zoneFrames == 0) {
        ANM_Update(c->instance);
        if (!ACT_AnimationEnded(c))
            return;
        c->reactionWord = 0;
        c->timer = g_GameClock.nowMs + 100;
        c->zoneFrames = 1;
        return;
    }
    if (c->zoneFrames > 6 || g_GameClock.nowMs < c->timer)
        return;
    const char* const* pair = kLvlCrushPairs[c->zoneFrames - 1];
    if (c->instance && c->instance->boneStates)
        for (int i = 0; i < 2; ++i) {
            const int b = MDL_FindBone(c->instance, pair[i]);
            if (b >= 0)
                c->instance->boneStates[b] |= MDL_BONE_FLATTEN;
        }
    PlayAt(0x3000b, BOD_PositionOf(c), 60, 2500.0f);
    ++c->zoneFrames;
    c->timer = g_GameClock.nowMs + 100;
}

// --- The farm machine and the deadly zone ---

void ACT_FarmMachine(Bod* bod, CharacterControl* c) {
    if (APP_IsMultiplayerGame())
        AI_OnDamaged(ACT_AiOf(c), ACT_AiOf(c), 64.0f);
    ACT_DamageCharacter(bod, 64, 7);
    Blast(bod);
    BOD_SetAction(bod, kDie);
    if (!(APP_IsMultiplayerGame() && c->playerId != -1 && !ACT_IsLocal(c)))
        PlayAt(0x40003, BOD_PositionOf(c), 80, 4500.0f);
}

namespace {

// The zone box a character in action 65 counts its frames in: the x and z extent of the surface
// it stands on when the count starts (the patch of deadly ground it was swept onto), or its own
// point when it stands on none.
void RecordZoneBox(CharacterControl* c) {
    const Vec3 at = BOD_PositionOf(c);
    float box[4] = {at.x, at.z, at.x, at.z};
    const Landscape* l = g_Landscape;
    const int32_t s = int32_t(c->surface);
    if (l && s >= 1 && s <= l->surfaceCount)
        for (const uint16_t e : l->surfaces[s].edges) {
            if (e < 1 || e > l->edgeCount || l->edges[e].vertex1 < 1 || l->edges[e].vertex1 > l->vertexCount)
                continue;
            const Vec3& v = l->vertices[l->edges[e].vertex1].position;
            box[0] = std::min(box[0], v.x);
            box[1] = std::min(box[1], v.z);
            box[2] = std::max(box[2], v.x);
            box[3] = std::max(box[3], v.z);
        }
    std::copy(std::begin(box), std::end(box), c->zoneBox);
}

bool InZoneBox(const CharacterControl* c, const Vec3& at) {
    return at.x >= c->zoneBox[0] && at.z >= c->zoneBox[1] && at.x <= c->zoneBox[2] && at.z <= c->zoneBox[3];
}

}  // namespace

void ACT_DeadlyZone(Bod* bod, CharacterControl* c) {
    const Vec3 at = BOD_PositionOf(c);
    // Level 2's farm machine takes whoever stands in its path while in the zone.
    const bool farm = at.x >= kFarmX0 && at.x <= kFarmX1 && at.z >= kFarmZ0 && at.z <= kFarmZ1;
    if (g_LevelNumber == LVL_FARM && farm) {
        if (!APP_IsMultiplayerGame())
            BOD_SetAction(bod, LVL_ACTION_FARM_MACHINE);
        else if (LVL_Living(bod))
            ACT_FarmMachine(bod, c);
        return;
    }
    if (!APP_IsMultiplayerGame() || !NET_IsHost())
        return;
    if (c->zoneFrames == 0)
        RecordZoneBox(c);
    c->zoneFrames = InZoneBox(c, at) ? c->zoneFrames + 1 : 0;
    if (c->zoneFrames < kZoneFrames)
        return;
    c->zoneFrames = 0;
    AI_OnDamaged(ACT_AiOf(c), ACT_AiOf(c), 64.0f);
    ACT_DamageCharacter(bod, 64, 2);
    BOD_SetAction(bod, kDie);
}

// --- Steering a machine ---

void ACT_SteerMachine(Bod* bod, CharacterControl* c) {
    if (c->turnCommand == 2)
        g_LvlSteerAngle += kSteerStep;
    else if (c->turnCommand == 1)
        g_LvlSteerAngle -= kSteerStep;
    if (g_LvlSteerAngle > 3.0f * kPi / 4.0f)
        g_LvlSteerAngle = 3.0f * kPi / 4.0f;
    if (g_LvlSteerAngle < kPi / 4.0f)
        g_LvlSteerAngle = kPi / 4.0f;
    if (const WorldObjectControl* machine = BOD_ObjectOf(c->machineBod))
        LND_SetObjectAngleY(int32_t(machine->landscapeObject), g_LvlSteerAngle);
    if (c->moveCommand == 4)
        BOD_SetAction(bod, kRelease);
}

// --- Blown up ---

void ACT_BlownUp(Bod* bod, CharacterControl* c) {
    if (!c->reactionWord) {
        c->timer = g_GameClock.nowMs + 1000;
        const Vec3 at = BOD_PositionOf(c);
        EXP_Spawn(4, &at, 0, -1);
        c->reactionWord = 1;
        return;
    }
    if (g_GameClock.nowMs < c->timer) {
        c->transform.m[10] -= 300.0f * g_GameClock.deltaSeconds;
        return;
    }
    c->reactionWord = 0;
    BOD_SetAction(bod, kStand);
    bod->active = 0;
}

// --- The x-ray room (level 12) ---

void LVL_XrayFloor(Bod* bod) {
    CharacterControl* c = BOD_CharacterOf(bod);
    if (!c || !LVL_Living(bod) || c->head.action == LVL_ACTION_XRAY || LVL_TrapsOff())
        return;
    const WorldObjectControl* sw = BOD_ObjectOf(g_Hospital.xraySwitch);
    if (sw && sw->param11 == 1)  // switched off
        return;
    SND_Play(0x1000c);
    ANM_StartBleedEffect(c, 10.0f);
    c->rememberedSkin = c->instance ? c->instance->skin : nullptr;
    c->effectEndTime = g_GameClock.nowMs + 10000;
    c->timer = g_GameClock.nowMs + 2000;
    AI_Release(bod);
    const AICharacter* ai = ACT_AiOf(c);
    if (ai && ai->kind != AI_KIND_ZOMBIE)
        AI_SetTargetable(bod, 0);
    SND_Play(0xe0001);
    APP_SetFrameLightOverride(4.0f, 4.0f, 4.0f);
    if (c->instance && g_LvlXrayReady)
        MDL_LoadSkin(c->instance, kSkeletonSkin);
    BOD_SetAction(bod, LVL_ACTION_XRAY);
}

void ACT_XRay(Bod* bod, CharacterControl* c) {
    if (APP_IsMultiplayerGame() && LVL_Living(bod))
        ACT_Play(c, "stand", 1);
    if (g_GameClock.nowMs < c->timer)
        return;
    if (c->instance && c->rememberedSkin)
        c->instance->skin = c->rememberedSkin;
    c->rememberedSkin = nullptr;
    if (APP_IsMultiplayerGame() && !NET_IsHost() && c->playerId != -1) {
        BOD_SetAction(bod, kRemoteDead);
    } else {
        BOD_SetAction(bod, kDie);
        if (APP_IsMultiplayerGame()) {
            if (LVL_Living(bod))
                ACT_DamageCharacter(bod, 64, 2);
        } else {
            ACT_KillCharacter(bod, nullptr, 2, 1);
        }
    }
    AI_TakeBack(bod);
}

// --- The cable boat ---

namespace {

constexpr const char* kBoatParts[3] = {"cable boat", "gas tank", "boat wheel"};
constexpr float kBoatStep = 30.0f, kBoardReach = 300.0f;
constexpr int kTurnFrames = 50;
constexpr uint32_t kGasCan = 23;

const LvlBoatRecord* BoatOf(const WorldObjectControl* c) {
    return static_cast<const LvlBoatRecord*>(c->param10);
}

// The three parts keep their offsets from the boat, turned with it by its heading change, and go
// through the landscape's object move so that the surfaces under them list them where they are.
void CarryParts(const WorldObjectControl* c) {
    const Vec3 at = BOD_PositionOf(c);
    const float turn = c->heading - g_LvlBoat.startHeading;
    const float s = std::sin(turn), co = std::cos(turn);
    for (int i = 0; i < 3; ++i) {
        if (!LVL_ReferenceVertex(g_LvlBoat.parts[i]))
            continue;
        const Vec3& o = g_LvlBoat.offsets[i];
        const Vec3 to{at.x + o.x * co + o.z * s, at.y + o.y + g_LvlBoat.height, at.z - o.x * s + o.z * co};
        PHY_MoveLandscapeObject(g_LvlBoat.parts[i], &to);
        LND_SetObjectAngleY(g_LvlBoat.parts[i], g_LvlBoat.startAngles[i] + turn);
    }
}

// The boat rocks: the phase steps on and the rise grows by the sine of it, `scale` times over.
void Rock(const WorldObjectControl* c, float step, float scale) {
    g_LvlBoat.phase += step;
    if (g_LvlBoat.phase >= 2.0f * kPi)
        g_LvlBoat.phase = 0.0f;
    g_LvlBoat.height += std::sin(g_LvlBoat.phase) * scale;
    CarryParts(c);
}

// The turn towards the target end is done in 50 equal steps of the heading difference as it is
// when the turn starts.
void PrepareTurn(const WorldObjectControl* c) {
    g_LvlBoat.turnFrames = kTurnFrames;
    g_LvlBoat.turnStep = 0.0f;
    if (const LvlBoatRecord* r = BoatOf(c)) {
        const Vec3 end = r->ends[g_LvlBoat.target], from = r->ends[1 - g_LvlBoat.target];
        const float wanted = std::atan2(end.x - from.x, end.z - from.z);
        g_LvlBoat.turnStep = (wanted - c->heading) / float(kTurnFrames);
    }
}

void StartSound(WorldObjectControl* c) {
    if (g_LvlBoat.sound)
        return;
    const SoundId id = g_LevelNumber == LVL_HOTEL ? 0x90005 : 0xc0001;
    g_LvlBoat.sound = SND_PlayOnObject(c, id, 90, 1, 4500.0f);
}

int BoatBoard(Bod* characterBod, Bod* boatBod) {
    WorldObjectControl* boat = BOD_ObjectOf(boatBod);
    CharacterControl* c = BOD_CharacterOf(characterBod);
    if (!boat || !c || APP_IsMultiplayerGame())
        return 0;
    const Vec3 a = BOD_PositionOf(c), b = BOD_PositionOf(boat);
    const float dx = a.x - b.x, dz = a.z - b.z;
    if (dx * dx + dz * dz > kBoardReach * kBoardReach)
        return 0;
    if (g_LvlBoat.locked) {
        if (ACT_SelectedType(c) != kGasCan)
            return 0;
        // Unlocking only unlocks: the touch that follows boards the boat.
        g_LvlBoat.locked = 0;
        g_LvlBoat.rider = characterBod;
        return 1;
    }
    // The rider keeps touching the boat all the way across: a touch during the crossing is
    // ignored, or it would prepare the turn afresh every frame and the boat would never set off.
    if (boat->head.action == LVL_BEHAVIOUR_BOAT_CROSSING)
        return 0;
    g_LvlBoat.rider = characterBod;
    PrepareTurn(boat);
    StartSound(boat);
    BOD_SetAction(boatBod, LVL_BEHAVIOUR_BOAT_CROSSING);
    BOD_SetAction(characterBod, kStand);
    ACT_Play(c, "stand", 1);
    return 1;
}

}  // namespace

void LVL_BoatSetUp(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    g_LvlBoat = {};
    const LvlBoatRecord* r = BoatOf(c);
    const Vec3 start = r ? r->ends[0] : BOD_PositionOf(c);
    BOD_SetPosition(c, start);
    g_LvlBoat.start = start;
    g_LvlBoat.startHeading = c->heading;
    for (int i = 0; i < 3; ++i) {
        g_LvlBoat.parts[i] = LND_FindObject(kBoatParts[i]);
        if (const Vec3* v = LVL_ReferenceVertex(g_LvlBoat.parts[i])) {
            g_LvlBoat.offsets[i] = Vec3{v->x - start.x, v->y - start.y, v->z - start.z};
            g_LvlBoat.startAngles[i] = g_Landscape->objects[g_LvlBoat.parts[i]].angle.y;
        }
    }
    g_LvlBoat.locked = 1;
    g_LvlBoat.target = 1;
    c->onPickup = BoatBoard;
    c->timer = g_GameClock.nowMs;
    BOD_SetAction(bod, LVL_BEHAVIOUR_BOAT_ROCK);
}

void LVL_BoatRock(Bod*, void* record) {
    if (APP_IsMultiplayerGame())
        return;
    Rock(LVL_MachineOf(record), kPi / 32.0f, 1.0f);
}

void LVL_BoatWaiting(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    if (APP_IsMultiplayerGame())
        return;
    Rock(c, kPi / 32.0f, 1.0f);
    // Unlocked, it goes back and forth on its own, with or without a rider: a member left at the
    // other landing gets it back.
    if (g_GameClock.nowMs >= c->timer && !g_LvlBoat.locked) {
        PrepareTurn(c);
        StartSound(c);
        BOD_SetAction(bod, LVL_BEHAVIOUR_BOAT_CROSSING);
    }
}

void LVL_BoatCrossing(Bod* bod, void* record) {
    WorldObjectControl* c = LVL_MachineOf(record);
    const LvlBoatRecord* r = BoatOf(c);
    if (!r || APP_IsMultiplayerGame())
        return;
    const Vec3 end = r->ends[g_LvlBoat.target];
    if (g_LvlBoat.turnFrames > 0) {
        c->heading += g_LvlBoat.turnStep;
        --g_LvlBoat.turnFrames;
        Rock(c, kPi / 32.0f, 1.0f);
        return;
    }
    Vec3 at = BOD_PositionOf(c);
    const float dx = end.x - at.x, dz = end.z - at.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    CharacterControl* rider = BOD_CharacterOf(g_LvlBoat.rider);
    if (distance <= kBoatStep) {
        BOD_SetPosition(c, end);
        if (rider) {
            Vec3 land = r->landings[g_LvlBoat.target];
            land.y = LVL_GroundY(land);
            BOD_SetPosition(rider, land);
            BOD_SetAction(g_LvlBoat.rider, kRelease);
        }
        g_LvlBoat.rider = nullptr;
        g_LvlBoat.target = 1 - g_LvlBoat.target;
        c->timer = g_GameClock.nowMs + 10000;
        if (g_LvlBoat.sound)
            SND_StopEmitter(g_LvlBoat.sound);
        g_LvlBoat.sound = nullptr;
        BOD_SetAction(bod, LVL_BEHAVIOUR_BOAT_WAITING);
        return;
    }
    const Vec3 step{dx / distance * kBoatStep, 0.0f, dz / distance * kBoatStep};
    at.x += step.x;
    at.z += step.z;
    BOD_SetPosition(c, at);
    if (rider) {
        Vec3 carried = BOD_PositionOf(rider);
        carried.x += step.x;
        carried.z += step.z;
        BOD_SetPosition(rider, carried);
    }
    Rock(c, kPi / 8.0f, 2.0f);
}
