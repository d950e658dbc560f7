// worldsim's attack and death events (see attacks.h).
#include "attacks.h"

#include <cstdio>
#include <cstdlib>

#include "common/calltrace.h"
#include "common/mem.h"
#include "scenario.h"
#include "world/act.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/exp.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_slots.h"

namespace {
// Formats one number into a 64-byte buffer; snprintf cuts off anything longer.
std::string AttackFormat(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "drop OBJECT HEADING" for every object the character carried, after everything was dropped.
void DropAll(Bod* bod, int remote, std::vector<std::string>* lines) {
    // Only called after SimAttackEvent has checked that the bod has a character record, so c is
    // not null here.
    const CharacterControl* c = BOD_CharacterOf(bod);
    // The carried bods are gathered before the drop so their headings can be read afterwards.
    std::vector<Bod*> carried;
    // Slot 0 is not looked at; only slots 1 to ACT_ITEM_SLOTS - 1 are.
    for (int slot = 1; slot < ACT_ITEM_SLOTS; ++slot)
        if (c->items[slot].itemBod)
            carried.push_back(c->items[slot].itemBod);
    ACT_DropAllItems(bod, remote);
    // Lines are numbered by position in the carried list, not by slot. For example, items in slots
    // 2 and 4 print as "drop 1" and "drop 2". A bod without an object record prints nothing but
    // still uses up its number.
    for (size_t k = 0; k < carried.size(); ++k)
        if (const WorldObjectControl* o = BOD_ObjectOf(carried[k]))
            lines->push_back("drop " + std::to_string(k + 1) + AttackFormat(" %.4f", o->dropHeading));
}
}  // namespace

bool SimIsAttackEvent(const std::string& what) {
    return what == "result" || what == "kill" || what == "dropall" || what == "fire" || what == "control" ||
           what == "shoot" || what == "detach" || what == "launch" || what == "explode" || what == "explosions";
}

bool SimReadAttackEvent(ScenarioEvent* event, std::istringstream& words) {
    std::string rest;
    if (event->what == "control") {
        // "control" takes exactly one word, "take" or "release", which is stored in who; any
        // further word fails the line.
        return bool(words >> event->who) && (event->who == "take" || event->who == "release") && !(words >> rest);
    }
    if (event->what == "explosions")
        return !(words >> rest);
    if (event->what == "launch" || event->what == "explode") {
        // launch OBJECT VX VY VZ; explode KIND X Y Z (the kind kept as the "who").
        float v[3];
        if (!(words >> event->who >> v[0] >> v[1] >> v[2]) || words >> rest)
            return false;
        // The comparison is written negated so that NaN, for which both comparisons are false, is
        // rejected too.
        for (float f : v)
            if (!(f >= -1e9f && f <= 1e9f))
                return false;
        event->numbers = {v[0], v[1], v[2]};
        return true;
    }
    float value;
    // Every other event takes a name and one number within ±1e9, and nothing more.
    if (!(words >> event->who >> value) || words >> rest || value < -1e9f || value > 1e9f)
        return false;
    event->numbers = {value};
    return true;
}

// The explosion groups on the list and the heap blocks of their tag.
std::string ExplosionCounts() {
    int groups = 0, blocks = 0;
    for (const ExplosionPuff* g = g_ExpGroups; g; g = g->groupNext)
        ++groups;
    for (const MemBlockHeader* b = g_MemHead; b; b = b->older)
        blocks += b->tag == EXP_HEAP_TAG;
    return "explosions " + std::to_string(groups) + " blocks " + std::to_string(blocks);
}

void SimAttackEvent(const ScenarioEvent& e, const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines) {
    // The first number is truncated toward zero (2.9 gives 2); an event without numbers uses 0.
    const int value = e.numbers.empty() ? 0 : int(e.numbers[0]);
    if (e.what == "explosions") {
        lines->push_back(ExplosionCounts());
        return;
    }
    if (e.what == "explode") {
        const Vec3 at{e.numbers[0], e.numbers[1], e.numbers[2]};
        // The kind comes from who by atoi, so text that is not a number gives kind 0.
        const int kind = std::atoi(e.who.c_str());
        // The explosion frames are loaded the first time an explosion is set off, if nothing has
        // loaded them yet.
        if (!g_ExpLoaded)
            EXP_LoadFrames();  // as the level load does
        // The line shows what EXP_Spawn returned.
        lines->push_back("explode " + e.who + " -> " + std::to_string(EXP_Spawn(kind, &at, 0, -1)));
        return;
    }
    if (e.what == "launch") {
        const auto object = bods.find(e.who);
        WorldObjectControl* o = object == bods.end() ? nullptr : BOD_ObjectOf(object->second);
        if (!o) {
            lines->push_back("(no object " + e.who + ")");
            return;
        }
        // The object gets the scenario's velocity, is placed in the world, made active and
        // switched to the thrown behaviour, in that order.
        o->velocity[0] = e.numbers[0], o->velocity[1] = e.numbers[1], o->velocity[2] = e.numbers[2];
        o->where = WO_IN_WORLD;
        object->second->active = 1;
        BOD_SetAction(object->second, WO_BEHAVIOUR_THROWN);
        return;
    }
    if (e.what == "result") {
        TRC_SetResult(e.who.c_str(), value);
        return;
    }
    if (e.what == "control") {
        // who holds either "take" or "release", as checked when the line was read.
        e.who == "take" ? ACT_TakeDirectControl() : ACT_ReleaseDirectControl();
        return;
    }
    // Every remaining event names a character; a name not found, or a bod without a character
    // record, only gives a note line.
    const auto found = bods.find(e.who);
    Bod* bod = found == bods.end() ? nullptr : found->second;
    if (!BOD_CharacterOf(bod)) {
        lines->push_back("(no character " + e.who + ")");
        return;
    }
    if (e.what == "shoot") {
        const int result = CMB_FireWeapon(bod, value);
        const WorldObjectControl* weapon = WOGetCurrentItem(bod);
        // The ammo count is printed only for a real weapon; no item or the bare-hands marker
        // prints "bare hands".
        const bool real = weapon && weapon != WO_BARE_HANDS;
        lines->push_back("shoot " + e.who + " -> " + std::to_string(result) +
                         (real ? " ammo " + std::to_string(weapon->ammo) : std::string(" bare hands")));
    } else if (e.what == "detach") {
        // A detached limb is always thrown with this fixed velocity; the event's number is the
        // bone.
        const Vec3 velocity{20.0f, 20.0f, 20.0f};
        const WorldObjectControl* limb = CMB_DetachLimb(bod, &velocity, value, 0, 0);
        lines->push_back("detach " + e.who + " " + std::to_string(value) + " -> " + (limb ? "piece" : "none"));
    } else if (e.what == "kill")
        ACT_KillCharacter(bod, nullptr, value, 1);
    else if (e.what == "dropall")
        DropAll(bod, value, lines);
    else
        lines->push_back("fire " + e.who + " -> " + std::to_string(ACT_FireProjectileRemote(bod, value)));
}
