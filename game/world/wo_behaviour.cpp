// The world objects' behaviour table and the behaviours of doors, switches, the padlock,
// conveyors, the toggle and dropped objects (see wo_behaviour.h); the other slots' handlers live
// in wo_flight.cpp, wo_fuse.cpp, wo_projectile.cpp and wo_machine.cpp.
//
// A door moves its landscape object's reference vertex in two legs: from the closed position C
// across to the middle M, then along to the open position O, and back. Each leg moves the vertex
// straight toward the leg's end at the door's speed and stops exactly there once the rest of the
// way is no longer than one frame's step, whatever the door's heading.
#include "world/wo_behaviour.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/game_clock.h"
#include "common/match.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "shell/snd.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/phy.h"
#include "world/snd_pos.h"
#include "world/thr.h"
#include "net/net.h"
#include "ui/hud.h"
#include "ui/txt.h"
#include "win32.h"
#include "world/ai.h"
#include "world/character.h"
#include "world/lvl.h"
#include "world/lvl_content.h"
#include "world/lvl_machines_internal.h"
#include "world/wo.h"
#include "world/wo_slots.h"

// The last switch or padlock bod whose Switch step ran. It is set even when that switch is
// disabled and nothing else changes. Nothing shown here resets it.
Bod* g_WOCurrentSwitch = nullptr;
// The object the last enabled switch sent a behaviour to. A switch without a target for that
// direction leaves the previous value in place.
Bod* g_WOSwitchedObject = nullptr;
// Mirrors the last toggle's on value (0 or 1) after each Toggle.
int32_t g_WOToggleFlag = 0;

