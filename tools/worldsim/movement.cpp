// worldsim's movement commands (see movement.h).
#include "movement.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "common/game_clock.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "engine/map_load.h"
#include "scenario.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/clk.h"
#include "world/phy.h"
#include "world_harness.h"

namespace {
// Appends exactly count floats, or returns false at the first missing or non-numeric word; values
// read before the failure stay in out, and every caller then discards it.
bool ReadFloats(std::istringstream& words, size_t count, std::vector<float>* out) {
    float value;
    for (size_t i = 0; i < count; ++i) {
        if (!(words >> value))
            return false;
        out->push_back(value);
    }
    return true;
}

// Reads one more word to test for it, so true means only whitespace remains.
bool AtEnd(std::istringstream& words) {
    std::string rest;
    return !(words >> rest);
}
}  // namespace

// Five numbers, then an optional TEXTURE and MODE; a given MODE must be belt or flow and must be
// followed by SPEED. The numbers are appended five per floor with one look per floor, so floors
// and floorLooks stay index-matched.
bool SimReadFloor(std::istringstream& words, Scenario* s) {
    std::vector<float> n;
    SurfaceLook look;
    if (!ReadFloats(words, 5, &n))
        return false;
    if (words >> look.texture && words >> look.mode) {
        if ((look.mode != "belt" && look.mode != "flow") || !(words >> look.speed))
            return false;
    }
    if (!AtEnd(words))
        return false;
    s->floors.insert(s->floors.end(), n.begin(), n.end());
    s->floorLooks.push_back(look);
    return true;
}

// Six numbers and an optional TEXTURE, which stays empty when absent; stored six per wall
// alongside one look.
bool SimReadWall(std::istringstream& words, Scenario* s) {
    std::vector<float> n;
    SurfaceLook look;
    if (!ReadFloats(words, 6, &n))
        return false;
    words >> look.texture;
    if (!AtEnd(words))
        return false;
    s->walls.insert(s->walls.end(), n.begin(), n.end());
    s->wallLooks.push_back(look);
    return true;
}

// Rejects a pool unless X1 > X0 and Z1 > Z0. Y is repeated so the pool is stored as a wall with
// bottom equal to top: "pool 0 0 4 4 2" becomes wall numbers 0 0 4 4 2 2 with the pool look.
bool SimReadPool(std::istringstream& words, Scenario* s) {
    std::vector<float> n;
    SurfaceLook look;
    look.pool = true;
    if (!ReadFloats(words, 5, &n))
        return false;
    words >> look.texture;
    if (!AtEnd(words) || n[2] <= n[0] || n[3] <= n[1])
        return false;
    n.push_back(n[4]);
    s->walls.insert(s->walls.end(), n.begin(), n.end());
    s->wallLooks.push_back(look);
    return true;
}

// The frame length must be at least 1 ms.
bool SimReadFrameLength(std::istringstream& words, Scenario* s) {
    int ms = 0;
    if (!(words >> ms) || ms < 1 || !AtEnd(words))
        return false;
    s->frameMs = uint32_t(ms);
    return true;
}

// A frameMs of 0 means no "frame" line. With frameMs 10, frame 3 sets the clock to startTicks +
// 30.
void SimKeepFrameLength(const Scenario& s, uint32_t startTicks, int frame) {
    if (s.frameMs)
        WH_SetTicks(startTicks + uint32_t(frame) * s.frameMs);
}

// The path is made absolute against the working directory at the time the scenario is read.
bool SimReadMap(std::istringstream& words, Scenario* s) {
    std::string file;
    if (!(words >> file) || !AtEnd(words))
        return false;
    s->map = std::filesystem::absolute(file).string();
    return true;
}

// A map file takes precedence, and the floors and walls are then ignored. Otherwise the flat lists
// are cut into groups of five and six, and an incomplete trailing group is dropped.
void SimBuildLandscape(const Scenario& s) {
    if (!s.map.empty()) {
        MAP_LoadMap(nullptr, s.map.c_str());
        return;
    }
    std::vector<WhFloor> floors;
    for (size_t i = 0, k = 0; i + 4 < s.floors.size(); i += 5, ++k) {
        WhFloor f{s.floors[i], s.floors[i + 1], s.floors[i + 2], s.floors[i + 3], s.floors[i + 4]};
        // Looks are matched by group index k; a floor or wall without a look keeps its defaults.
        if (k < s.floorLooks.size()) {
            f.texture = s.floorLooks[k].texture;
            f.mode = s.floorLooks[k].mode;
            f.speed = s.floorLooks[k].speed;
        }
        floors.push_back(f);
    }
    std::vector<WhWall> walls;
    for (size_t i = 0, k = 0; i + 5 < s.walls.size(); i += 6, ++k) {
        WhWall w{s.walls[i], s.walls[i + 1], s.walls[i + 2], s.walls[i + 3], s.walls[i + 4], s.walls[i + 5]};
        if (k < s.wallLooks.size()) {
            w.texture = s.wallLooks[k].texture;
            w.pool = s.wallLooks[k].pool;
        }
        walls.push_back(w);
    }
    // With no map and no floors or walls nothing is built, and SimStartMovement then returns
    // early.
    if (!floors.empty() || !walls.empty())
        WH_BuildLandscape(floors, walls);
}

// Only bods that have character control are touched. A surface is set only when the character is
// within 0.5 of that surface's ground height: y 10.3 over ground 10 gets it, y 12 does not.
void SimStartMovement(const Scenario& s, const std::map<std::string, Bod*>& bods) {
    if (!g_Landscape)
        return;
    for (const auto& [name, bod] : bods) {
        CharacterControl* control = BOD_CharacterOf(bod);
        if (!control)
            continue;
        // A character placed on the ground stands on its surface; one placed in the air has none
        // until its fall lands it.
        const Vec3 position = BOD_PositionOf(control);
        const int32_t surface = LND_LocateSurface(0, &position);
        if (surface && std::fabs(position.y - float(LND_GetGroundHeight(&position, surface))) < 0.5f)
            control->surface = uint32_t(surface);
        // The AI's last move is stamped with the current clock time and skipped milliseconds.
        if (auto* ai = static_cast<AICharacter*>(control->ai)) {
            ai->lastMoveTime = g_GameClock.nowMs;
            ai->lastMoveSkippedMs = g_ClockSkippedMs;
        }
    }
    // The level's surface triggers are bound after the characters' surfaces are set.
    PHY_BindSurfaceTriggers(s.level);
}

// Bods are visited in the map's name order. A world object in action 17 prints its vertical
// velocity too; other non-character bods print nothing.
void SimPositionLines(const std::map<std::string, Bod*>& bods, std::vector<std::string>* lines) {
    for (const auto& [name, bod] : bods) {
        // Objects while they fly (17).
        if (const WorldObjectControl* o = BOD_ObjectOf(bod); o && o->head.action == 17) {
            const Vec3 p = BOD_PositionOf(o);
            char text[160];
            std::snprintf(text, sizeof(text), "pos %s %.1f %.1f %.1f %u vy %.1f", name.c_str(), p.x, p.y, p.z,
                          o->surface, o->velocity[1]);
            lines->push_back(text);
            continue;
        }
        const CharacterControl* control = BOD_CharacterOf(bod);
        if (!control)
            continue;
        const Vec3 p = BOD_PositionOf(control);
        char text[160];
        std::snprintf(text, sizeof(text), "pos %s %.1f %.1f %.1f %u", name.c_str(), p.x, p.y, p.z, control->surface);
        lines->push_back(text);
    }
}
