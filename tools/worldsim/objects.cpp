// worldsim's world objects under the game's own behaviours (see objects.h).
#include "objects.h"

#include <cstdio>
#include <deque>
#include <set>

#include "common/calltrace.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "net/msg.h"
#include "scenario.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/lvl_placement.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_carry.h"
#include "world/wo_create.h"
#include "world/wo_master.h"
#include "world/wo_slots.h"
#include "world_harness.h"

namespace {

// Placed statics use this type, and SimObjectLines uses it as the dividing line: firstWord at or
// above it is treated as a static, below it as an ordinary object.
constexpr uint32_t kStaticType = 151;

// The records the placed statics point to, for the run.
std::deque<WODoorRecord> g_Doors;
// Both record lists are deques, so push_back keeps earlier elements at fixed addresses and the
// param10 pointers the statics hold stay valid until SimResetObjects.
std::deque<WOConveyorRecord> g_Belts;

// The gates: statics on a renamed landscape object that a trigger box can blow away.
std::set<const WorldObjectControl*> g_Gates;
// Copies of the gate entries, with target replaced by the new name; the placement's name pointer
// refers to these strings.
std::deque<ScenarioBod> g_GateNames;

// What was last reported of each bod.
std::map<std::string, std::string> g_Seen;

// Formats three numbers into a 96-character buffer; longer output is cut short.
std::string Format(const char* format, double a, double b, double c) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Builds a one-entry placement list ended by WO_END_TYPE and returns the list's tail bod when
// exactly one object was created, otherwise null.
Bod* PlaceStatic(const ScenarioBod& b, uint32_t initialState, const void* record, uint32_t param11,
                 uint32_t requiredItem = 0) {
    WOPlacement list[2] = {};
    list[0].requiredItem = requiredItem;
    list[0].type = kStaticType;
    list[0].name = b.target.c_str();
    list[0].initialState = initialState;
    list[0].param10 = record;
    list[0].param11 = param11;
    list[1].type = WO_END_TYPE;
    return LVL_CreatePlacedObjects(list, 2) == 1 ? g_WorldBods.tail : nullptr;
}

// Returns null for a name not in the map.
Bod* Find(const std::map<std::string, Bod*>& bods, const std::string& name) {
    const auto it = bods.find(name);
    return it == bods.end() ? nullptr : it->second;
}

// The landscape object index (1..objectCount) and its position vertex (1..vertexCount) are both
// range-checked; when either is outside its range, an empty string makes SimObjectLines skip the
// door.
std::string DoorState(const WorldObjectControl* c) {
    const Landscape* l = g_Landscape;
    if (!l || c->landscapeObject < 1 || int32_t(c->landscapeObject) > l->objectCount)
        return "";
    const LandscapeObject& o = l->objects[c->landscapeObject];
    if (o.positionRef < 1 || o.positionRef > l->vertexCount)
        return "";
    const Vec3 p = l->vertices[o.positionRef].position;
    return Format("%.2f %.2f phase %.0f", p.x, p.z, c->param11);
}

// Slot 0 is skipped. Item types 12 and 40 in slots 1 and 3, with slot 1 selected, give "12,40
// selected 1"; no items gives "- selected N".
std::string CarryState(const CharacterControl* c) {
    std::string types;
    for (int slot = 1; slot < ACT_ITEM_SLOTS; ++slot)
        if (c->items[slot].itemType != ACT_NO_ITEM)
            types += (types.empty() ? "" : ",") + std::to_string(c->items[slot].itemType);
    return (types.empty() ? "-" : types) + " selected " + std::to_string(c->selectedSlot);
}

}  // namespace

// Clears the gates, gate names, door and belt records, and the last reported lines.
void SimResetObjects() {
    g_Gates.clear();
    g_GateNames.clear();
    g_Doors.clear();
    g_Belts.clear();
    g_Seen.clear();
}

