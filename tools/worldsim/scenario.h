// worldsim's scenarios: the text format (see kScenarioHelp), its reader, and the run that sets the
// world up through the world harness and prints each frame.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "movement.h"

extern const char* const kScenarioHelp;

struct ScenarioBod {
    std::string kind;   // "player", "npc", "object", "door", "conveyor"
    int index;          // player slot, NPC pool index, or the object's number
    float x, y, z;
    int value;          // player id, NPC health, object type
    int action;
    std::vector<float> params = {};  // door and conveyor numbers
    std::string target = {};         // a door's landscape object
};

struct ScenarioEvent {
    int frame;
    std::string what;   // "action", "remote", "halt", "resume", "remove", "blast", "command", "select",
                        // "pickup", "take", "drop",
                        // and the camera and team events: "key", "cam", "orders", "place", "radar";
                        // the level's end and the score: "finish", "frag"
                        // attacks and deaths: "result", "kill", "dropall", "fire", "control"
    std::string who;
    std::vector<float> numbers;
    std::string field;  // command: turn, move, attack, use, push, kick, gait
};

// A character run by the real AI: its record joins the AI list with this kind (1 team member,
// 2 human, 4 zombie), marker flags, and, when given (>= 0), variant and attack style.
struct ScenarioAi {
    std::string who;
    int kind;
    int flags;
    int variant;
    int style;
};

struct Scenario {
    int level = 2;
    std::string game = "single";  // "single", "host", "client"
    std::string handlers = "logging";  // "logging": handlers that report; "game": the real tables
    int localSlot = 0;
    int frames = 3;
    uint32_t extraMs = 0;         // added to the platform's step each frame
    std::vector<ScenarioBod> bods;
    std::vector<float> floors;    // 5 numbers each
    std::vector<float> walls;     // 6 numbers each
    std::vector<ScenarioEvent> events;
    bool printCamera = false;     // print camera: the camera's line after every frame
    // Movement: the floors' and walls' looks (one each), a map file, positions printed.
    std::vector<SurfaceLook> floorLooks;
    std::vector<SurfaceLook> wallLooks;
    std::string map;
    bool printPositions = false;
    uint32_t frameMs = 0;         // 0: the platform's 20 plus extraMs
    // The level's end and the match score: the level frame counter at the start (-1: a settled
    // level), the network match's type and frag limit.
    int levelFrames = -1;
    int matchType = 0;
    int fragLimit = 0;
    // The AI: a waypoint file (relative to the scenario's folder) and the characters it runs.
    std::string waypoints;
    bool respawns = false;  // the file's respawn markers are armed as the level's respawn list
    std::vector<ScenarioAi> ai;
    bool populate = false;
    std::vector<int> humanIds;  // the level's human character ids (the list after the team's four)
    std::vector<std::pair<std::string, std::string>> objectNames;  // landscape objects renamed  // the level's AI set-up builds the population from the waypoint file
    // Positional sounds: a sound device over placeholder files, zone tables (8 numbers a shape:
    // table, shape, centre x z, inner x z, outer x z), the ambient list (11 or 12 numbers each).
    bool sounds = false;
    // The level content (content.h): run it, the landscape objects renamed, those watched.
    bool content = false;
    std::vector<std::pair<int, std::string>> names;
    std::vector<std::string> watched;
    int traps = -1;  // the network game's traps setting before the content starts (-1: as it is)
    // Placed types given a model: a cube (type, half size), or the data kit's machine body for a
    // type with a skinned model (half size 0).
    std::vector<std::pair<int, float>> models;
    std::vector<std::string> textures;  // map textures written as small bitmaps
    std::vector<std::vector<float>> zoneShapes;
    std::vector<std::vector<float>> ambients;
};

// false and a message naming the line when the text is not a scenario.
bool ReadScenario(std::istream& in, Scenario* scenario, std::string* error);
// Runs it and prints every frame to out.
void RunScenario(const Scenario& scenario, std::ostream& out);

// Whether the bod is still one of the world's (a bod destroyed meanwhile is not).
bool SimInWorld(const Bod* bod);