namespace {

// Action 0 is a NoBehaviour slot in the table, so a handler that sets it leaves the bod inert
// until something else sets an action.
constexpr int kStateNone = 0;
constexpr int kDoorStartVolume = 70;
constexpr int kSoundFrames = 5;        // a door's opening sound only once the level has run this many frames
constexpr int kShutTextFrames = 10;    // the mall's door texts only once the level has run this many frames
constexpr int32_t kDoorShiftLevel = 5;
constexpr float kDoorShift = 15.0f;
constexpr int kBeltVolume = 50;
constexpr float kBeltRadius = 1500.0f;
constexpr float kDropSpeed = 250.0f;
// How long a dropped object settles before it counts as lying. Multiplayer games wait the longer
// time.
constexpr int32_t kSettleMs = 750;
constexpr int32_t kSettleMsNetwork = 1500;
constexpr float kAboveGround = 50.0f;
// The first byte of the 16-byte "returned to place" message that WOReturnToPlace broadcasts.
constexpr uint8_t kMsgReturned = 25;

// Each table slot has a handler of the table's own type; the empty slots share this one.
void NoBehaviour(Bod*, void*) {}

// The table caller passes the object's own WorldObjectControl as the untyped record.
WorldObjectControl* BehaviourRecord(void* record) { return static_cast<WorldObjectControl*>(record); }

// The frame count must be strictly greater than kSoundFrames, so no start sound plays during the
// first kSoundFrames + 1 frames.
bool SoundsAllowed() { return APP_GetLevelFrameCount() > kSoundFrames; }

// ---- Doors ----

const WODoorRecord* DoorOf(const WorldObjectControl* c) { return static_cast<const WODoorRecord*>(c->param10); }

// The 1-based landscapeObject index is checked against 1..objectCount and then used as the array
// index as is. Any failure gives null, and callers treat that as "no door" or "nothing to
// deactivate".
LandscapeObject* LandscapeObjectOf(const WorldObjectControl* c) {
    const Landscape* l = g_Landscape;
    if (!l || !l->objects || c->landscapeObject < 1 || int32_t(c->landscapeObject) > l->objectCount)
        return nullptr;
    return &l->objects[c->landscapeObject];
}

// This is the position of the object's reference vertex, which is what a door moves. It returns
// false when the object or its 1-based positionRef is out of range, and *out is then left
// untouched.
bool ReferenceOf(const WorldObjectControl* c, Vec3* out) {
    const LandscapeObject* o = LandscapeObjectOf(c);
    const Landscape* l = g_Landscape;
    if (!o || o->positionRef < 1 || o->positionRef > l->vertexCount)
        return false;
    *out = l->vertices[o->positionRef].position;
    return true;
}

// Callers pass the position of the object's reference vertex as the destination.
void MoveReference(const WorldObjectControl* c, const Vec3& to) {
    PHY_MoveLandscapeObjectTo(int32_t(c->landscapeObject), to.x, to.y, to.z);
}

// This projects the offset from the middle onto the along direction (sin h, cos h). Anything past
// 0.001 counts as on the along leg. For a one-leg door the middle equals the closed place, so any
// opening progress counts.
bool OnAlongLeg(const WorldObjectControl* c) {
    const WODoorRecord* door = DoorOf(c);
    Vec3 p;
    if (!door || !ReferenceOf(c, &p))
        return false;
    const float along = (p.x - c->doorMiddle.x) * std::sin(door->heading) + (p.z - c->doorMiddle.z) * std::cos(door->heading);
    return along > 1e-3f;
}

// One frame of a leg toward `target`: true when the door has reached it (and stands exactly there).
bool DoorStep(WorldObjectControl* c, const Vec3& target) {
    const WODoorRecord* door = DoorOf(c);
    Vec3 p;
    if (!door || !ReferenceOf(c, &p))
        return true;
    const float dx = target.x - p.x, dz = target.z - p.z;
    const float rest = std::sqrt(dx * dx + dz * dz);
    // fabs makes a negative speed in the record move the door the same way as a positive one.
    const float step = std::fabs(door->speed) * g_GameClock.deltaSeconds;
    if (rest <= step || rest == 0.0f) {
        c->doorVelocity[0] = c->doorVelocity[1] = 0.0f;
        MoveReference(c, target);
        return true;
    }
    c->doorVelocity[0] = dx / rest * std::fabs(door->speed);
    c->doorVelocity[1] = dz / rest * std::fabs(door->speed);
    // The y is taken straight from the target, so a leg never moves the vertex vertically in
    // steps.
    MoveReference(c, Vec3{p.x + dx / rest * step, target.y, p.z + dz / rest * step});
    return false;
}

bool HasAcross(const WorldObjectControl* c) {
    const WODoorRecord* door = DoorOf(c);
    return door && door->across != 0.0f;
}

// Starts on the across leg unless the vertex already lies beyond the middle. A one-leg door always
// starts on the along leg. The start sound is single-player only.
void StartOpening(Bod* bod, WorldObjectControl* c, bool sound) {
    if (sound && !APP_IsMultiplayerGame() && SoundsAllowed())
        SND_PlayAtVolume(WO_SOUND_DOOR_START, kDoorStartVolume);
    c->param11 = WO_DOOR_OPENING;
    BOD_SetAction(bod, HasAcross(c) && !OnAlongLeg(c) ? WO_BEHAVIOUR_DOOR_TO_MIDDLE : WO_BEHAVIOUR_DOOR_TO_OPEN);
}

// Reopening a closing door keeps its position. The same leg test decides whether it heads to the
// middle or straight to the open place.
void DoorOpenWith(Bod* bod, WorldObjectControl* c, bool sound) {
    switch (c->param11) {
    case WO_DOOR_CLOSED:
        StartOpening(bod, c, sound);
        break;
    case WO_DOOR_OPEN:
        BOD_SetAction(bod, WO_BEHAVIOUR_IDLE);
        break;
    default:  // opening goes on; a closing door opens again
        c->param11 = WO_DOOR_OPENING;
        BOD_SetAction(bod, HasAcross(c) && !OnAlongLeg(c) ? WO_BEHAVIOUR_DOOR_TO_MIDDLE : WO_BEHAVIOUR_DOOR_TO_OPEN);
        break;
    }
}

void DoorOpen(Bod* bod, void* record) { DoorOpenWith(bod, BehaviourRecord(record), true); }

// A door that is already closed only goes idle. An open or moving door heads back to the middle if
// it is on the along leg, otherwise to the closed place.
void DoorClose(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    switch (c->param11) {
    case WO_DOOR_CLOSED:
        BOD_SetAction(bod, WO_BEHAVIOUR_IDLE);
        return;
    case WO_DOOR_OPEN:
        // A door with a leg across closes in phase 3; a one-leg door's single leg back to the
        // middle (its closed place) runs in phase 1, the phase of that leg in its opening.
        SND_Play(WO_SOUND_DOOR_CLOSING);
        c->param11 = HasAcross(c) ? WO_DOOR_CLOSING : WO_DOOR_OPENING;
        break;
    default:  // a door on its way keeps its phase until it reaches the middle
        break;
    }
    BOD_SetAction(bod, OnAlongLeg(c) ? WO_BEHAVIOUR_DOOR_BACK_TO_MIDDLE : WO_BEHAVIOUR_DOOR_TO_CLOSED);
}

// Reaching the middle hands over to the along leg. The phase stays opening.
void DoorToMiddle(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    if (DoorStep(c, c->doorMiddle))
        BOD_SetAction(bod, WO_BEHAVIOUR_DOOR_TO_OPEN);
}

// Only arrival at the open place sets the open phase.
void DoorToOpen(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    if (DoorStep(c, c->doorOpen)) {
        c->param11 = WO_DOOR_OPEN;
        BOD_SetAction(bod, WO_BEHAVIOUR_IDLE);
    }
}

// The shut sound plays only when the door closes on the along leg, as with a one-leg door. A
// two-leg door ending its across leg shuts silently.
void DoorShut(Bod* bod, WorldObjectControl* c, bool sound) {
    c->param11 = WO_DOOR_CLOSED;
    if (sound)
        SND_Play(WO_SOUND_DOOR_SHUT);
    BOD_SetAction(bod, WO_BEHAVIOUR_IDLE);
}

// A one-leg door that slams shut in the mall tells the player so, and once every shutter of the
// mall is down, says that too (the level content's words).
void MallDoorShutTexts() {
    // Only in the mall level, and only after the level has run more than kShutTextFrames frames,
    // so doors shut during setup give no text.
    if (APP_GetChosenLevel() != LVL_MALL || APP_GetLevelFrameCount() <= kShutTextFrames)
        return;
    HUD_AddMessage(kLvlMallDoorShutMessage);
    if (LVL_AllMallDoorsOpen())
        HUD_AddMessage(kLvlMallDoorsShutMessage);
}

// At the middle, a two-leg door carries on across to the closed place. A one-leg door is already
// shut there.
void DoorBackToMiddle(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    if (!DoorStep(c, c->doorMiddle))
        return;
    if (HasAcross(c)) {
        c->param11 = WO_DOOR_CLOSING;
        BOD_SetAction(bod, WO_BEHAVIOUR_DOOR_TO_CLOSED);
        return;
    }
    DoorShut(bod, c, true);
    MallDoorShutTexts();
}

void DoorToClosed(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    if (DoorStep(c, c->doorClosed))
        DoorShut(bod, c, false);
}

// Worked example with heading 0, across 10, along 20 and closed (0,0,0): the middle is (10,0,0)
// and the open place is (10,0,20). With heading pi/2 the middle is (0,0,-10) and the open place is
// (20,0,-10). Every place keeps the closed y.
void SetPlaces(WorldObjectControl* c, const WODoorRecord& door, const Vec3& closed) {
    const float h = door.heading;
    c->doorClosed = closed;
    c->doorMiddle = {closed.x + door.across * std::cos(h), closed.y, closed.z - door.across * std::sin(h)};
    c->doorOpen = {c->doorMiddle.x + door.along * std::sin(h), closed.y, c->doorMiddle.z + door.along * std::cos(h)};
}

// This takes the vertex's current position as the closed place, so it must run while the door
// stands closed. A missing record or vertex leaves the door idle.
void DoorInit(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    const WODoorRecord* door = DoorOf(c);
    Vec3 closed;
    if (!door || !ReferenceOf(c, &closed)) {
        BOD_SetAction(bod, WO_BEHAVIOUR_IDLE);
        return;
    }
    // In that level the closed place is shifted by kDoorShift along x before the places are
    // derived, and the vertex is moved there.
    if (g_LevelNumber == kDoorShiftLevel) {
        closed.x += kDoorShift;
        MoveReference(c, closed);
    }
    SetPlaces(c, *door, closed);
    // Multiplayer doors the level does not keep start opening at once. In single player, a door
    // created with the open phase is reset to closed and then opened silently from where it
    // stands.
    if (APP_IsMultiplayerGame() && LVL_KeepsDoor(g_LevelNumber, c->name)) {
        // A door the level keeps stays where it stands, closed and at rest, until it is used.
        c->param11 = WO_DOOR_CLOSED;
        BOD_SetAction(bod, WO_BEHAVIOUR_IDLE);
    } else if (APP_IsMultiplayerGame()) {
        c->param11 = WO_DOOR_CLOSED;
        BOD_SetAction(bod, WO_BEHAVIOUR_DOOR_OPEN);
    } else if (c->param11 == WO_DOOR_OPEN) {
        c->param11 = WO_DOOR_CLOSED;
        DoorOpenWith(bod, c, false);
    } else {
        c->param11 = WO_DOOR_CLOSED;
        BOD_SetAction(bod, WO_BEHAVIOUR_IDLE);
    }
}

// ---- Switches, padlock, toggle ----

void Switch(Bod* bod, WorldObjectControl* c, uint32_t on) {
    g_WOCurrentSwitch = bod;
    if (!c->disabled) {
        c->on = on;
        Bod* target = on ? c->onObject : c->offObject;
        if (target) {
            g_WOSwitchedObject = target;
            BOD_SetAction(target, int(on ? c->param6 : c->param8));
        }
    }
    BOD_SetAction(bod, kStateNone);
}

void SwitchOff(Bod* bod, void* record) { Switch(bod, BehaviourRecord(record), 0); }
void SwitchOn(Bod* bod, void* record) { Switch(bod, BehaviourRecord(record), 1); }

// Objects whose name starts with "padlock" have their landscape object deactivated. The action
// then flips the switch: an on padlock runs switch-off, any other value runs switch-on.
void Padlock(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    if (c->name && std::strncmp(c->name, "padlock", 7) == 0)
        if (LandscapeObject* o = LandscapeObjectOf(c))
            o->active = 0;
    SND_Play(WO_SOUND_CLICK);
    BOD_SetAction(bod, c->on == 1 ? WO_BEHAVIOUR_SWITCH_OFF : WO_BEHAVIOUR_SWITCH_ON);
}

void Toggle(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    // Only the low bit flips, so the value 2 becomes 3.
    c->on ^= 1u;
    g_WOToggleFlag = int32_t(c->on);
    BOD_SetAction(bod, kStateNone);
}

// ---- Conveyors ----

bool BeltRuns(uint32_t mode) { return mode == 1 || mode == 3; }

// Mode 1 runs the belt texture backwards at the record's speed and mode 3 runs it forwards. Modes
// 0 and 2 set the rate to 0. param11 takes the new mode even when there is no record.
void ApplyBelt(Bod* bod, WorldObjectControl* c, uint32_t mode) {
    const auto* belt = static_cast<const WOConveyorRecord*>(c->param10);
    const bool wasRunning = BeltRuns(c->param11);
    c->param11 = mode;
    if (!belt)
        return;
    const float rate = mode == 1 ? -belt->speed : mode == 3 ? belt->speed : 0.0f;
    Landscape* l = g_Landscape;
    // Material numbers outside 1..materialCount are skipped. Each valid belt material has its UV
    // animation reset so that only the v-scroll carries the rate.
    for (int32_t m : belt->materials) {
        if (!l || !l->materials || m < 1 || m > l->materialCount)
            continue;
        LandscapeMaterial& x = l->materials[m];
        x.uvAnimKind = 1;
        x.uvAnimAngle = 0.0f;
        x.uvAnimR = 0.0f;
        x.uvAnimCu = x.uvAnimCv = 0.0f;
        x.uvAnimDu = 0.0f;
        x.uvAnimDv = rate;
    }
    // The loop sound starts only on a change into a running mode and stops only on a change out of
    // one. Switching between 1 and 3 keeps the same emitter.
    if (wasRunning && !BeltRuns(mode))
        SND_StopEmitter(bod);
    if (BeltRuns(mode) && !wasRunning)
        c->emitter = SND_PlayOnObject(c, WO_SOUND_BELT, kBeltVolume, 1, kBeltRadius);
    if (!BeltRuns(mode))
        c->emitter = nullptr;
}

void ConveyorSet(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    const auto* belt = static_cast<const WOConveyorRecord*>(c->param10);
    // Only the low two bits are used, so a wantedMode of 5 gives mode 1, backwards. With no record
    // the mode is 0.
    const uint32_t mode = belt ? uint32_t(belt->wantedMode) & 3u : 0u;
    ApplyBelt(bod, c, mode);
    BOD_SetAction(bod, kStateNone);
}

void ConveyorStep(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    SND_Play(WO_SOUND_CLICK);
    // Each use advances the mode by one and wraps: 0 stopped, 1 backwards, 2 stopped, 3 forwards,
    // then 0 again. From 3 it goes to 0 and stops the loop sound.
    ApplyBelt(bod, c, (c->param11 + 1) & 3u);
    BOD_SetAction(bod, kStateNone);
}

// ---- Dropped objects ----

void DropStart(Bod* bod, void* record) {
    // The object is thrown 250 units a second along (sin, cos) of dropHeading and 250 upwards.
    // Slot 21, WO_STATE_DROPPED, lands here and passes straight on to the fall.
    WorldObjectControl* c = BehaviourRecord(record);
    c->velocity[0] = kDropSpeed * std::sin(c->dropHeading);
    c->velocity[1] = kDropSpeed;
    c->velocity[2] = kDropSpeed * std::cos(c->dropHeading);
    BOD_SetAction(bod, WO_BEHAVIOUR_DROP_FALL);
}

void DropFall(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    // The fall continues each frame until THR_FlightStep returns true. The settle deadline is then
    // counted from that moment.
    if (!THR_FlightStep(bod, c))
        return;
    c->timer = g_GameClock.nowMs + (APP_IsMultiplayerGame() ? kSettleMsNetwork : kSettleMs);
    WO_GroundObject(c);
    BOD_SetAction(bod, WO_BEHAVIOUR_DROP_SETTLE);
    // Dropped onto a trap floor (water, spikes...): an object that returns goes back to its place.
    if (PHY_SurfaceHasFloorTrigger(int32_t(c->surface)) && WO_ReturnsAfterLoss(c))
        WOReturnToPlace(c);
}

// The object settles every frame until the deadline from DropFall, then moves to the lying
// behaviour.
void DropSettle(Bod* bod, void* record) {
    WorldObjectControl* c = BehaviourRecord(record);
    PHY_SettleObject(bod);
    if (g_GameClock.nowMs >= c->timer)
        BOD_SetAction(bod, WO_BEHAVIOUR_LYING);
}

}  // namespace

