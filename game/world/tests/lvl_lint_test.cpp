// The level content checked against itself and the demo maps: every sound a level's ambience or
// machines play is in the common group or the level's own, every landscape object a level or a
// machine looks up is in that level's demo map, and every placed static and machine point lies on
// the map's floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "datakit/map_demo.h"
#include "world/lvl.h"
#include "world/lvl_content.h"
#include "world/lvl_machines.h"
#include "world/wo_master.h"
#include "world/wo_placement.h"

namespace {

constexpr uint32_t kCommonGroup = 1;

bool InLevelGroups(int level, SoundId id) {
    const uint32_t group = id >> 16;
    return group == kCommonGroup || group == uint32_t(level + 2);
}

// The plan point lies inside one of the map's floor triangles.
bool OnFloor(const dk::MapData& m, float x, float z) {
    for (const dk::MapSurface& s : m.surfaces) {
        const dk::MapVec* p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = &m.vertices[m.edges[s.edges[i] - 1].vertex1 - 1];
        float sign = 0.0f;
        bool inside = true;
        for (int i = 0; i < 3 && inside; ++i) {
            const dk::MapVec& a = *p[i];
            const dk::MapVec& b = *p[(i + 1) % 3];
            const float cross = (b[0] - a[0]) * (z - a[2]) - (b[2] - a[2]) * (x - a[0]);
            if (cross != 0.0f) {
                if (sign != 0.0f && (cross > 0.0f) != (sign > 0.0f))
                    inside = false;
                sign = cross;
            }
        }
        if (inside)
            return true;
    }
    return false;
}

// The names a placement record and its machine record look up, and the points it stands on.
void RecordLookups(const WOPlacement& p, std::vector<std::string>* names, std::vector<Vec3>* points,
                   std::vector<SoundId>* sounds) {
    if (p.name && *p.name && p.type >= 151)
        names->push_back(p.name);
    for (const char* link : {p.param3, p.param5, p.param7})
        if (link && *link)
            names->push_back(link);
    if (!p.param10)
        return;
    switch (p.initialState) {
    case 31: {
        const auto* r = static_cast<const LvlSpawnerRecord*>(p.param10);
        sounds->insert(sounds->end(), std::begin(r->sounds), std::end(r->sounds));
        break;
    }
    case 37:
        points->push_back(static_cast<const LvlGrinderRecord*>(p.param10)->home);
        break;
    case 39:
        names->push_back(static_cast<const LvlMixerRecord*>(p.param10)->pourObject);
        break;
    case 47:
        points->push_back(static_cast<const LvlCrusherRecord*>(p.param10)->start);
        break;
    case 50: {
        const auto* r = static_cast<const LvlBoatRecord*>(p.param10);
        points->insert(points->end(), std::begin(r->ends), std::end(r->ends));
        points->insert(points->end(), std::begin(r->landings), std::end(r->landings));
        break;
    }
    case 59: {
        const auto* r = static_cast<const LvlPressRecord*>(p.param10);
        names->push_back(r->upper);
        names->push_back(r->lower);
        break;
    }
    case 61:
        for (const char* tank : static_cast<const LvlEnergyRecord*>(p.param10)->tanks)
            names->push_back(tank);
        break;
    default:
        break;
    }
}

TEST(LevelContentLint, SoundsNamesAndPlacesAgreeWithTheDemoMaps) {
    for (int level = 0; level < LVL_LEVELS; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const dk::MapData map = dk::DemoLevelMapData(level);
        std::set<std::string> mapNames;
        for (const dk::MapObject& o : map.objects)
            mapNames.insert(o.name);

        std::vector<SoundId> sounds;
        size_t count = 0;
        for (const AmbientSound* a = LVL_AuthoredAmbience(level, &count); a && a->sound != SND_NO_SOUND; ++a)
            sounds.push_back(a->sound);
        std::vector<std::string> names;
        for (const char* const* n = LVL_AuthoredObjectNames(level); n && *n; ++n)
            names.push_back(*n);
        std::vector<Vec3> points;
        size_t capacity = 0;
        const WOPlacement* list = LVL_PlacementList(level, &capacity);
        for (size_t i = 0; list && i < capacity && list[i].type != WO_END_TYPE; ++i)
            RecordLookups(list[i], &names, &points, &sounds);

        for (SoundId id : sounds)
            EXPECT_TRUE(InLevelGroups(level, id)) << std::hex << id;
        for (const std::string& name : names)
            EXPECT_EQ(mapNames.count(name), 1u) << name;
        for (const dk::MapObject& o : map.objects) {
            const dk::MapVec& at = map.vertices[size_t(o.positionRef) - 1];
            EXPECT_TRUE(OnFloor(map, at[0], at[2])) << o.name;
        }
        for (const Vec3& p : points)
            EXPECT_TRUE(OnFloor(map, p.x, p.z)) << p.x << "," << p.z;
        // The content's own lists of names and the kit's are the same.
        const std::vector<std::string>& kit = dk::DemoLevelObjectNames(level);
        std::vector<std::string> own;
        for (const char* const* n = LVL_AuthoredObjectNames(level); n && *n; ++n)
            own.push_back(*n);
        EXPECT_EQ(own, kit);
    }
}

// Each door a level keeps in a network game is a door that level places (a static that starts
// with the door set-up); every level, also outside the levels, has a list, empty or not.
TEST(LevelContentLint, KeptDoorsAreDoorsOfTheirLevel) {
    constexpr uint32_t kDoorInit = 10;
    for (int level = -1; level <= LVL_LEVELS; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const char* const* kept = LVL_AuthoredKeptDoors(level);
        ASSERT_NE(kept, nullptr);
        size_t capacity = 0;
        const WOPlacement* list = LVL_PlacementList(level, &capacity);
        for (const char* const* n = kept; *n; ++n) {
            bool placed = false;
            for (size_t i = 0; list && i < capacity && list[i].type != WO_END_TYPE; ++i)
                placed = placed || (list[i].initialState == kDoorInit && list[i].name && std::string(list[i].name) == *n);
            EXPECT_TRUE(placed) << *n;
            EXPECT_EQ(LVL_KeepsDoor(level, *n), 1);
        }
        EXPECT_EQ(LVL_KeepsDoor(level, nullptr), 0);
    }
}

TEST(LevelContentLint, AmbienceListsFitAndEnd) {
    for (int level = -1; level <= LVL_LEVELS; ++level) {
        size_t count = 0;
        const AmbientSound* list = LVL_AuthoredAmbience(level, &count);
        const bool none = level < 0 || level >= LVL_LEVELS || level == 3 || level == 8 || level == 11;
        EXPECT_EQ(list == nullptr, none) << level;
        if (!list)
            continue;
        ASSERT_GE(count, 1u);
        EXPECT_LE(count, LVL_AMBIENCE_MAX);
        EXPECT_EQ(list[count - 1].sound, SND_NO_SOUND) << level;
    }
}

}  // namespace

