// Waypoints: the level's waypoint file (placement markers and the two waypoint graphs, one walked
// by humans and one by zombies), the path agent that finds a way over a graph a little per frame,
// the random wander among waypoints, and the line-of-sight test over the landscape's surfaces.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/mth.h"

struct AICharacter;
struct MufStream;

constexpr int WP_MARKERS_MAX = 328;
constexpr int WP_LINKS_MAX = 16;
constexpr int WP_PATH_MAX = 128;
constexpr int WP_CANDIDATES = 8;
constexpr uint32_t WP_VERSION = 256;
// Links are 16-bit indices, so a set holds at most this many waypoints that links can reach.
constexpr uint32_t WP_SET_MAX = 32768;
constexpr size_t WP_HEADER_SIZE = 16;
constexpr size_t WP_MARKER_SIZE = 32;
constexpr size_t WP_WAYPOINT_SIZE = 48;

// The file name of each level id, single player and multiplayer.
constexpr int WP_LEVELS = 17;
extern const char* const kWpFileNames[WP_LEVELS];
extern const char* const kWpMpFileNames[WP_LEVELS];
// The entry of the level for the current game (multiplayer or not); null outside 0..16.
const char* WP_FileNameForLevel(int level);

// A placement marker: type 1 team member start, 2 human, 3 zombie, 4 world object, 5 zombie
// respawn point (anything else is ignored).
struct Wp2Marker {
    uint32_t type;
    uint32_t flags;  // bit 0: character variant; bit 1: an unconditional respawn point
    float x, y, z;
    uint32_t woType;
    float radius;
    uint32_t reserved;
};

// A waypoint as decoded: the surface is held wider than the file's 16 bits.
struct Waypoint {
    float x, y, z;    // y is the ground height under the waypoint once loaded
    int32_t surface;  // 1-based landscape surface under the waypoint (the file's hint until loaded)
    int16_t linkCount;
    int16_t links[WP_LINKS_MAX];
};

// One step of a running search; the nodes of one agent form a list in ascending cost order.
struct PathNode {
    PathNode* prev;
    PathNode* next;
    Waypoint* from;
    Waypoint* to;
    float cost;       // plan distance from `to` to the end waypoint
    uint32_t status;  // 0 open, 1 expanded, 2 used up
};

// The path state of one walker.
struct PathAgent {
    uint32_t mode;  // 0 wander, 1 find a path to the destination
    int32_t walkerSurface;
    int32_t destSurface;
    float walkerX, walkerY, walkerZ;
    float destX, destY, destZ;
    float steerX, steerZ;  // the point to head for now
    uint32_t state;        // 0 idle, 1..4 scans and candidate tests, 5 searching, 6 following/wandering
    Waypoint* start;       // in wander mode: the waypoint being walked to
    Waypoint* end;
    Waypoint* nearWalker[WP_CANDIDATES];
    Waypoint* nearDest[WP_CANDIDATES];
    float nearWalkerSq[WP_CANDIDATES];
    float nearDestSq[WP_CANDIDATES];
    Waypoint* waypoints;  // the chosen set
    uint32_t scanIndex;
    uint32_t waypointCount;
    Waypoint* path[WP_PATH_MAX];  // entry 0 the end waypoint
    int32_t pathIndex;            // the entry handed out next, -1 none
    int32_t prevPathIndex;        // the entry handed out last, -1 none
    PathNode* open;
    Waypoint* wanderCurrent;
    Waypoint* wanderPrevious;
    uint32_t found;
};

// The loaded file.
extern Waypoint* g_WpSets[2];
extern uint32_t g_WpCounts[2];
extern Wp2Marker g_WpMarkers[WP_MARKERS_MAX];
extern uint32_t g_WpMarkerCount;
extern int32_t g_WpLoaded;

// Decodes a whole file image into the loaded state (the previous file freed first): 1 taken, 0
// refused (wrong version, more than 328 markers, a set too large, a link count outside 0..16, a
// link index outside its set, fewer bytes than the counts declare), leaving nothing loaded. With
// locate, each waypoint gets its surface and ground height from the loaded landscape.
int WP_LoadImage(const uint8_t* data, size_t size, int locate);
// Reads the named file (the name cut after its first "." and "wp2" appended) through the archive
// layer and decodes it: 1 taken, 0 refused or not found.
int WP_ReadFile(const char* name, int locate);
// The same from an open stream (left open).
int WP_ReadStream(MufStream* stream, int locate);
// WP_ReadFile with the level's landscape; a failure ends on the fatal-error screen with
// "WP2 File Not found: NAME". Returns 0.
int WP_LoadFile(const char* name);
// Frees both sets: 2 when nothing was loaded, else 0.
int WP_FreeFile();

void WP_ResetAgent(PathAgent* agent);
// Prepares a search over set 0 (humans) or 1 (zombies): 4 for another set, 2 for a direct walk
// (the destination becomes the steer point), else 0.
int WP_StartAgent(PathAgent* agent, int set, int direct);
// One step: 0 working, 1 no path, 2 a new steer point, 3 nothing to do, 5 state out of range.
int WP_StepAgent(AICharacter* walker, PathAgent* agent);
// Frees the nodes of a running search.
void WP_FreeNodes(PathAgent* agent);
// The waypoint of the set nearest to the point in plan view: its position in out and 1, 0 when
// the set is empty.
int WP_NearestWaypoint(const Vec3* point, Vec3* out, int set);
// 1 when a walker standing on `surface` at from can go straight to to.
int WP_LineOfSight(const Vec3* from, const Vec3* to, int32_t surface, int ignoreSurfaces);

