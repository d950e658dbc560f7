// The synthetic landscape of the demo install, and the helpers that build it: triangles with
// their edges and twins, and the values a .zlm map stores in place of the game's load-time
// computations (normals, directional lighting, light and object lists, object extents).
#pragma once
#include <string>

#include "datakit/bmp.h"
#include "datakit/map_data.h"

namespace dk {

// Appends a triangle with corners a, b, c (vertex numbers, 1-based), wound so that the corners
// run counter-clockwise in the x-z plane seen with x to the right and z up; its three edges run
// a-b, b-c, c-a. Returns the surface number.
int AddMapTriangle(MapData* map, int a, int b, int c, uint16_t material);
// Appends a vertex; returns its number (1-based).
int AddMapVertex(MapData* map, float x, float y, float z);
// A square as two triangles from its corners bottom left, bottom right, top right, top left (seen
// from the front): material 1 for the lower right triangle, 2 for the upper left one.
void AddMapSquare(MapData* map, int bl, int br, int tr, int tl);
// A map with one texture and the two lit materials AddMapSquare uses, whose uv show the whole
// texture upright on each square; the given name and ambient level, nothing else yet.
MapData UprightTextureMap(const std::string& name, const std::string& texture, float ambient);
// Sets every edge's otherEdge to the edge of another surface with the same two vertices.
void LinkMapTwins(MapData* map);
// The fields a .zlm stores for what the game computes: surface normals, corner colours and light
// lists from the directional lights, object normals, extents, radii, surfaces, colours and light
// lists, surface object lists, light unit directions and ranges.
void CompleteMapData(MapData* map);

// The texture names the game binds to surface triggers (deadly water, spikes, wet cement, the
// metal detector, the x-ray floor, poisoned tiles, the tank bottom, electric fences). Every demo
// map lists them after its own five textures, and the demo install has a placeholder picture
// for each (graphics\textures\NAME), so that level content can lay them on its faces.
inline constexpr const char* kDemoTriggerTextures[] = {
    "GRAVDIE.BMP",  "POOLTILE.BMP", "BADWATER.BMP", "WATERPIT.BMP", "HBADWATR.BMP", "WETCEMNT.BMP", "ZGSPIKE1.BMP",
    "ZGSPIKE2.BMP", "FLORMDET.BMP", "XRAYFLOR.BMP", "TILEDEAD.BMP", "TANKBTM.BMP",  "ZEF_HORI.BMP", "ISO_SIDE.BMP",
    "ISO_TOP.BMP",  "ZELCGATE.BMP", "FENCE3.BMP",   "ZEFENC1.BMP",  "ZEFENC2.BMP"};

// The demo landscape's cell size, and the graveyard's own field (single-player level 0): the
// level's goal lies at the far end of that field (x 9529..10939, z 19102..19868), which the demo
// landscape at the origin is too small to reach. 6 x 10 cells from (9472, 17408).
inline constexpr float kDemoCell = 256.0f;
inline constexpr float kDemoGraveOrigin[2] = {9472.0f, 17408.0f};
inline constexpr int kDemoGraveCellsX = 6;
inline constexpr int kDemoGraveCellsZ = 10;
// The level's goal box (x0, x1, z0, z1), which the map marks with a post named "goal" standing in
// the box's near left corner.
inline constexpr float kDemoGraveGoal[4] = {9529.0f, 10939.0f, 19102.0f, 19868.0f};
// The location maps' projection by level id: the world units that one pixel of the picture
// stands for in x and in z. The game's level map records hold the same values (words 4 and 5),
// by which the full-screen map places its blips. The graveyard's covers both of its map's fields,
// the demo landscape at the origin and the graveyard's own far from it.
inline constexpr float kDemoLevelMapUnits[17][2] = {
    {84, 84}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64},
    {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}};

// The colour a texture file of the demo maps shows as from afar (the name's case aside): the
// shade of the top left square of the kit's own textures' checks, a trigger texture's base
// colour, grey for any other name.
Rgb DemoTextureColour(const std::string& textureFile);

// The demo landscape: a gently sloping checkered floor with a pillar in the middle, one
// directional light, an extension, an animated material, and the trigger textures listed.
MapData DemoMapData();
// Level 0..16's demo map: the demo landscape plus a small named box for every landscape object
// the level's content and machines look up by name (listed by DemoLevelObjectNames).
MapData DemoLevelMapData(int level);
const std::vector<std::string>& DemoLevelObjectNames(int level);

}  // namespace dk