// The bod's kind is the command word, and objects is stored as its second field.
bool SimReadStatic(const std::string& command, std::istringstream& words, Scenario* s, int objects) {
    ScenarioBod bod{command, objects, 0, 0, 0, 0, 0};
    std::vector<float>& n = bod.params;
    float value;
    if (command == "gate") {
        // "gate WALL NAME [ITEM]": the target keeps both words; ITEM is the item type a user must
        // hold (none by default).
        std::string wall, name, item, rest;
        // The new name must fit in the landscape's name buffer with its terminator.
        if (!(words >> wall >> name) || name.size() >= LND_OBJECT_NAME_SIZE)
            return false;
        bod.value = int(WO_NO_TYPE);
        // ITEM must be one to three digits, no more than WO_NO_TYPE, and the last word; without it
        // the value is WO_NO_TYPE.
        if (words >> item) {
            if ((words >> rest) || item.empty() || item.size() > 3 ||
                item.find_first_not_of("0123456789") != std::string::npos || std::stoi(item) > int(WO_NO_TYPE))
                return false;
            bod.value = std::stoi(item);
        }
        bod.target = wall + " " + name;
        s->bods.push_back(bod);
        return true;
    }
    if (command == "door" && !(words >> bod.target))
        return false;
    // At most five numbers are read; any word after them fails the check below.
    while (n.size() < 5 && words >> value)
        n.push_back(value);
    std::string rest;
    if (words >> rest)
        return false;
    // A door needs at least four numbers, with the fourth strictly between 0 and 1e6; the negated
    // comparisons also reject NaN.
    if (command == "door" && (n.size() < 4 || !(n[3] > 0.0f) || !(n[3] < 1e6f)))
        return false;
    // A conveyor takes two or three numbers, and each number after the first must be from 1 to
    // 65535.
    if (command == "conveyor" && (n.size() < 2 || n.size() > 3 || n[1] < 1 || n[1] > 65535 ||
                                  (n.size() > 2 && (n[2] < 1 || n[2] > 65535))))
        return false;
    s->bods.push_back(bod);
    return true;
}

bool SimIsCarryEvent(const std::string& what) {
    return what == "pickup" || what == "take" || what == "drop" || what == "health" || what == "return";
}

// drop and return name only the character or object; the other events also need an object name.
bool SimReadCarryEvent(ScenarioEvent* event, std::istringstream& words) {
    if (!(words >> event->who))
        return false;
    if (event->what != "drop" && event->what != "return" && !(words >> event->field))
        return false;
    std::string rest;
    return !(words >> rest);
}