// The surface is looked up starting from the object's current one. If none is found (a result of 0
// or less), the position and surface are left as they are. Otherwise the object is put
// kAboveGround above the ground height.
void WO_GroundObject(WorldObjectControl* c) {
    Vec3 at = BOD_PositionOf(c);
    const int32_t surface = LND_LocateSurface(int32_t(c->surface), &at);
    if (surface <= 0)
        return;
    c->surface = uint32_t(surface);
    at.y = float(LND_GetGroundHeight(&at, surface)) + kAboveGround;
    BOD_SetPosition(c, at);
}

void WOReturnToPlace(WorldObjectControl* c) {
    if (!c)
        return;
    // A saved translation of exactly (0,0,0) means no saved place, and the object stays where it
    // is.
    const Matrix34& saved = c->startTransform;
    if (saved.m[9] == 0.0f && saved.m[10] == 0.0f && saved.m[11] == 0.0f)
        return;
    c->transform = saved;
    WO_GroundObject(c);
    if (APP_IsMultiplayerGame() && NET_IsHost()) {
        // The message layout is the tag, the net id and two zero bytes, then three floats of the
        // grounded position in bytes 4 to 15. Only the host broadcasts it.
        uint8_t message[16] = {kMsgReturned, c->netId, 0, 0};
        const float position[3] = {c->transform.m[9], c->transform.m[10], c->transform.m[11]};
        std::memcpy(message + 4, position, sizeof position);
        NET_Broadcast(APP_GetLocalPlayerSlot(), message, int(sizeof message));
    }
}

