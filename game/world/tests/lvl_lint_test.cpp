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
