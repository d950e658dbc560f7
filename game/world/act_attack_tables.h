// The attack tables: which action the attack chooser (action 19) starts for each weapon kind,
// and the firearm sequences (start, steer and repeat actions, animations, frame times and the
// frame of the repeat step) by object type.
#pragma once
#include <cstdint>

#include "world/act_table.h"

// Weapon kinds of the selected object (the master table's weaponKind).
constexpr int32_t ACT_KIND_FIREARM = 2;
constexpr int32_t ACT_KIND_STAB = 4;
constexpr int32_t ACT_KIND_SWING = 5;
constexpr int32_t ACT_KIND_TWO_HAND = 6;
constexpr int32_t ACT_KIND_THROWN = 7;
constexpr int32_t ACT_KIND_THROWN_TOO = 9;
constexpr int32_t ACT_KIND_THRUST = 10;

// Object types the attacks name.
constexpr uint32_t ACT_TYPE_CATTLE_PROD = 11;
constexpr uint32_t ACT_TYPE_CHAINSAW = 13;
constexpr uint32_t ACT_TYPE_HUNTING_RIFLE = 29;
constexpr uint32_t ACT_TYPE_ROCKET_LAUNCHER = 34;
constexpr uint32_t ACT_TYPE_PUMP_SHOTGUN = 52;
constexpr uint32_t ACT_TYPE_TENNIS_BALL = 66;
constexpr uint32_t ACT_TYPE_FOOTBALL = 70;
constexpr uint32_t ACT_TYPE_FORCE_GUN = 135;
constexpr uint32_t ACT_TYPE_FORCE_BOLT = 136;
constexpr uint32_t ACT_TYPE_LASER_GUN = 138;
constexpr uint32_t ACT_TYPE_LASER_BOLT = 139;

// The chooser by weapon kind; a kind the table does not hold gives ACT_ATTACK_OTHER.
struct ActAttackChoice {
    int32_t weaponKind;
    int32_t action;
};
constexpr ActAttackChoice kActAttackChoices[] = {
    {ACT_KIND_FIREARM, ACTION_START_FIRE}, {ACT_KIND_STAB, ACTION_STAB},       {ACT_KIND_SWING, ACTION_SWING},
    {ACT_KIND_TWO_HAND, ACTION_SWING},     {ACT_KIND_THROWN, ACTION_THROW},    {ACT_KIND_THROWN_TOO, ACTION_THROW},
    {ACT_KIND_THRUST, ACTION_THRUST},
};
constexpr int32_t ACT_ATTACK_OTHER = ACTION_STAND;
// Firearms that launch projectiles (action 7) instead of firing.
constexpr uint32_t kActProjectileWeapons[] = {ACT_TYPE_LASER_GUN, ACT_TYPE_FORCE_GUN, ACT_TYPE_ROCKET_LAUNCHER};

constexpr int32_t ActChooseByKind(int32_t weaponKind) {
    for (const ActAttackChoice& choice : kActAttackChoices)
        if (choice.weaponKind == weaponKind)
            return choice.action;
    return ACT_ATTACK_OTHER;
}

// The firearm sequences. The repeat step runs from a frame callback `stepOffset` frames into the
// looping repeat animation, or (the submachine gun) every frame, with one extra step at the
// loop's end.
enum ActFireSequenceId : int32_t { ACT_FIRE_UZI, ACT_FIRE_ONE_HAND, ACT_FIRE_RIFLE, ACT_FIRE_AUTO, ACT_FIRE_SEQUENCES };
struct ActFireSequence {
    int32_t startAction;
    int32_t steerAction;
    int32_t repeatAction;
    const char* startAnimation;
    const char* repeatAnimation;
    const char* endAnimation;
    int32_t repeatFrameMs;
    int32_t stepOffset;  // -1: the repeat action runs every frame
};
constexpr ActFireSequence kActFireSequences[ACT_FIRE_SEQUENCES] = {
    {ACTION_UZI_START, ACTION_UZI_STEER, ACTION_UZI_REPEAT, "start uzi shoot", "repeat uzi shoot", "end uzi shoot", 50,
     -1},
    {ACTION_ONE_HAND_START, ACTION_ONE_HAND_STEER, ACTION_ONE_HAND_REPEAT, "start one hand shoot",
     "repeat one hand shoot", "end one hand shoot", 30, 6},
    {ACTION_RIFLE_START, ACTION_RIFLE_STEER, ACTION_RIFLE_REPEAT, "start default shoot", "repeat default shoot",
     "end default shoot", 25, 1},
    {ACTION_AUTO_START, ACTION_AUTO_STEER, ACTION_AUTO_REPEAT, "start default shoot", "repeat default shoot",
     "end default shoot", 25, 1},
};
// The hunting rifle repeats at 50 ms frames.
constexpr int32_t ACT_RIFLE_FRAME_MS = 50;

// The sequence of a firearm type (the pump shotgun has its own cycle: -1).
struct ActFireType {
    uint32_t type;
    int32_t sequence;
};
constexpr ActFireType kActFireTypes[] = {
    {71, ACT_FIRE_UZI},  {ACT_TYPE_HUNTING_RIFLE, ACT_FIRE_RIFLE}, {33, ACT_FIRE_AUTO},
    {37, ACT_FIRE_AUTO}, {ACT_TYPE_PUMP_SHOTGUN, -1},
};
constexpr int32_t ActFireSequenceOf(uint32_t type) {
    for (const ActFireType& entry : kActFireTypes)
        if (entry.type == type)
            return entry.sequence;
    return ACT_FIRE_ONE_HAND;  // 14, 41, 47, 138 and every other firearm
}

static_assert(ActChooseByKind(ACT_KIND_THRUST) == ACTION_THRUST && ActChooseByKind(3) == ACTION_STAND);
static_assert(ActFireSequenceOf(47) == ACT_FIRE_ONE_HAND && ActFireSequenceOf(37) == ACT_FIRE_AUTO);
