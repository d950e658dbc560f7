// Making world objects during play (see wo_create.h): the master row copied into the control
// record, the projectile model of a weapon that fires objects, and the message numbers.
#include "world/wo_create.h"

#include "common/mem.h"
#include "engine/landscape_query.h"
#include "engine/mdl.h"
#include "win32.h"
#include "world/bod.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world/wo_master.h"

namespace {

// Objects of this type get WOPickupSerum as their pickup callback; every other type gets
// WOPickupThunk.
constexpr uint32_t kSerum = 147;

// The level's message-number counter: the next number to try.
uint32_t g_NextNetId = 1;

// Writes a banner and the type's model file name to the debugger output, or fixed text when the
// type has no model file.
void ReportMissingRow(uint32_t type) {
    OutputDebugStringA("\n************MASTER OBJECT DETAILS NOT FOUND IN MASTERWO***************\n");
    OutputDebugStringA("filename");
    const char* model = WO_TypeModelFile(type);
    OutputDebugStringA(model ? model : "No model, it's kippered");
    OutputDebugStringA("\n***********************************************************************\n");
}

// Copies every gameplay field of the master row. The type goes into head.firstWord. The current
// ammunition starts equal to ammoStart. Fields the row does not hold, such as netId and holder,
// are left for the caller.
void CopyRow(WorldObjectControl* control, const MasterWORecord& row) {
    control->head.firstWord = row.type;
    control->weaponKind = row.weaponKind;
    control->range = row.range;
    control->fullDamageRange = row.fullDamageRange;
    control->npcTakes = row.npcTakes;
    control->damage = row.damage;
    control->rankExtra = row.rankExtra;
    control->ammoMax = row.ammoMax;
    control->ammoPerShot = row.ammoPerShot;
    control->ammoFor = row.ammoFor;
    control->linkedType = row.linkedType;
    control->isAmmo = row.isAmmo;
    control->ammo = row.ammoStart;
    control->ammoStart = row.ammoStart;
    control->fireSound = row.fireSound;
    control->emptySound = row.emptySound;
    control->sound3 = row.sound3;
    control->useSound = row.useSound;
    control->woFlags = row.woFlags;
}

// A weapon that fires objects loads its projectile's model when it is made, so that weapons made
// after the level's start can fire too.
void LoadProjectileModel(WorldObjectControl* control) {
    // Skips objects with no linked type and ammunition rows. It also skips when a projectile model
    // is already loaded, so a second call never loads it again.
    if (control->linkedType == WO_NO_TYPE || control->isAmmo || control->linkedInstance)
        return;
    const char* model = WO_TypeModelFile(control->linkedType);
    if (!model || MDL_Load(model, &control->linkedInstance) != 0 || !control->linkedInstance)
        return;
    // A skin is loaded only after the model itself has loaded and set linkedInstance.
    if (const char* skin = WO_TypeSkinFile(control->linkedType))
        MDL_LoadSkin(control->linkedInstance, skin);
}

// Callbacks receive (character, object), while WODropObject takes (object, character), so the
// arguments are swapped here.
int WODropThunk(Bod* characterBod, Bod* objectBod) { return WODropObject(objectBod, characterBod); }

// Bods flagged for removal still count as holders. A number is therefore not reused until its bod
// has left g_WorldBods.
bool HeldByLiveObject(uint32_t id) {
    for (Bod* bod = g_WorldBods.head; bod; bod = bod->next) {
        if (!(bod->classMask & BOD_CLASS_OBJECT))
            continue;
        const WorldObjectControl* object = BOD_ObjectOf(bod);
        if (object && object->netId == id)
            return true;
    }
    return false;
}

}  // namespace

// Swaps the arguments the same way as WODropThunk does, this time for pickupweapobj.
int WOPickupThunk(Bod* characterBod, Bod* objectBod) { return pickupweapobj(objectBod, characterBod); }