// Returns 1 only when the static's use behaviour ran. Multiplayer games, statics without a valid
// use behaviour and a missing required item all give 0.
int WOUseStatic(uint32_t landscapeObject, Bod* userBod) {
    if (APP_IsMultiplayerGame())
        return 0;
    Bod* staticBod = BOD_FindStaticByObjectIndex(landscapeObject);
    WorldObjectControl* s = BOD_ObjectOf(staticBod);
    if (!s || s->useBehaviour >= uint32_t(BOD_OBJECT_BEHAVIOURS))
        return 0;
    const char* name = s->name ? s->name : "";
    // A static that needs no item runs for any user, whatever they hold.
    if (s->requiredItem == WO_NO_TYPE) {
        BOD_RunBehaviour(staticBod, int(s->useBehaviour));
        OutputDebugStringA(" EXECUTING STATIC:");
        OutputDebugStringA(name);
        OutputDebugStringA("\n");
        return 1;
    }
    WorldObjectControl* item = WOGetCurrentItem(userBod);
    // The held item's type, its first word, must equal the required type exactly. Bare hands never
    // match.
    if (item && item != WO_BARE_HANDS && item->head.firstWord == s->requiredItem) {
        BOD_RunBehaviour(staticBod, int(s->useBehaviour));
        SND_PlayOnObject(item, item->useSound, 90, 0, 1500.0f);
        OutputDebugStringA("Executing Static :");
        OutputDebugStringA(name);
        OutputDebugStringA("\n");
        return 1;
    }
    // The message naming the missing item is only built for required types from 1 to 149. Other
    // types fail silently.
    if (s->requiredItem < 1 || s->requiredItem > 149)
        return 0;
    const char* object = TXT_Str(g_ObjectNames[s->requiredItem]);
    char line[255];
    // When the player's own focus is the user, the player wording is used. Otherwise the line is
    // prefixed with the character's name, looked up by player id, or -1 when the bod has no
    // character.
    if (AI_IsFocusUnderPlayer(userBod)) {
        std::snprintf(line, sizeof line, "%s %s", TXT_Str(TXT_Menu(TXT_mm_p0)), object);
    } else {
        const CharacterControl* user = BOD_CharacterOf(userBod);
        const int32_t id = user ? user->playerId : -1;
        const char* member = TXT_CharacterName(id);
        std::snprintf(line, sizeof line, "%s %s %s", member, TXT_Str(TXT_Menu(TXT_mm_p1)), object);
    }
    HUD_AddMessage(line);
    return 0;
}