Bod* SimMakeGameObject(const ScenarioBod& b) {
    if (b.kind == "gate") {
        // The gate target holds "WALL NAME", split at the first space.
        const size_t space = b.target.find(' ');
        const std::string wall = b.target.substr(0, space), name = b.target.substr(space + 1);
        const int32_t index = LND_FindObject(wall.c_str());
        if (index < 1)
            return nullptr;
        // The landscape object is renamed in place, truncated to the buffer size.
        std::snprintf(g_Landscape->objects[index].name, LND_OBJECT_NAME_SIZE, "%s", name.c_str());
        // The static keeps a pointer to its name: the name lives as long as the run.
        g_GateNames.push_back(b);
        g_GateNames.back().target = name;
        const ScenarioBod& renamed = g_GateNames.back();
        // The gate's item becomes the placement's requiredItem (WO_NO_TYPE when none was given).
        Bod* bod = PlaceStatic(renamed, 0, nullptr, 0, uint32_t(renamed.value));
        if (bod)
            g_Gates.insert(BOD_ObjectOf(bod));
        return bod;
    }
    if (b.kind == "door") {
        g_Doors.push_back({b.params[0], b.params[1], b.params[2], b.params[3]});
        // A nonzero fifth number places the door open; otherwise it starts closed.
        const uint32_t phase = b.params.size() > 4 && b.params[4] != 0.0f ? WO_DOOR_OPEN : WO_DOOR_CLOSED;
        return PlaceStatic(b, WO_BEHAVIOUR_DOOR_INIT, &g_Doors.back(), phase);
    }
    if (b.kind == "conveyor") {
        const int32_t first = int32_t(b.params[1]);
        // The second material defaults to the first: "conveyor 2 7" gives materials {7, 7}.
        g_Belts.push_back({b.params[0], {first, b.params.size() > 2 ? int32_t(b.params[2]) : first}, 0});
        return PlaceStatic(b, WO_BEHAVIOUR_CONVEYOR_SET, &g_Belts.back(), 0);
    }
    // The type's model and skin as small placeholders where the game loads them.
    if (b.value >= 0) {
        const std::string model = WO_TypeModelFile(uint32_t(b.value)) ? WO_TypeModelFile(uint32_t(b.value)) : "";
        const std::string skin = WO_TypeSkinFile(uint32_t(b.value)) ? WO_TypeSkinFile(uint32_t(b.value)) : "";
        // A hand weapon as the demo install has it: how far its blow reaches comes from its shape.
        const bool handWeapon = !model.empty() && WH_WriteDemoHandWeapon(model);
        if (!handWeapon && model.size() > 4 && model.compare(model.size() - 4, 4, ".qmd") == 0)
            WH_WriteCube(model, 10.0f);
        if (!skin.empty())
            WH_WriteSkin(skin);
        // A weapon that fires objects loads its projectile's model too.
        const MasterWORecord* row = WO_FindMaster(uint32_t(b.value));
        // The linked type's model gets a size-5 cube.
        const char* linked = row && row->linkedType != WO_NO_TYPE ? WO_TypeModelFile(row->linkedType) : nullptr;
        if (linked)
            WH_WriteCube(linked, 5.0f);
    }
    // The level's spawn path is tried first; if it gives no bod, a non-negative type is created
    // directly and gets a net id, start transform and active flag.
    const LevelSpawnRecord record{0, 0, {b.x, b.y, b.z}, b.value, 0.0f};
    Bod* bod = LVL_SpawnObject(&record);
    WorldObjectControl* control = BOD_ObjectOf(bod);
    if (!bod) {
        const Vec3 at{b.x, b.y, b.z};
        bod = b.value >= 0 ? WOCreateAt(&at, 0, uint32_t(b.value), nullptr, &control) : nullptr;
        if (!bod)
            return nullptr;
        control->netId = WO_TakeNetId();
        control->startTransform = control->transform;
        bod->active = 1;
    }
    // The first number, when present, sets the object's ammo.
    if (!b.params.empty())
        control->ammo = int32_t(b.params[0]);
    return bod;
}