Bod* WOCreateFromMaster(WorldObjectControl* control, uint32_t type) {
    const MasterWORecord* row = WO_FindMaster(type);
    // The row is checked before the control record, so only a missing row is reported. A null
    // control returns null silently.
    if (!row) {
        ReportMissingRow(type);
        return nullptr;
    }
    if (!control)
        return nullptr;
    Bod* bod = BOD_Create(&g_WorldBods, BOD_CLASS_OBJECT, &WO_BodHook);
    if (!bod)
        return nullptr;
    // The control is attached before the row is copied. If BOD_Create fails, the record is left
    // untouched.
    BOD_AttachControl(bod, control, g_WOBehaviourTable);
    CopyRow(control, *row);
    control->netId = WO_NO_NET_ID;
    control->where = WO_IN_WORLD;
    control->holder = nullptr;
    // This y value marks the object as having no explosion point.
    control->explosionPoint.y = WO_NO_EXPLOSION_Y;
    control->onDrop = &WODropThunk;
    control->onPickup = type == kSerum ? &WOPickupSerum : &WOPickupThunk;
    LoadProjectileModel(control);
    BOD_SetAction(bod, WO_STATE_LYING);
    return bod;
}

Bod* WOCreateAt(const Vec3* position, int32_t startSurface, uint32_t type, Bod** outBod,
                WorldObjectControl** outControl) {
    auto* control = static_cast<WorldObjectControl*>(MEM_Alloc(sizeof(WorldObjectControl), MEM_TAG_WORLD_OBJECT));
    Bod* bod = control ? WOCreateFromMaster(control, type) : nullptr;
    // On any failure the record is freed, and the caller sees null in both the result and the out
    // pointers.
    if (!bod) {
        if (control)
            MEM_Free(control);
        control = nullptr;
    } else {
        MTH_MatrixIdentity(&control->transform);
        MTH_PoseIdentity(&control->pose);
        // A null position places the object at the origin.
        const Vec3 at = position ? *position : Vec3{0.0f, 0.0f, 0.0f};
        // After the identity matrix is set, elements 9 to 11 of the transform hold the position.
        control->transform.m[9] = at.x;
        control->transform.m[10] = at.y;
        control->transform.m[11] = at.z;
        const int32_t surface = LND_LocateSurface(startSurface, &at);
        // A located surface of zero or below is stored as 0.
        control->surface = uint32_t(surface > 0 ? surface : 0);
        control->spawned = 1;
    }
    if (outBod)
        *outBod = bod;
    if (outControl)
        *outControl = control;
    return bod;
}

void WO_ResetNetIds() { g_NextNetId = 1; }

uint32_t WO_NextNetId() { return g_NextNetId; }

uint8_t WO_TakeNetId() {
    // 254 usable numbers: 1..254. The counter wraps past 254 back to 1 and skips held numbers.
    for (int tries = 0; tries < 254; ++tries) {
        const uint32_t id = g_NextNetId;
        // Worked example: with the counter at 254, this call tries 254 and the counter wraps to 1.
        // If 254 is held, the next pass tries 1.
        g_NextNetId = id >= 254 ? 1 : id + 1;
        if (!HeldByLiveObject(id))
            return uint8_t(id);
    }
    // Reached only when all 254 numbers are held by objects in the list.
    return WO_NO_NET_ID;
}

Bod* WO_FindByNetId(int id) {
    // Rejects 0, negative values and anything from WO_NO_NET_ID upward before the list is scanned.
    if (id < 1 || id >= WO_NO_NET_ID)
        return nullptr;
    for (Bod* bod = g_WorldBods.head; bod; bod = bod->next) {
        const WorldObjectControl* object = BOD_ObjectOf(bod);
        // Unlike HeldByLiveObject, this lookup skips bods flagged for removal.
        if (object && object->netId == id && !(bod->flags & BOD_FLAG_REMOVE))
            return bod;
    }
    return nullptr;
}