// Recomputes the three door places from where the reference vertex stands now. Without a door
// record or vertex it does nothing.
void WO_DoorSetPlaces(WorldObjectControl* control) {
    const WODoorRecord* door = control ? DoorOf(control) : nullptr;
    Vec3 closed;
    if (door && ReferenceOf(control, &closed))
        SetPlaces(control, *door, closed);
}

// Opens without the start sound, using the same phase rules as the table's open behaviour.
void WO_DoorGoOut(Bod* bod, WorldObjectControl* control) {
    if (control)
        DoorOpenWith(bod, control, false);
}

// Passes the control as the record DoorClose expects, so the closing sound still plays for an open
// door.
void WO_DoorGoBack(Bod* bod, WorldObjectControl* control) {
    if (control)
        DoorClose(bod, control);
}

// BOD_SetAction indices index this table, so the order must match the WO_BEHAVIOUR_* numbers and
// the state constants. For example, slot 19 is WO_STATE_LYING and slot 21 is WO_STATE_DROPPED. The
// slots shown run from 0 to 69, which is 70 entries.
const BodHandler g_WOBehaviourTable[BOD_OBJECT_BEHAVIOURS] = {
    NoBehaviour, NoBehaviour, NoBehaviour, NoBehaviour,                      // 0-3
    DoorOpen, DoorToOpen, DoorToMiddle, DoorBackToMiddle, DoorToClosed,      // 4-8
    DoorClose, DoorInit, NoBehaviour,                                        // 9-11
    SwitchOff, SwitchOn, Padlock, ConveyorSet, ConveyorStep,                 // 12-16
    WO_ThrownFlight, WO_ThrownLying, WO_Lying,                               // 17-19: flight, lying
    DropFall, DropStart, DropSettle,                                         // 20-22
    WO_MachineStart, WO_MachineStop,                                         // 23-24: machines
    Toggle,                                                                  // 25
    LVL_MachineSlot<26>, LVL_MachineSlot<27>, LVL_MachineSlot<28>,          // 26-30: level machines
    LVL_MachineSlot<29>, LVL_MachineSlot<30>,
    LVL_MachineSlot<31>, LVL_MachineSlot<32>, LVL_MachineSlot<33>,          // 31-34
    LVL_MachineSlot<34>,
    WO_ThrownSmoke, WO_FuseBurning,                                          // 35-36: smoke, fuse
    LVL_MachineSlot<37>, LVL_MachineSlot<38>, LVL_MachineSlot<39>,          // 37-43
    LVL_MachineSlot<40>, LVL_MachineSlot<41>, LVL_MachineSlot<42>,
    LVL_MachineSlot<43>,
    WO_FuseTimed, WO_FuseExplosion, WO_WeaponExplosion,                      // 44-46: fuses, explosions
    LVL_MachineSlot<47>, LVL_MachineSlot<48>, LVL_MachineSlot<49>,          // 47-50
    LVL_MachineSlot<50>,
    WO_Projectile, WO_ProjectileTrail, WO_ProjectileSmoke, WO_Bolt,          // 51-54: projectiles
    LVL_MachineSlot<55>, LVL_MachineSlot<56>, LVL_MachineSlot<57>,          // 55-69
    LVL_MachineSlot<58>, LVL_MachineSlot<59>, LVL_MachineSlot<60>,
    LVL_MachineSlot<61>, LVL_MachineSlot<62>, LVL_MachineSlot<63>,
    LVL_MachineSlot<64>, LVL_MachineSlot<65>, LVL_MachineSlot<66>,
    LVL_MachineSlot<67>, LVL_MachineSlot<68>, LVL_MachineSlot<69>,
};
