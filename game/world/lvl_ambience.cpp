// A level's ambience: the 18-entry ambience start and frame tables (levels 3, 8 and 11 and the
// last slot empty) and the level routines the frame runs: the hydro gate check, the hospital gas,
// the lab escape check and the sec biotanks. The start arms the level's ambient list (authored in
// lvl_authored.cpp), the frame updates it; both are called by the AI's level hooks.
#include <array>
#include <cstdio>

#include "common/game_clock.h"
#include "common/match.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "ui/hud.h"
#include "ui/txt.h"
#include "world/act.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/lvl.h"
#include "world/lvl_content.h"
#include "world/lvl_placement.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/wo_carry.h"

namespace {

// Each gas tick deals this damage to every living player character, and one left below 1 health is
// killed with death kind 2.
constexpr int kGasDamage = 3;
constexpr int kGasDeathKind = 2;

// The running level's list: a copy, since playing writes each record's timing and handle.
std::array<AmbientSound, LVL_AMBIENCE_MAX> g_LevelAmbience = {};
// True only after ArmList has copied a list that fits, so UpdateList plays nothing for a level
// with no list, an empty list or one longer than the array.
bool g_LevelAmbienceArmed = false;

// The flag is cleared first, so a failed arm leaves frame updates off. For example, a null list or
// a count of 0 returns with the flag still false.
void ArmList(int level) {
    g_LevelAmbienceArmed = false;
    size_t count = 0;
    const AmbientSound* list = LVL_AuthoredAmbience(level, &count);
    if (!list || count == 0 || count > g_LevelAmbience.size())
        return;
    for (size_t i = 0; i < count; ++i)
        g_LevelAmbience[i] = list[i];
    SND_ArmAmbientSounds(g_LevelAmbience.data());
    g_LevelAmbienceArmed = true;
}

void UpdateList() {
    if (g_LevelAmbienceArmed)
        SND_UpdateAmbientSounds(g_LevelAmbience.data());
}

// --- Starts ---

void AmbStart(int level) { ArmList(level); }

// Arms the lightning for the grave level. The next flash time is now plus AI_Random(7000, 13000)
// ms, so with nowMs 20000 it lies between 27000 and 33000.
void AmbStartGrave(int level) {
    ArmList(level);
    g_Lightning.state = 0;
    g_Lightning.nextTime = float(g_GameClock.nowMs) + AI_Random(7000.0f, 13000.0f);
}

// A zero time keeps LabEscape idle until something sets a nonzero escape time.
void AmbStartLab(int level) {
    ArmList(level);
    g_LabEscapeTime = 0.0f;
}

// --- Level routines ---

void HydroGates() {
    if (APP_IsMultiplayerGame())
        g_Hydro.gatesDone = 0;
    // The check runs once: after gateCheckTime passes, it finishes when both gates' static params
    // read zero.
    if (g_Hydro.gatesDone || g_GameClock.nowMs <= g_Hydro.gateCheckTime)
        return;
    if (LVL_StaticParamZero(g_Hydro.gate02a) && LVL_StaticParamZero(g_Hydro.gate03))
        g_Hydro.gatesDone = 1;
}

// A null bod, a bod with no character or a character with no AI record counts as not living.
bool Living(const Bod* bod) {
    const CharacterControl* c = BOD_CharacterOf(bod);
    const auto* ai = c ? static_cast<const AICharacter*>(c->ai) : nullptr;
    return ai && ai->health > 0.0f && !c->dead;
}

void HospitalGas() {
    // The next tick is set from the current time, so a late frame shifts the schedule instead of
    // catching up. Up to 8 players are gassed in a network game and 4 otherwise, capped at
    // BOD_PLAYER_SLOTS.
    if (g_GameClock.nowMs > g_Hospital.nextGasTime) {
        g_Hospital.nextGasTime = g_GameClock.nowMs + LVL_GAS_INTERVAL_MS;
        if (!g_WOGasStopped) {
            const int players = APP_IsMultiplayerGame() ? 8 : 4;
            for (int i = 0; i < players && i < BOD_PLAYER_SLOTS; ++i) {
                Bod* bod = g_PlayerBods[i];
                if (!Living(bod))
                    continue;
                ACT_Damage(bod, kGasDamage);
                const auto* ai = static_cast<const AICharacter*>(BOD_CharacterOf(bod)->ai);
                if (ai->health < 1.0f)
                    ACT_KillCharacter(bod, nullptr, kGasDeathKind, 1);
            }
        }
        // The door's param11 works as a shown-once mark. The message is only checked at a gas
        // tick, even after the gas has stopped.
        if (WorldObjectControl* door = BOD_ObjectOf(g_Hospital.morgueDoor); door && door->param11 == 0) {
            HUD_AddMessage(TXT_Str(TXT_Menu(TXT_mm_p2)));
            g_Hospital.morgueMessageShown = 1;
            door->param11 = 1;
        }
    }
    // The hospital is done only when both the morgue message has been shown and the gas has
    // stopped.
    if (g_Hospital.morgueMessageShown && g_WOGasStopped)
        g_Hospital.allDone = 1;
}

void LabEscape() {
    // The time is cleared after finishing, so the level is finished once.
    if (g_LabEscapeTime != 0.0f && float(g_GameClock.nowMs) >= g_LabEscapeTime && !APP_IsMultiplayerGame()) {
        LVL_FinishLevel(1, 0);
        g_LabEscapeTime = 0.0f;
    }
}

void SecBiotanks() {
    if (g_Sec.won)
        return;
    // A map without the tanks never wins this way.
    for (int i = 1; i <= 8; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "biotank%02d", i);
        // A missing tank (index 0 or below) or any tank still active stops the check for this
        // frame.
        const int32_t o = LND_FindObject(name);
        if (o <= 0 || g_Landscape->objects[o].active != 0)
            return;
    }
    if (!APP_IsMultiplayerGame()) {
        LVL_FinishLevel(1, 0);
        g_Sec.won = 1;
    }
}

