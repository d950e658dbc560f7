// worldsim's characters under the game's own action table (see characters.h).
#include "characters.h"

#include <cstdio>

#include "engine/anm.h"
#include "engine/mdl.h"
#include "world/cmb.h"
#include "world/act.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/wo.h"
#include "world_harness.h"

namespace {
// The AI kind given to the player's character; every other character gets kind 0.
constexpr int kPlayerKind = 1;

// Every character set up here gets this body, whatever it was given before.
const char* const kBody = "graphics\\models\\female.qkm";

std::string AnimationName(const ModelInstance* instance) {
    // Returns an empty name for a missing instance or one that is not skinned.
    if (!instance || instance->kind != MDL_KIND_SKINNED)
        return "";
    return instance->model.skinned->animations[instance->animation].name;
}
}  // namespace

void SimWriteCharacterFiles() {
    // Writes each body listed in kActModelFiles, then a cube and a skin for the torn-limb types.
    for (const char* model : kActModelFiles)
        WH_WriteCharacterBody(model);
    // The arm and the leg a body's torn limbs become, with the limb skin.
    for (const uint32_t limb : {CMB_TYPE_ARM, CMB_TYPE_LEG}) {
        // Either file is skipped when the limb type has none; the cube has a half size of 10.
        if (const char* model = WO_TypeModelFile(limb))
            WH_WriteCube(model, 10.0f);
        if (const char* skin = WO_TypeSkinFile(limb))
            WH_WriteSkin(skin);
    }
}

void SimUseGameHandlers(Bod* bod, bool player) {
    CharacterControl* control = WH_Character(bod);
    if (!control)
        return;
    control->head.actionTable = g_ActionTable.data();
    // Characters start in gait 1; a scenario's "gait" command changes it.
    control->gait = 1;
    // Clearing the inventory leaves the character with nothing carried, as at the level's start.
    WOClearInventory(bod);  // as the level start leaves it: nothing carried
    WH_GiveModel(bod, kBody);
    // The "stand" animation is set after the body is given, so it applies to the body's instance.
    ANM_SetByName(control->instance, "stand", 1);
    // Only the player's bod gets the player frame hook; the others are driven by their commands or
    // the AI.
    if (player)
        bod->hook = ACT_PlayerFrameHook;
    if (AICharacter* ai = WH_Ai(bod))
        ai->kind = player ? kPlayerKind : 0;
}

bool SimCommand(Bod* bod, const std::string& field, int value) {
    CharacterControl* c = WH_Character(bod);
    if (!c)
        return false;
    // The unsigned fields take the value cast, so -1 becomes 4294967295.
    if (field == "turn")
        c->turnCommand = value;
    else if (field == "move")
        c->moveCommand = value;
    else if (field == "attack")
        c->attackCommand = uint32_t(value);
    else if (field == "use")
        c->useCommand = uint32_t(value);
    else if (field == "push")
        c->pushCommand = uint32_t(value);
    else if (field == "kick")
        c->kickCommand = uint32_t(value);
    else if (field == "gait")
        c->gait = value;
    else
        return false;
    return true;
}

SimHeldCommands SimTakeCommands(Bod* bod) {
    // Zeroed, so a bod without a record yields all-zero commands.
    SimHeldCommands held{};
    if (const CharacterControl* c = WH_Character(bod)) {
        held.turn = c->turnCommand;
        held.move = c->moveCommand;
        held.attack = c->attackCommand;
        // commandWord is kept across the update even though SimCommand never sets it.
        held.word = c->commandWord;
        held.use = c->useCommand;
        held.push = c->pushCommand;
        held.kick = c->kickCommand;
        held.directControl = c->directControl;
    }
    return held;
}

void SimPutCommands(Bod* bod, const SimHeldCommands& held) {
    if (CharacterControl* c = WH_Character(bod)) {
        c->turnCommand = held.turn;
        c->moveCommand = held.move;
        c->attackCommand = held.attack;
        c->commandWord = held.word;
        c->useCommand = held.use;
        c->pushCommand = held.push;
        c->kickCommand = held.kick;
        c->directControl = held.directControl;
    }
}

bool SimSelect(Bod* bod, int type) {
    CharacterControl* c = WH_Character(bod);
    if (!c)
        return false;
    // A negative type selects slot 0 and leaves the carried items as they are.
    if (type < 0) {
        c->selectedSlot = 0;
        return true;
    }
    // The carried object: a bod of the type that takes no part in the world's update.
    Bod* object = WH_MakeObject(BOD_CLASS_OBJECT, uint32_t(type), {0, 0, 0});
    // Without an action table and inactive, the object takes no part in the world's update.
    static_cast<BodControl*>(object->control)->actionTable = nullptr;
    object->active = 0;
    // Slot 1 is overwritten, whatever was there before.
    c->items[1] = {uint32_t(type), object, 0};
    c->selectedSlot = 1;
    return true;
}

void SimCharacterLines(const std::map<std::string, Bod*>& bods, std::map<std::string, SimCharacterState>* seen,
                       std::vector<std::string>* lines, bool print) {
    for (const auto& [name, bod] : bods) {
        const CharacterControl* c = WH_Character(bod);
        if (!c)
            continue;
        // operator[] adds a default state (-1, -1) for a name seen for the first time, so the
        // first printing frame reports any animation of 0 or more and any health other than -1.
        SimCharacterState& state = (*seen)[name];
        const int animation = c->instance ? c->instance->animation : -1;
        // An animation of -1 (no instance) is never printed.
        if (print && animation != state.animation && animation >= 0)
            lines->push_back("anim " + name + " " + AnimationName(c->instance));
        // The memory is updated even when print is false, so the next printing frame reports only
        // changes from here on.
        state.animation = animation;
        const AICharacter* ai = WH_Ai(bod);
        // -1 stands for a bod with no AI record; it matches the default, so such bods never print
        // a health line.
        const float health = ai ? ai->health : -1.0f;
        if (print && health != state.health) {
            char text[32];
            // %g prints 100 as "100" and 37.5 as "37.5".
            std::snprintf(text, sizeof text, "%g", health);
            lines->push_back("health " + name + " " + text);
        }
        state.health = health;
    }
}

bool SimReportsCall(const std::string& call) {
    static const char* const kPrefixes[] = {"SND_Play",      "ACT_KillCharacter", "AI_OnDamaged",   "AI_OnHurt",
                                            "AI_Release",    "AI_TakeBack",       "AI_TurnOnAttacker", "CMB_",
                                            "AI_BeginDying", "AI_SetDyingDead",   "AI_HitSound",    "PTC_BloodBurst",
                                            "AI_SetIdle",    "AI_ClearOrder",     "ACT_TakeDirectControl",
                                            "ACT_ReleaseDirectControl", "LVL_FinishLevel", "WP_NextSpawnPoint",
                                            "AI_OrderAck", "AI_StartWalkOrder", "AI_StartUseOrder", "AI_Attack",
                                            "AI_OrderRefused", "AI_MoveTo", "AI_InitLevel"};
    for (const char* prefix : kPrefixes)
        if (call.rfind(prefix, 0) == 0)
            return true;
    return false;
}
