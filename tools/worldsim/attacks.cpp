// worldsim's attack and death events (see attacks.h).
#include "attacks.h"

#include <cstdio>

#include "common/calltrace.h"
#include "scenario.h"
#include "world/act.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/wo.h"

namespace {
std::string AttackFormat(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "drop OBJECT HEADING" for every object the character carried, after everything was dropped.
void DropAll(Bod* bod, int remote, std::vector<std::string>* lines) {
    const CharacterControl* c = BOD_CharacterOf(bod);
    std::vector<Bod*> carried;
    for (int slot = 1; slot < ACT_ITEM_SLOTS; ++slot)
        if (c->items[slot].itemBod)
            carried.push_back(c->items[slot].itemBod);
    ACT_DropAllItems(bod, remote);
    for (size_t k = 0; k < carried.size(); ++k)
        if (const WorldObjectControl* o = BOD_ObjectOf(carried[k]))
            lines->push_back("drop " + std::to_string(k + 1) + AttackFormat(" %.4f", o->dropHeading));
}
}  // namespace

bool SimIsAttackEvent(const std::string& what) {
    return what == "result" || what == "kill" || what == "dropall" || what == "fire" || what == "control";
}

bool SimReadAttackEvent(ScenarioEvent* event, std::istringstream& words) {
    std::string rest;
    if (event->what == "control") {
        return bool(words >> event->who) && (event->who == "take" || event->who == "release") && !(words >> rest);
    }
    float value;
    if (!(words >> event->who >> value) || words >> rest || value < -1e9f || value > 1e9f)
        return false;
    event->numbers = {value};
    return true;
}

void SimAttackEvent(const ScenarioEvent& e, const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines) {
    const int value = e.numbers.empty() ? 0 : int(e.numbers[0]);
    if (e.what == "result") {
        TRC_SetResult(e.who.c_str(), value);
        return;
    }
    if (e.what == "control") {
        e.who == "take" ? ACT_TakeDirectControl() : ACT_ReleaseDirectControl();
        return;
    }
    const auto found = bods.find(e.who);
    Bod* bod = found == bods.end() ? nullptr : found->second;
    if (!BOD_CharacterOf(bod)) {
        lines->push_back("(no character " + e.who + ")");
        return;
    }
    if (e.what == "kill")
        ACT_KillCharacter(bod, nullptr, value, 1);
    else if (e.what == "dropall")
        DropAll(bod, value, lines);
    else
        lines->push_back("fire " + e.who + " -> " + std::to_string(ACT_FireProjectileRemote(bod, value)));
}