// --- Frames ---

void AmbFrame(int level) {
    // Every level with this frame updates its list and checks the lab escape. The level routines
    // and timed events run in single player only.
    UpdateList();
    if (level == LVL_LAB)
        LabEscape();
    if (!APP_IsMultiplayerGame()) {
        if (level == LVL_HYDRO)
            HydroGates();
        else if (level == LVL_HOSPITAL)
            HospitalGas();
        else if (level == LVL_SEC)
            SecBiotanks();
        LVL_RunTimedEvents();
    }
}

using AmbienceFn = void (*)(int level);
// Both tables are indexed by level id. A null slot means no ambience. Slot 0 also arms the
// lightning and slot 13 clears the lab escape time.
constexpr AmbienceFn kAmbienceStarts[LVL_AMBIENCE_SLOTS] = {
    AmbStartGrave, AmbStart, AmbStart, nullptr,  AmbStart, AmbStart, AmbStart,    AmbStart, nullptr,
    AmbStart,      AmbStart, nullptr,  AmbStart, AmbStartLab, AmbStart, AmbStart, AmbStart, nullptr,
};
constexpr AmbienceFn kAmbienceFrames[LVL_AMBIENCE_SLOTS] = {
    AmbFrame, AmbFrame, AmbFrame, nullptr,  AmbFrame, AmbFrame, AmbFrame, AmbFrame, nullptr,
    AmbFrame, AmbFrame, nullptr,  AmbFrame, AmbFrame, AmbFrame, AmbFrame, AmbFrame, nullptr,
};

}  // namespace

void LVL_AmbienceStart(int level) {
    // Disarming before the dispatch keeps the previous level's list from playing when this slot is
    // null or the id is out of range.
    g_LevelAmbienceArmed = false;
    if (level >= 0 && level < LVL_AMBIENCE_SLOTS && kAmbienceStarts[level])
        kAmbienceStarts[level](level);
}

void LVL_AmbienceFrame(int level) {
    if (level >= 0 && level < LVL_AMBIENCE_SLOTS && kAmbienceFrames[level])
        kAmbienceFrames[level](level);
}

void LVL_StopAmbience() {
    // Disarms the list, returns the lightning to unarmed and clears the level time limit.
    g_LevelAmbienceArmed = false;
    g_Lightning = {0, LVL_LIGHTNING_UNARMED, 0};
    g_LevelTimeLimit = 0;
}