void SimCarryEvent(const ScenarioEvent& e, const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines) {
    if (e.what == "return") {
        WorldObjectControl* o = BOD_ObjectOf(Find(bods, e.who));
        if (!o) {
            lines->push_back("(no object " + e.who + ")");
            return;
        }
        // Prints words 9 to 11 of the object's transform after WOReturnToPlace.
        WOReturnToPlace(o);
        lines->push_back("return " + e.who + Format(" %.1f %.1f %.1f", o->transform.m[9], o->transform.m[10], o->transform.m[11]));
        return;
    }
    Bod* character = Find(bods, e.who);
    if (!BOD_CharacterOf(character)) {
        lines->push_back("(no character " + e.who + ")");
        return;
    }
    if (e.what == "drop") {
        WorldObjectControl* current = WOGetCurrentItem(character);
        CharacterControl* c = BOD_CharacterOf(character);
        // No current item, or bare hands, reports "nothing" without dropping.
        if (!current || current == WO_BARE_HANDS) {
            lines->push_back("drop " + e.who + " nothing");
            return;
        }
        Bod* object = c->items[c->selectedSlot].itemBod;
        // The drop heading is set from the character's heading before the drop. The object then
        // leaves its slot, and a weapon is selected again.
        c->dropHeading = c->heading;
        const int result = WODropObject(object, character);
        WORemoveFromSlots(character, object);
        ACT_SelectWeapon(character);
        lines->push_back("drop " + e.who + " -> " + std::to_string(result));
        return;
    }
    Bod* object = Find(bods, e.field);
    if (!BOD_ObjectOf(object)) {
        lines->push_back("(no object " + e.field + ")");
        return;
    }
    if (e.what == "health") {
        lines->push_back("health " + e.who + " " + e.field + " -> " + std::to_string(WOPickupHealth(character, object, 0)));
        return;
    }
    if (e.what == "take") {
        // As the message layer applies another machine's message: no announcements.
        const int32_t announce = g_WOAnnounce;
        g_WOAnnounce = 0;
        WOAddToInventory(object, character);
        g_WOAnnounce = announce;
        lines->push_back("take " + e.who + " " + e.field);
        return;
    }
    // Any other carry event is a pickup, reporting pickupweapobj's result.
    lines->push_back("pickup " + e.who + " " + e.field + " -> " + std::to_string(pickupweapobj(object, character)));
}

// With print false, the seen lines are cleared and rebuilt as a baseline with no output; with
// print true, a line is pushed only when it differs from the one last seen for that bod.
void SimObjectLines(const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines, bool print) {
    if (!print)
        g_Seen.clear();
    for (const auto& [name, bod] : bods) {
        std::string line;
        if (const CharacterControl* c = BOD_CharacterOf(bod)) {
            line = "carry " + name + " " + CarryState(c);
        } else if (const WorldObjectControl* o = BOD_ObjectOf(bod)) {
            bool isBelt = false;
            for (const WOConveyorRecord& b : g_Belts)
                isBelt = isBelt || o->param10 == &b;
            if (isBelt) {
                const auto* belt = static_cast<const WOConveyorRecord*>(o->param10);
                const Landscape* l = g_Landscape;
                const int32_t m = belt->materials[0];
                // The rate is the first material's uvAnimDv when its index is 1..materialCount,
                // otherwise 0.
                const float rate = (l && m >= 1 && m <= l->materialCount) ? l->materials[m].uvAnimDv : 0.0f;
                line = "belt " + name + Format(" mode %.0f rate %.1f", o->param11, rate, 0.0);
            } else if (g_Gates.count(o) && o->landscapeObjectRec) {
                line = "gate " + name + " " + o->landscapeObjectRec->name + (o->landscapeObjectRec->active ? " shown" : " hidden");
            } else if (o->param10 && o->head.firstWord >= kStaticType) {
                const std::string door = DoorState(o);
                if (door.empty() || static_cast<const void*>(o->param10) == nullptr)
                    continue;
                bool isDoor = false;
                // A static's param10 must match a g_Doors record to be reported; any other static
                // is skipped.
                for (const WODoorRecord& d : g_Doors)
                    isDoor = isDoor || o->param10 == &d;
                if (!isDoor)
                    continue;
                line = "door " + name + " " + door;
            } else if (o->head.firstWord < kStaticType) {
                // Prints "where" with the object's where value, adding "held" when it has a
                // holder.
                line = "where " + name + " " + std::to_string(o->where) + (o->holder ? " held" : "");
            } else {
                continue;
            }
        } else {
            continue;
        }
        std::string& seen = g_Seen[name];
        if (print && line != seen)
            lines->push_back(line);
        seen = line;
    }
}

// Each call name is matched by prefix; rfind at position 0 tests only the start of the string.
bool SimReportsObjectCall(const std::string& call) {
    return call.rfind("SND_Stop", 0) == 0 || call.rfind("APP_AnnouncePickup", 0) == 0 ||
           call.rfind("EXP_Spawn", 0) == 0 || call.rfind("LVL_Final1", 0) == 0;
}
