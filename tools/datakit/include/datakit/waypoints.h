// The waypoint file (.wp2): a header (version, marker count, the two set counts), 32-byte
// placement markers and two sets of 48-byte waypoints, little-endian. The writer takes every
// field as given, so that tests can also write files the game must refuse.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dk {

struct WpMarker {
    uint32_t type = 0;   // 1 team start, 2 human, 3 zombie, 4 world object, 5 respawn point
    uint32_t flags = 0;  // bit 0 variant, bit 1 unconditional respawn point
    float x = 0, y = 0, z = 0;
    uint32_t woType = 0;
    float radius = 0;
    uint32_t reserved = 0;
};

struct WpPoint {
    float x = 0, y = 0, z = 0;
    int16_t surface = 0;                 // the surface hint (1-based, 0 none)
    std::vector<int16_t> links;          // at most 16 are written
    std::optional<int16_t> linkCount;    // written in place of links.size() when set
};

struct WpFile {
    uint32_t version = 256;
    std::vector<WpMarker> markers;
    std::vector<WpPoint> sets[2];  // 0 humans, 1 zombies
    // Written in place of the true counts when set (a header that lies).
    std::optional<uint32_t> markerCount, setCount[2];
};

std::vector<uint8_t> WaypointBytes(const WpFile& file);
bool WriteWaypoints(const std::string& path, const WpFile& file);

// The demo install's waypoints, laid on the demo landscape: a grid of waypoints linked to their
// four neighbours in both sets, the team's start near one corner with zombies close by, a human,
// a respawn point and a world object (pistol ammunition).
WpFile DemoWaypointFile();
// The network levels' (the files in data/mpwp2): the same landscape, zombies and human, with seven
// team starts spread over it (the human and they start eight players well apart).
WpFile DemoNetWaypointFile();
// The graveyard's (single-player level 0), laid on the graveyard's own field of its map (see
// map_demo.h): the team at the near end beside its weapons, zombies ahead, four humans, a respawn
// point and the level's goal at the far end.
WpFile DemoGraveWaypointFile();

}  // namespace dk
