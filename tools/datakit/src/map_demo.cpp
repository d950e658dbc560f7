// The demo landscape and the map-building helpers (see map_demo.h), and the demo step that
// writes the maps of the demo install: every level's map file, plus one map of each text
// dialect, all under graphics\maps\ (packed into "maps.muf" by the archives step).
#include "datakit/map_demo.h"

#include "datakit/bmp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "datakit/demo_steps.h"
#include "datakit/map_text.h"
#include "datakit/map_zlm.h"

namespace dk {

namespace {

MapVec Sub(const MapVec& a, const MapVec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

MapVec Cross(const MapVec& a, const MapVec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Dot(const MapVec& a, const MapVec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

MapVec Unit(const MapVec& v) {
    const float length = std::sqrt(Dot(v, v));
    if (!(length > 0.0f)) return {0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The plan-view inside test of the game: every edge's side value at most 0.
bool Contains(const MapData& m, const MapSurface& s, float x, float z) {
    for (uint16_t e : s.edges) {
        const MapVec& a = m.vertices[m.edges[e - 1].vertex1 - 1];
        const MapVec& b = m.vertices[m.edges[e - 1].vertex2 - 1];
        if ((b[2] - a[2]) * (x - a[0]) - (b[0] - a[0]) * (z - a[2]) > 0.0f) return false;
    }
    return true;
}

int SurfaceAt(const MapData& m, float x, float z) {
    for (size_t i = 0; i < m.surfaces.size(); ++i)
        if (Contains(m, m.surfaces[i], x, z)) return int(i + 1);
    return 0;
}

// Colour slots from the directional lights: full bright for lighting mode 0.
void LightSlots(const MapData& m, const MapVec& normal, int lmode, MapVec* red, MapVec* green, MapVec* blue) {
    *red = *green = *blue = {0, 0, 0};
    for (const MapLight& l : m.lights) {
        if (l.type != 1) continue;
        const float f = -Dot(l.unitDirection, normal);
        for (int k = 0; k < 3; ++k) {
            if (lmode == 0) {
                (*red)[k] = (*green)[k] = (*blue)[k] = 1.0f;
            } else if (f > 0.0f) {
                (*red)[k] += l.colour[0] * f;
                (*green)[k] += l.colour[1] * f;
                (*blue)[k] += l.colour[2] * f;
            }
        }
    }
    for (MapVec* c : {red, green, blue})
        for (float& v : *c) v = std::clamp(v, 0.0f, 1.0f);
}

void CompleteObject(MapData& m, size_t index) {
    MapObject& o = m.objects[index];
    const MapVec& origin = m.vertices[o.positionRef - 1];
    o.extent = {0, 0, 0};
    o.radius = o.planRadius = 0;
    float lowest = 0, highest = 0;
    for (size_t i = 0; i < o.vertices.size(); ++i) {
        const MapVec& v = o.vertices[i];
        for (int k = 0; k < 3; ++k) o.extent[k] = std::max(o.extent[k], std::fabs(v[k]));
        o.radius = std::max(o.radius, std::sqrt(Dot(v, v)));
        o.planRadius = std::max(o.planRadius, std::sqrt(v[0] * v[0] + v[2] * v[2]));
        lowest = i ? std::min(lowest, v[1]) : v[1];
        highest = i ? std::max(highest, v[1]) : v[1];
    }
    o.depth = 0.0f - lowest;
    o.height = highest;
    o.surface = SurfaceAt(m, origin[0], origin[2]);
    o.lights = o.surface ? m.surfaces[o.surface - 1].lights : std::vector<uint8_t>{};
    for (MapObjectSurface& s : o.surfaces) {
        const MapVec& p0 = o.vertices[s.vrefs[2]];
        const MapVec& p1 = o.vertices[s.vrefs[1]];
        const MapVec& p2 = o.vertices[s.vrefs[0]];
        s.normal = Unit(Cross(Sub(p1, p0), Sub(p2, p0)));
        s.hasNormal = 1;
        LightSlots(m, s.normal, s.lmode, &s.red, &s.green, &s.blue);
    }
    // The surfaces under the origin and under each vertex list the object (at most 16 each).
    std::vector<int> under = {o.surface};
    for (const MapVec& v : o.vertices) under.push_back(SurfaceAt(m, origin[0] + v[0], origin[2] + v[2]));
    for (int s : under) {
        if (s == 0) continue;
        std::vector<uint16_t>& list = m.surfaces[s - 1].objects;
        if (list.size() < 16 && std::find(list.begin(), list.end(), uint16_t(index + 1)) == list.end())
            list.push_back(uint16_t(index + 1));
    }
}

// A box standing on landscape vertex positionRef: h high, 2w wide, its faces showing the pillar's
// stone (texture 5), wound so that the normals point out.
MapObject DemoBox(const std::string& name, int positionRef, float h, float w) {
    MapObject box;
    box.name = name;
    box.type = 1;
    box.positionRef = positionRef;
    box.vertices = {{-w, 0, -w}, {w, 0, -w}, {w, 0, w}, {-w, 0, w}, {-w, h, -w}, {w, h, -w}, {w, h, w}, {-w, h, w}};
    const int faces[6][4] = {{4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {3, 2, 1, 0}};
    for (const auto& f : faces) {
        for (const auto& tri : {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
            MapObjectSurface s;
            s.vrefs = tri;
            const MapVec centre = {0, h / 2, 0};
            const MapVec& a = box.vertices[tri[0]];
            const MapVec n = Cross(Sub(box.vertices[tri[1]], box.vertices[tri[2]]),
                                   Sub(box.vertices[tri[0]], box.vertices[tri[2]]));
            if (Dot(n, Sub(a, centre)) < 0) std::swap(s.vrefs[0], s.vrefs[2]);
            s.currentTexture = 5;
            s.frames = {5};
            s.u = {0, 1, 1};
            s.v = {0, 0, 1};
            box.surfaces.push_back(s);
        }
    }
    return box;
}

// The landscape's own textures: two floors told apart by colour, two frames of water, the
// pillar's stone; 32 x 32, each a check of two shades of its colour.
struct OwnTexture {
    const char* name;
    Rgb light, dark;
};
constexpr OwnTexture kOwnTextures[] = {{"floor1.bmp", {112, 150, 80}, {88, 124, 64}},
                                       {"floor2.bmp", {150, 120, 84}, {124, 98, 68}},
                                       {"water1.bmp", {60, 110, 190}, {40, 88, 160}},
                                       {"water2.bmp", {40, 88, 160}, {60, 110, 190}},
                                       {"pillar.bmp", {160, 160, 150}, {110, 110, 104}}};

// The base colour of trigger texture i (of kDemoTriggerTextures): one of its own each.
Rgb TriggerTextureColour(size_t i) {
    const uint8_t shade = uint8_t(37 * (i + 1));
    return {uint8_t(96 + shade % 160), uint8_t(255 - shade), uint8_t(64 + (shade * 3) % 192)};
}

bool SameName(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) &&
           std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

Rgb DemoTextureColour(const std::string& textureFile) {
    for (const OwnTexture& own : kOwnTextures)
        if (SameName(textureFile, own.name)) return own.light;
    for (size_t i = 0; i < std::size(kDemoTriggerTextures); ++i)
        if (SameName(textureFile, kDemoTriggerTextures[i])) return TriggerTextureColour(i);
    return {128, 128, 128};
}

int AddMapTriangle(MapData* m, int a, int b, int c, uint16_t material) {
    const uint16_t surface = uint16_t(m->surfaces.size() + 1);
    MapSurface s;
    const int corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        m->edges.push_back(MapEdge{uint16_t(corners[i]), uint16_t(corners[(i + 1) % 3]), 0, surface});
        s.edges[i] = uint16_t(m->edges.size());
    }
    s.material = material;
    m->surfaces.push_back(s);
    return surface;
}

int AddMapVertex(MapData* m, float x, float y, float z) {
    m->vertices.push_back(MapVec{x, y, z});
    return int(m->vertices.size());
}

void AddMapSquare(MapData* m, int bl, int br, int tr, int tl) {
    AddMapTriangle(m, bl, br, tr, 1);
    AddMapTriangle(m, bl, tr, tl, 2);
}

MapData UprightTextureMap(const std::string& name, const std::string& texture, float ambient) {
    MapData m;
    m.versionMajor = 1;
    m.mapName = name;
    m.ambient = {ambient, ambient, ambient};
    m.textures.push_back(MapTexture{texture, "", 0});
    MapMaterial lower;
    lower.frames = {1};
    lower.currentTexture = 1;
    lower.lmode = 1;
    // Corners bottom left, bottom right, top right.
    lower.u = {0.0f, 1.0f, 1.0f};
    lower.v = {1.0f, 1.0f, 0.0f};
    MapMaterial upper = lower;
    // Corners bottom left, top right, top left.
    upper.u = {0.0f, 1.0f, 0.0f};
    upper.v = {1.0f, 0.0f, 0.0f};
    m.materials = {lower, upper};
    return m;
}

void LinkMapTwins(MapData* m) {
    for (size_t i = 0; i < m->edges.size(); ++i) {
        MapEdge& e = m->edges[i];
        e.otherEdge = 0;
        for (size_t j = 0; j < m->edges.size(); ++j) {
            const MapEdge& t = m->edges[j];
            if (j != i && t.surface != e.surface && t.vertex1 == e.vertex2 && t.vertex2 == e.vertex1) {
                e.otherEdge = uint16_t(j + 1);
                break;
            }
        }
    }
}

void CompleteMapData(MapData* m) {
    for (MapLight& l : m->lights) {
        l.range = std::sqrt(Dot(l.direction, l.direction));
        l.unitDirection = Unit(l.direction);
    }
    for (MapSurface& s : m->surfaces) {
        const MapVec& p0 = m->vertices[m->edges[s.edges[0] - 1].vertex1 - 1];
        const MapVec& p1 = m->vertices[m->edges[s.edges[1] - 1].vertex1 - 1];
        const MapVec& p2 = m->vertices[m->edges[s.edges[2] - 1].vertex1 - 1];
        s.normal = Unit(Cross(Sub(p2, p0), Sub(p1, p0)));
        s.objects.clear();
        s.lights.clear();
        for (size_t i = 0; i < m->lights.size() && i < 32; ++i)
            if (m->lights[i].type == 1) s.lights.push_back(uint8_t(i + 1));
        if (s.material == 0) {
            s.red = s.green = s.blue = {1, 1, 1};
        } else {
            LightSlots(*m, s.normal, m->materials[s.material - 1].lmode, &s.red, &s.green, &s.blue);
        }
    }
    for (size_t i = 0; i < m->objects.size(); ++i) CompleteObject(*m, i);
}

MapData DemoMapData() {
    constexpr int kCells = 6;
    constexpr float kCell = 256.0f;
    MapData m;
    m.mapName = "demo";
    m.textureDirectory = "graphics\\textures\\";
    m.ambient = {0.2f, 0.2f, 0.25f};
    m.background = {0.1f, 0.1f, 0.2f};
    m.fadeMode = 1;
    m.fadeThreshold = 2000.0f;
    m.fadeRate = 0.5f;
    m.cameraPosition = {kCells * kCell / 2, 300.0f, -400.0f};
    m.cameraRadius = 300.0f;
    m.cameraPitch = 0.3f;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x) m.vertices.push_back({x * kCell, float(x) * 16.0f, z * kCell});
    auto at = [](int x, int z) { return z * (kCells + 1) + x + 1; };
    for (int z = 0; z < kCells; ++z) {
        for (int x = 0; x < kCells; ++x) {
            const uint16_t material = (x + z) % 2 ? 2 : 1;
            AddMapTriangle(&m, at(x, z), at(x + 1, z), at(x, z + 1), material);
            AddMapTriangle(&m, at(x + 1, z), at(x + 1, z + 1), at(x, z + 1), material);
        }
    }
    LinkMapTwins(&m);
    m.surfaces[0].extension = 1;
    m.extensions.push_back({1, 2, 3, 250});

    m.textures = {{"floor1.bmp", "", 0}, {"floor2.bmp", "", 0}, {"water1.bmp", "", 1}, {"water2.bmp", "", 1},
                  {"pillar.bmp", "", 0}};
    for (const char* name : kDemoTriggerTextures)
        m.textures.push_back({name, "", 0});
    MapMaterial plain;
    plain.u = {0, 1, 0};
    plain.v = {0, 0, 1};
    MapMaterial first = plain, second = plain, water = plain;
    first.frames = {1};
    first.currentTexture = 1;
    second.frames = {2};
    second.currentTexture = 2;
    water.frames = {3, 4};
    water.currentTexture = 3;
    water.mode = 2;
    water.frameTime = 0.5f;
    water.uv.kind = 2;
    water.uv.du = 0.1f;
    m.materials = {first, second, water};
    m.surfaces[2 * kCells * kCells - 1].material = 3;  // a pool in the far corner

    MapLight sun;
    sun.type = 1;
    sun.direction = {500.0f, -1000.0f, 250.0f};
    sun.colour = {1.0f, 0.95f, 0.85f};
    m.lights.push_back(sun);

    m.objects.push_back(DemoBox("pillar", at(kCells / 2, kCells / 2), 200.0f, 40.0f));
    CompleteMapData(&m);
    return m;
}

const std::vector<std::string>& DemoLevelObjectNames(int level) {
    // The names the game's level content and machines look up on each level.
    static const std::vector<std::vector<std::string>> kNames = {
        {},
        {"trukdead01", "trukdead02", "wet cement", "mixer drum", "cement pour"},
        {"barn light"},
        {},
        {"door a", "door b", "door c", "door d", "door e", "siren"},
        {"Object15", "info top26", "door01 a", "door 01b", "door 03 a", "door 03 b"},
        {"coke push", "coke push2", "lift"},
        {},
        {},
        {"gate 02a", "gate 03", "turbine", "turbine switch"},
        {"cable boat", "gas tank", "boat wheel"},
        {},
        {"morguedoor", "xrayswitch"},
        {"escape switch", "escape hatch"},
        {"biotank01", "biotank02", "biotank03", "biotank04", "biotank05", "biotank06", "biotank07", "biotank08",
         "ext gate01", "power switch", "generator"},
        {"bridge", "bang door2", "press top", "press bottom", "energy1", "energy2", "energy3", "energy4", "energy5",
         "energy6", "energy7", "energy8", "energy9"},
        {},
    };
    static const std::vector<std::string> kNone;
    return level >= 0 && level < int(kNames.size()) ? kNames[size_t(level)] : kNone;
}

namespace {
// The graveyard's low wall: its height above the floor (above the level's step height, so that
// it holds the walkers) and its two materials, the pillar's stone drawn unlit (the sun would
// leave the walls that face away from it nearly black) on the two triangles of each upright
// square of wall.
constexpr float kDemoGraveWallHeight = 128.0f;

void AddGraveWallMaterials(MapData* m) {
    MapMaterial stone;
    stone.frames = {5};
    stone.currentTexture = 5;
    stone.lmode = 0;
    MapMaterial lower = stone, upper = stone;
    // Corners: bottom right, bottom left, top left; then bottom right, top left, top right.
    lower.u = {1.0f, 0.0f, 0.0f};
    lower.v = {0.5f, 0.5f, 0.0f};
    upper.u = {1.0f, 0.0f, 1.0f};
    upper.v = {0.5f, 0.0f, 0.0f};
    m->materials.push_back(lower);
    m->materials.push_back(upper);
}

// A low wall round a rectangular floor, built on the floor's outer corners given in the order
// its outer edges run (anticlockwise seen from above). The wall is a band of upright and flat
// landscape faces, kDemoWallThickness thick: an inner face looking into the field, a top and an
// outer face looking out of it, so that it is seen from both sides (the renderer drops faces
// that look away from the eye). Each inner square runs the other way round from the floor's edge
// a -> b under it, so that its bottom edge is that edge's twin; the top's edges are the twins of
// the inner and outer faces' top edges and every square's sides are its neighbours' twins, so the
// view's flood from the floor reaches all three. The walkers are held by the inner face as by
// any wall (its face stops them), and the view draws the wall from inside and outside.
constexpr float kDemoWallThickness = 16.0f;

void AddLowWall(MapData* m, const std::vector<int>& ring, float minX, float maxX, float minZ, float maxZ) {
    std::vector<int> tops, outerTops, outerBottoms;
    for (int v : ring) {
        const MapVec p = m->vertices[size_t(v) - 1];
        const float dx = p[0] <= minX ? -kDemoWallThickness : p[0] >= maxX ? kDemoWallThickness : 0.0f;
        const float dz = p[2] <= minZ ? -kDemoWallThickness : p[2] >= maxZ ? kDemoWallThickness : 0.0f;
        tops.push_back(AddMapVertex(m, p[0], p[1] + kDemoGraveWallHeight, p[2]));
        outerTops.push_back(AddMapVertex(m, p[0] + dx, p[1] + kDemoGraveWallHeight, p[2] + dz));
        outerBottoms.push_back(AddMapVertex(m, p[0] + dx, p[1], p[2] + dz));
    }
    // Each square a, b, c, d as two triangles (a, b, c) and (a, c, d): bottom right, bottom
    // left, top left, top right as seen from the side it looks to.
    const uint16_t lower = uint16_t(m->materials.size() - 1), upper = uint16_t(m->materials.size());
    auto square = [&](int a, int b, int c, int d) {
        AddMapTriangle(m, a, b, c, lower);
        AddMapTriangle(m, a, c, d, upper);
    };
    for (size_t i = 0; i < ring.size(); ++i) {
        const size_t j = (i + 1) % ring.size();
        square(ring[j], ring[i], tops[i], tops[j]);                        // inner face
        square(tops[j], tops[i], outerTops[i], outerTops[j]);              // top
        square(outerBottoms[i], outerBottoms[j], outerTops[j], outerTops[i]);  // outer face
    }
}

// The outer corners of a grid floor of cellsX x cellsZ cells whose corner (x, z) is vertex
// at(x, z), in the order its outer edges run: along the near side, up the right one, back along
// the far one, down the left one.
template <typename At>
std::vector<int> FloorRing(int cellsX, int cellsZ, At at) {
    std::vector<int> ring;
    for (int x = 0; x < cellsX; ++x) ring.push_back(at(x, 0));
    for (int z = 0; z < cellsZ; ++z) ring.push_back(at(cellsX, z));
    for (int x = cellsX; x > 0; --x) ring.push_back(at(x, cellsZ));
    for (int z = cellsZ; z > 0; --z) ring.push_back(at(0, z));
    return ring;
}

// The graveyard's own field (single-player level 0): cells of the demo landscape's size from
// kDemoGraveOrigin, rising 1 unit in 16 along x like it, each cell's two triangles wearing the
// two floors in turn, with a low wall round it.
void AddGraveField(MapData* m) {
    const int first = int(m->vertices.size()) + 1;
    for (int z = 0; z <= kDemoGraveCellsZ; ++z)
        for (int x = 0; x <= kDemoGraveCellsX; ++x)
            AddMapVertex(m, kDemoGraveOrigin[0] + x * kDemoCell, float(x) * 16.0f, kDemoGraveOrigin[1] + z * kDemoCell);
    auto at = [first](int x, int z) { return first + z * (kDemoGraveCellsX + 1) + x; };
    for (int z = 0; z < kDemoGraveCellsZ; ++z) {
        for (int x = 0; x < kDemoGraveCellsX; ++x) {
            const uint16_t material = (x + z) % 2 ? 2 : 1;
            AddMapTriangle(m, at(x, z), at(x + 1, z), at(x, z + 1), material);
            AddMapTriangle(m, at(x + 1, z), at(x + 1, z + 1), at(x, z + 1), material);
        }
    }
    AddLowWall(m, FloorRing(kDemoGraveCellsX, kDemoGraveCellsZ, at), kDemoGraveOrigin[0],
               kDemoGraveOrigin[0] + kDemoGraveCellsX * kDemoCell, kDemoGraveOrigin[1],
               kDemoGraveOrigin[1] + kDemoGraveCellsZ * kDemoCell);
    LinkMapTwins(m);
}
}  // namespace

MapData DemoLevelMapData(int level) {
    MapData m = DemoMapData();
    // Every level's demo landscape at the origin, where the network games' starts are laid, has
    // the low wall round it that holds the walkers on its floor.
    AddGraveWallMaterials(&m);
    {
        constexpr int kCells = 6;
        auto at = [](int x, int z) { return z * (kCells + 1) + x + 1; };
        AddLowWall(&m, FloorRing(kCells, kCells, at), 0.0f, kCells * kDemoCell, 0.0f, kCells * kDemoCell);
        LinkMapTwins(&m);
    }
    // The graveyard's map also holds the graveyard's own field, where its goal lies. A tall post
    // in the goal box's near left corner shows a player where to go.
    if (level == 0) {
        AddGraveField(&m);
        const float x = kDemoGraveGoal[0] + 80.0f, z = kDemoGraveGoal[2] + 80.0f;
        const int ref = AddMapVertex(&m, x, (x - kDemoGraveOrigin[0]) / 16.0f, z);
        m.objects.push_back(DemoBox("goal", ref, 400.0f, 20.0f));
    }
    const std::vector<std::string>& names = DemoLevelObjectNames(level);
    // One small box per name on the grid's inner points (not the pillar's), each on a vertex of
    // its own so that moving it leaves the floor as it is.
    constexpr int kCells = 6;
    constexpr float kCell = 256.0f;
    size_t next = 0;
    for (int z = 1; z < kCells && next < names.size(); ++z)
        for (int x = 1; x < kCells && next < names.size(); ++x) {
            if (x == kCells / 2 && z == kCells / 2)
                continue;
            const int ref = AddMapVertex(&m, x * kCell, float(x) * 16.0f, z * kCell);
            m.objects.push_back(DemoBox(names[next++], ref, 60.0f, 30.0f));
        }
    CompleteMapData(&m);
    return m;
}

bool DemoMaps(const std::string& dir) {
    namespace fs = std::filesystem;
    const MapData map = DemoMapData();
    // The level table's map files by level id (three in the text dialect), each holding that
    // level's named objects; and one map of each of the other text dialects.
    static constexpr const char* kLevelMaps[] = {"grav20-3.zlm", "town2-4.zlm", "farm4-2.zlm", "mult19-9.blm",
                                                  "mall18-3.zlm", "air4-2.zlm",   "sprt17-3.zlm", "hot9-2.zlm",
                                                  "camp23-9.blm", "hyd17-3.zlm",  "dock3-4.zlm",  "tran19-9.blm",
                                                  "hsp10-3.zlm",  "lab8-1.zlm",   "sec23-1.zlm",  "con19-3.zlm",
                                                  "esc7-1.zlm"};
    const fs::path maps = fs::path(dir) / "graphics" / "maps";
    for (int level = 0; level < int(std::size(kLevelMaps)); ++level) {
        const std::string name = kLevelMaps[level];
        const MapData levelMap = DemoLevelMapData(level);
        const std::string path = (maps / name).string();
        const bool text = name.size() > 4 && name.compare(name.size() - 4, 4, ".blm") == 0;
        if (text ? !WriteTextMap(path, levelMap, TextDialect::Blm) : !WriteZlm(path, levelMap)) return false;
    }
    if (!WriteTextMap((maps / "demo.alm").string(), map, TextDialect::Alm) ||
        !WriteTextMap((maps / "demo.clm").string(), map, TextDialect::Clm))
        return false;
    const fs::path textures = fs::path(dir) / "graphics" / "textures";
    for (const OwnTexture& own : kOwnTextures) {
        Bmp24 picture(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) picture.at(x, y) = ((x / 8) + (y / 8)) % 2 ? own.dark : own.light;
        if (!WriteBmp24((textures / own.name).string(), picture)) return false;
    }
    // Placeholder pictures of the trigger textures: a 16 x 16 check in a colour of its own each,
    // with a dark cross, so that a face wearing one is told apart at a glance.
    for (size_t i = 0; i < std::size(kDemoTriggerTextures); ++i) {
        const char* name = kDemoTriggerTextures[i];
        Bmp24 picture(16, 16);
        const Rgb base = TriggerTextureColour(i);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                picture.at(x, y) = (x == y || x == 15 - y) ? Rgb{16, 16, 16} : base;
        if (!WriteBmp24((textures / name).string(), picture)) return false;
    }
    return true;
}

}  // namespace dk