namespace {

bool SameZone(const SoundZone& a, const SoundZone& b) {
    return a.shape == b.shape && a.centreX == b.centreX && a.centreZ == b.centreZ && a.innerX == b.innerX &&
           a.innerZ == b.innerZ && a.outerX == b.outerX && a.outerZ == b.outerZ && a.unused == b.unused;
}

// The records of a level's list, end record left out.
std::vector<const AmbientSound*> Records(int level) {
    std::vector<const AmbientSound*> out;
    size_t count = 0;
    for (const AmbientSound* a = LVL_AuthoredAmbience(level, &count); a && a->sound != SND_NO_SOUND; ++a)
        out.push_back(a);
    return out;
}

// The ambience the levels are given: fourteen lists of 63 records naming 21 zone tables that use
// every shape, rectangles fading over 100 to 3000 units and circles over 300 to 1000; level 0's
// five records; level 1's nine lapping loops; level 4's crickets outside the mall; level 12's list
// empty.
TEST(LevelAmbience, TheGivenRecordsAndTheCounts) {
    int lists = 0;
    size_t records = 0;
    std::set<const SoundZone*> zones;
    std::set<uint32_t> shapes;
    for (int level = 0; level < LVL_LEVELS; ++level) {
        size_t count = 0;
        if (!LVL_AuthoredAmbience(level, &count))
            continue;
        ++lists;
        for (const AmbientSound* a : Records(level)) {
            ++records;
            if (a->zone)
                zones.insert(a->zone);
        }
    }
    EXPECT_EQ(lists, 14);
    EXPECT_EQ(records, 63u);
    EXPECT_EQ(zones.size(), 21u);
    for (const SoundZone* zone : zones) {
        for (const SoundZone* z = zone; z->shape != SND_ZONE_END; ++z) {
            shapes.insert(z->shape);
            EXPECT_EQ(z->unused, 0u);
            if (z->shape == SND_ZONE_ADD_RECT || z->shape == SND_ZONE_SUB_RECT) {
                for (float fade : {z->outerX - z->innerX, z->outerZ - z->innerZ}) {
                    EXPECT_GE(fade, 100.0f);
                    EXPECT_LE(fade, 3000.0f);
                }
            } else if (z->shape == SND_ZONE_ADD_CIRCLE || z->shape == SND_ZONE_SUB_CIRCLE) {
                EXPECT_GE(z->outerX - z->innerX, 300.0f);
                EXPECT_LE(z->outerX - z->innerX, 1000.0f);
            }
        }
    }
    EXPECT_EQ(shapes, (std::set<uint32_t>{1, 2, 3, 4, 5}));

    // Level 0.
    struct Given {
        SoundId sound;
        float x, y, z;
        int volume;
        float radius;
        int minDelay, maxDelay;
        uint32_t looping, unpositioned;
        bool zone;
    };
    const Given grave[] = {
        {0x20002, 10281, 0, 16269, 60, 25000, 20000, 35000, 0, 0, false},
        {0x20003, 0, 0, 0, 35, 0, 30000, 45000, 0, 1, false},
        {0x20004, 0, 0, 0, 25, 0, 0, 0, 1, 1, false},
        {0x20005, 0, 0, 0, 25, 0, 10000, 20000, 0, 1, false},
        {0x20006, 0, 0, 0, 30, 0, 0, 0, 1, 0, true},
    };
    const std::vector<const AmbientSound*> level0 = Records(0);
    ASSERT_EQ(level0.size(), std::size(grave));
    for (size_t i = 0; i < std::size(grave); ++i) {
        SCOPED_TRACE(i);
        const Given& g = grave[i];
        const AmbientSound& a = *level0[i];
        EXPECT_EQ(a.sound, g.sound);
        EXPECT_EQ(a.position[0], g.x);
        EXPECT_EQ(a.position[1], g.y);
        EXPECT_EQ(a.position[2], g.z);
        EXPECT_EQ(a.volume, g.volume);
        EXPECT_EQ(a.radius, g.radius);
        EXPECT_EQ(a.minDelay, g.minDelay);
        EXPECT_EQ(a.maxDelay, g.maxDelay);
        EXPECT_EQ(a.looping != 0, g.looping != 0);
        EXPECT_EQ(a.unpositioned != 0, g.unpositioned != 0);
        EXPECT_EQ(a.zone != nullptr, g.zone);
    }
    ASSERT_NE(level0[4]->zone, nullptr);
    EXPECT_TRUE(SameZone(level0[4]->zone[0], {SND_ZONE_ADD_RECT, 7273, 5994, 1547, 1094, 2547, 2094, 0}));
    EXPECT_EQ(level0[4]->zone[1].shape, SND_ZONE_END);

    // Level 1: nine looping point sources of 0x3000c, 25 at 1000 or 20 at 400.
    int lapping = 0;
    for (const AmbientSound* a : Records(1)) {
        if (a->sound != 0x3000c)
            continue;
        ++lapping;
        EXPECT_NE(a->looping, 0u);
        EXPECT_EQ(a->unpositioned, 0u);
        EXPECT_EQ(a->zone, nullptr);
        EXPECT_TRUE((a->volume == 25 && a->radius == 1000.0f) || (a->volume == 20 && a->radius == 400.0f))
            << a->volume << " " << a->radius;
    }
    EXPECT_EQ(lapping, 9);

    // Level 4: the cricket loop everywhere but inside one rectangle.
    const AmbientSound* crickets = nullptr;
    for (const AmbientSound* a : Records(4))
        if (a->sound == 0x60002 && a->zone)
            crickets = a;
    ASSERT_NE(crickets, nullptr);
    EXPECT_EQ(crickets->volume, 20);
    EXPECT_NE(crickets->looping, 0u);
    EXPECT_EQ(crickets->zone[0].shape, SND_ZONE_CONSTANT);
    EXPECT_TRUE(SameZone(crickets->zone[1],
                         {SND_ZONE_SUB_RECT, 9838.5f, 10502.5f, 3927.5f, 4893.5f, 4427.5f, 5393.5f, 0}));
    EXPECT_EQ(crickets->zone[2].shape, SND_ZONE_END);

    // Level 12: the empty list.
    size_t hospital = 0;
    ASSERT_NE(LVL_AuthoredAmbience(12, &hospital), nullptr);
    EXPECT_EQ(hospital, 1u);
    EXPECT_TRUE(Records(12).empty());
}

}  // namespace
