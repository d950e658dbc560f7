// The per-level map parameter records that GAME_PlacePlayers copies into g_LevelMapParams. They
// fit the project's demo maps: the graveyard's holds two fields, the demo landscape at the origin
// and its own near (11000, 20000), and its location map covers both at 84 world units a pixel;
// the other levels share one record. Words: 0, 1 unused by
// the game; 2, 3 radar divisors in x and z; 4, 5 world units per overview-map unit in x and z;
// 6, 7 radar multipliers in x and z.
#include "world/game_frame.h"

const float kGameLevelMapParams[GAME_LEVEL_COUNT][GAME_MAP_PARAMS] = {
    {0.0f, 0.0f, 1.0f, 1.0f, 84.0f, 84.0f, 1.0f, 1.0f},  // 0 grave
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 1 town
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 2 farm
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 3 multi
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 4 mall
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 5 air
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 6 sports
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 7 hotel
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 8 camp
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 9 hydro
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 10 docks
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 11 army
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 12 hospital
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 13 lab
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 14 sec
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 15 final1
    {0.0f, 0.0f, 1.0f, 1.0f, 64.0f, 64.0f, 1.0f, 1.0f},  // 16 final2
};
