// The waypoint file writer and the demo install's waypoint files (one per level of the level
// table, single player and multiplayer).
#include "datakit/waypoints.h"

#include <filesystem>

#include "datakit/bytes.h"
#include "datakit/demo_steps.h"
#include "datakit/map_demo.h"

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
// A marker on a field whose lower corner lies at (ox, oz) and which rises 1 unit in 16 along x
// from there; x and z are taken from that corner.
WpMarker FieldMarker(float ox, float oz, uint32_t type, uint32_t flags, float x, float z, float radius = 0.0f) {
    WpMarker m;
    m.type = type;
    m.flags = flags;
    m.x = ox + x;
    m.y = x / 16.0f;
    m.z = oz + z;
    m.radius = radius;
    return m;
}

// A marker on the demo landscape (its corner at the origin).
WpMarker DemoMarker(uint32_t type, uint32_t flags, float x, float z, float radius = 0.0f) {
    return FieldMarker(0.0f, 0.0f, type, flags, x, z, radius);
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

// Both sets of a field's waypoints: one per cell of the demo landscape's size from the corner (ox, oz), a quarter
// cell in from the cell's lower corner (inside its first triangle, whose surface number, from
// firstSurface on, is its hint), linked to its four neighbours.
void AddFieldWaypoints(WpFile* f, float ox, float oz, int cellsX, int cellsZ, int firstSurface) {
    constexpr float kCell = kDemoCell;
    for (int s = 0; s < 2; ++s) {
        for (int z = 0; z < cellsZ; ++z) {
            for (int x = 0; x < cellsX; ++x) {
                WpPoint p;
                p.x = ox + x * kCell + 96.0f;
                p.z = oz + z * kCell + 96.0f;
                p.y = (x * kCell + 96.0f) / 16.0f;
                p.surface = int16_t(firstSurface + 2 * (z * cellsX + x));
                auto at = [cellsX](int cx, int cz) { return int16_t(cz * cellsX + cx); };
                if (x > 0) p.links.push_back(at(x - 1, z));
                if (x + 1 < cellsX) p.links.push_back(at(x + 1, z));
                if (z > 0) p.links.push_back(at(x, z - 1));
                if (z + 1 < cellsZ) p.links.push_back(at(x, z + 1));
                f->sets[s].push_back(p);
            }
        }
    }
}
}  // namespace

WpFile DemoWaypointFile() {
    // The demo landscape: 6 x 6 cells of 256 units rising 1 unit in 16 along x, a pillar in the
    // middle.
    WpFile f;
    AddFieldWaypoints(&f, 0.0f, 0.0f, 6, 6, 1);
    // The team near the first corner, zombies a few seconds' walk ahead of it.
    f.markers = {DemoMarker(1, 0, 200, 200),   DemoMarker(1, 0, 300, 200),   DemoMarker(1, 0, 200, 300),
                 DemoMarker(1, 0, 300, 300),   DemoMarker(3, 0, 650, 350),   DemoMarker(3, 1, 350, 650),
                 DemoMarker(3, 0, 700, 600),   DemoMarker(2, 1, 1150, 1150), DemoMarker(5, 0, 1300, 1300, 120.0f)};
    f.markers.push_back(DemoObjectMarker());
    AddDemoPickups(&f);
    return f;
}

WpFile DemoGraveWaypointFile() {
    // The graveyard's own field (see map_demo.h): its surfaces follow the demo landscape's 72 in
    // the level's map. Member 1 starts at the near end with the pistol, the shotgun and their
    // ammunition in a row on its left; the two other members stand about 150 units from it, on its
    // right and a little up the field, so that the team is in view whichever way member 1 faces
    // (each member starts facing a random way). The zombies come down the field at them from
    // past half way up it, so that a player who has taken the guns and turned back up the field
    // has the zombies in front of member 1's gun, while a slow player still has a few seconds
    // before they arrive. The humans, the respawn point and the goal are at the far end. A team
    // left alone fights the zombies bare-handed and loses; a player who arms member 1 wins the
    // fight and walks on to the goal. A second pistol with its ammunition lies just behind member
    // 1, towards the near wall, where none of the others goes: the README's walk-through takes it
    // on its way back from the other members, then along the near wall and up the field's right
    // half to the goal.
    const float ox = kDemoGraveOrigin[0], oz = kDemoGraveOrigin[1];
    WpFile f;
    AddFieldWaypoints(&f, ox, oz, kDemoGraveCellsX, kDemoGraveCellsZ, 2 * 6 * 6 + 1);
    auto at = [ox, oz](uint32_t type, uint32_t flags, float x, float z, float radius = 0.0f) {
        return FieldMarker(ox, oz, type, flags, x, z, radius);
    };
    f.markers = {at(1, 0, 700, 300), at(1, 0, 850, 300), at(1, 0, 760, 450),  at(1, 0, 850, 450),
                 at(3, 0, 300, 950), at(3, 1, 450, 1000), at(3, 0, 600, 950), at(3, 1, 350, 1100), at(3, 0, 550, 1100),
                 // Four humans near the goal, apart and out of the respawn point's radius.
                 at(2, 1, 300, 2300), at(2, 1, 500, 2400), at(2, 1, 1000, 2400), at(2, 1, 1200, 2300),
                 at(5, 0, 750, 2200, 120.0f)};
    struct Pickup {
        uint32_t woType;
        float x, z;
    };
    constexpr Pickup kPickups[] = {{47, 580, 300},   // pistol
                                   {48, 520, 300},   // pistol ammunition
                                   {52, 460, 300},   // pump-action shotgun
                                   {53, 400, 300},   // shotgun ammunition
                                   {4, 1000, 300},   // baseball bat
                                   {2, 1080, 300},   // axe
                                   {149, 1160, 300},  // health
                                   {47, 700, 180},    // the second pistol
                                   {48, 700, 140}};   // and its ammunition
    for (const Pickup& p : kPickups) {
        WpMarker m = at(4, 0, p.x, p.z);
        m.woType = p.woType;
        f.markers.push_back(m);
    }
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
