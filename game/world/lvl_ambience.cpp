// A level's ambience: the list of random and looping ambient sounds and the sound zones they play
// in, armed when the level has loaded and updated every level frame. The graveyard's list is the
// game's own (its bell, wolves, wind loop, gusts and the sea in its rectangle); a level without a
// list here plays no ambience.
#include <array>

#include "world/lvl.h"
#include "world/snd_pos.h"

namespace {

constexpr AmbientSound Ambient(SoundId id, float x, float y, float z, int volume, float radius, int minDelay,
                               int maxDelay, uint32_t looping, uint32_t unpositioned,
                               const SoundZone* zone = nullptr) {
    return AmbientSound{id, {x, y, z}, volume, radius, minDelay, maxDelay, looping, 0, unpositioned, 0, 0, nullptr, zone};
}
constexpr AmbientSound kAmbientEnd = {SND_NO_SOUND, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr};

// Level 0, the graveyard: the sea laps inside one rectangle.
constexpr SoundZone kGraveSea[] = {{SND_ZONE_ADD_RECT, 7273, 5994, 1547, 1094, 2547, 2094, 0}, {}};
constexpr std::array<AmbientSound, 6> kGraveAmbience = {
    Ambient(0x20002, 10281, 0, 16269, 60, 25000, 20000, 35000, 0, 0),  // the bell
    Ambient(0x20003, 0, 0, 0, 35, 0, 30000, 45000, 0, 1),              // wolves
    Ambient(0x20004, 0, 0, 0, 25, 0, 0, 0, 1, 1),                      // the wind loop
    Ambient(0x20005, 0, 0, 0, 25, 0, 10000, 20000, 0, 1),              // gusts
    Ambient(0x20006, 0, 0, 0, 30, 0, 0, 0, 1, 0, kGraveSea),           // the sea
    kAmbientEnd,
};

// The running level's list: a copy, since playing writes each record's timing and handle.
std::array<AmbientSound, 6> g_LevelAmbience = {};
bool g_LevelAmbienceArmed = false;

}  // namespace

void LVL_StartAmbience(int level) {
    g_LevelAmbienceArmed = false;
    if (level != 0)
        return;
    g_LevelAmbience = kGraveAmbience;
    SND_ArmAmbientSounds(g_LevelAmbience.data());
    g_LevelAmbienceArmed = true;
}

void LVL_AmbienceFrame() {
    if (g_LevelAmbienceArmed)
        SND_UpdateAmbientSounds(g_LevelAmbience.data());
}

void LVL_StopAmbience() {
    g_LevelAmbienceArmed = false;
}
