// The waypoint file writer and the demo install's waypoint files (one per level of the level
// table, single player and multiplayer).
#include "datakit/waypoints.h"

#include <filesystem>

#include "datakit/bytes.h"
#include "datakit/demo_steps.h"

namespace dk {

std::vector<uint8_t> WaypointBytes(const WpFile& file) {
    Bytes b;
    b.u32(file.version);
    b.u32(file.markerCount.value_or(uint32_t(file.markers.size())));
    for (int s = 0; s < 2; ++s) b.u32(file.setCount[s].value_or(uint32_t(file.sets[s].size())));
    for (const WpMarker& m : file.markers)
        b.u32(m.type).u32(m.flags).f32(m.x).f32(m.y).f32(m.z).u32(m.woType).f32(m.radius).u32(m.reserved);
    for (const auto& set : file.sets) {
        for (const WpPoint& p : set) {
            b.f32(p.x).f32(p.y).f32(p.z).i16(p.surface);
            b.i16(p.linkCount.value_or(int16_t(p.links.size() < 16 ? p.links.size() : 16)));
            for (size_t k = 0; k < 16; ++k) b.i16(k < p.links.size() ? p.links[k] : 0);
        }
    }
    return b.data;
}

bool WriteWaypoints(const std::string& path, const WpFile& file) {
    return WriteFile(path, WaypointBytes(file));
}

namespace {
// A marker on the demo landscape (it rises 1 unit in 16 along x).
WpMarker DemoMarker(uint32_t type, uint32_t flags, float x, float z, float radius = 0.0f) {
    WpMarker m;
    m.type = type;
    m.flags = flags;
    m.x = x;
    m.y = x / 16.0f;
    m.z = z;
    m.radius = radius;
    return m;
}

// A world-object marker: a box of pistol ammunition (type 48, which a network game also spawns)
// lying a little ahead of the team.
WpMarker DemoObjectMarker() {
    WpMarker m = DemoMarker(4, 0, 500, 200);
    m.woType = 48;
    return m;
}

// Things to pick up across the field from the team's start, past the zombies (markers of type 4,
// each an object of its world-object type): two blows, a pistol and a shotgun with their
// ammunition, and a health item. A team left alone stays unarmed; a player leads it there.
void AddDemoPickups(WpFile* f) {
    struct Pickup {
        uint32_t woType;
        float x, z;
    };
    constexpr Pickup kPickups[] = {{4, 1000, 300},    // baseball bat
                                   {2, 1060, 360},    // axe
                                   {47, 1120, 300},   // pistol
                                   {48, 1160, 340},   // pistol ammunition
                                   {52, 1220, 300},   // pump-action shotgun
                                   {53, 1260, 340},   // shotgun ammunition
                                   {149, 1000, 420}};  // health
    for (const Pickup& p : kPickups) {
        WpMarker m = DemoMarker(4, 0, p.x, p.z);
        m.woType = p.woType;
        f->markers.push_back(m);
    }
}
}  // namespace

WpFile DemoWaypointFile() {
    // The demo landscape: 6 x 6 cells of 256 units rising 1 unit in 16 along x, a pillar in the
    // middle. One waypoint per cell, a quarter cell in from its lower corner (inside the cell's
    // first triangle, which is its hint), linked to its four neighbours.
    constexpr int kCells = 6;
    constexpr float kCell = 256.0f;
    WpFile f;
    for (int s = 0; s < 2; ++s) {
        for (int z = 0; z < kCells; ++z) {
            for (int x = 0; x < kCells; ++x) {
                WpPoint p;
                p.x = x * kCell + 96.0f;
                p.z = z * kCell + 96.0f;
                p.y = p.x / 16.0f;
                p.surface = int16_t(2 * (z * kCells + x) + 1);
                auto at = [](int cx, int cz) { return int16_t(cz * kCells + cx); };
                if (x > 0) p.links.push_back(at(x - 1, z));
                if (x + 1 < kCells) p.links.push_back(at(x + 1, z));
                if (z > 0) p.links.push_back(at(x, z - 1));
                if (z + 1 < kCells) p.links.push_back(at(x, z + 1));
                f.sets[s].push_back(p);
            }
        }
    }
    // The team near the first corner, zombies a few seconds' walk ahead of it.
    f.markers = {DemoMarker(1, 0, 200, 200),   DemoMarker(1, 0, 300, 200),   DemoMarker(1, 0, 200, 300),
                 DemoMarker(1, 0, 300, 300),   DemoMarker(3, 0, 650, 350),   DemoMarker(3, 1, 350, 650),
                 DemoMarker(3, 0, 700, 600),   DemoMarker(2, 1, 1150, 1150), DemoMarker(5, 0, 1300, 1300, 120.0f)};
    f.markers.push_back(DemoObjectMarker());
    AddDemoPickups(&f);
    return f;
}

WpFile DemoGraveWaypointFile() {
    // Three more humans standing near the first, out of the respawn point's radius, so that the
    // graveyard's four humans (its level record) all have a marker.
    WpFile f = DemoWaypointFile();
    f.markers.push_back(DemoMarker(2, 1, 1050, 1150));
    f.markers.push_back(DemoMarker(2, 1, 1150, 1050));
    f.markers.push_back(DemoMarker(2, 1, 1250, 1050));
    return f;
}

WpFile DemoNetWaypointFile() {
    // A network game starts its players at the human markers, then at the team starts: the human
    // and seven team starts make a start for each of the eight players. The starts stand at least
    // 250 units apart and as far from the zombies, so that players who walk a little from their
    // starts do not run into one another (a character blocks another within 90 units).
    WpFile f = DemoWaypointFile();
    std::vector<WpMarker> markers = {DemoMarker(1, 0, 200, 200),   DemoMarker(1, 0, 450, 200),
                                     DemoMarker(1, 0, 200, 450),   DemoMarker(1, 0, 1150, 900),
                                     DemoMarker(1, 0, 900, 1150),  DemoMarker(1, 0, 1150, 650),
                                     DemoMarker(1, 0, 650, 1150)};
    for (const WpMarker& m : f.markers)
        if (m.type != 1)
            markers.push_back(m);
    f.markers = markers;
    return f;
}

namespace {
constexpr const char* kDemoWpNames[] = {"grave", "town", "farm", "multi", "mall", "air", "sports", "hotel", "camp",
                                        "hydro", "docks", "army", "hospital", "lab", "sec", "final1", "final2"};
constexpr const char* kDemoMpWpNames[] = {"mpgrave", "mptown", "mpfarm", "mpmulti", "mpmall", "mpair",
                                          "mpsport", "mphotel", "mpcamp", "mphyd", "mpdock", "mparmy",
                                          "mphosp", "mplab", "mpsec", "mpcon", "mpesc"};
}  // namespace

bool DemoWaypoints(const std::string& dir) {
    namespace fs = std::filesystem;
    const std::vector<uint8_t> bytes = WaypointBytes(DemoWaypointFile());
    const std::vector<uint8_t> grave = WaypointBytes(DemoGraveWaypointFile());
    const std::vector<uint8_t> network = WaypointBytes(DemoNetWaypointFile());
    for (const char* name : kDemoWpNames)
        if (!WriteFile((fs::path(dir) / "data" / "wp2" / (std::string(name) + ".wp2")).string(),
                       name == std::string("grave") ? grave : bytes))
            return false;
    for (const char* name : kDemoMpWpNames)
        if (!WriteFile((fs::path(dir) / "data" / "mpwp2" / (std::string(name) + ".wp2")).string(), network))
            return false;
    return true;
}

}  // namespace dk
