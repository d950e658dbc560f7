// A level's location map: the 256 x 256 picture that the radar and the full-screen map draw under
// their blips, made from the level's own ground seen from above through the game's map projection.
// A world point (x, z) lies at column x / unitX and at row (256 - emptyRows) - z / unitZ, each
// quotient truncated (z grows up the picture), exactly where the full-screen map centres the blip
// of a character standing there. The content fills the top-left 256 - emptyCols by
// 256 - emptyRows pixels, the rest is the colour key (as the full-screen map's border measure
// expects). Drawn in it: the ground's surfaces in their textures' colours (the highest where
// surfaces overlap, steep ones as walls), every edge that no other surface continues as a wall
// line, the landscape's objects by their footprints in their textures' colours, the given boxes
// (a level's goal) filled and labelled, and the title at the top left; where there is no ground
// the picture is dark, and a thin frame runs round the content's edge.
#pragma once
#include <string>
#include <vector>

#include "datakit/bmp.h"
#include "datakit/map_data.h"

namespace dk {

struct LocationMapProjection {
    float unitX, unitZ;         // world units per pixel (the level's map record, words 4 and 5)
    int emptyCols, emptyRows;   // key columns at the right and rows at the bottom
};

// A box on the ground (x0 <= x <= x1, z0 <= z <= z1), drawn filled with its label beside it.
struct LocationMapBox {
    float x0, x1, z0, z1;
    std::string label;
};

// The fixed colours of the picture; the ground takes the colours of its textures.
inline constexpr Rgb kLocationMapNoGround{22, 26, 38};
inline constexpr Rgb kLocationMapFrame{150, 140, 110};
inline constexpr Rgb kLocationMapWall{230, 230, 220};
inline constexpr Rgb kLocationMapBox{250, 240, 60};
inline constexpr Rgb kLocationMapTitle{240, 240, 230};

// The pixel holding the world point (x, z).
int LocationMapColumn(const LocationMapProjection& projection, float x);
int LocationMapRow(const LocationMapProjection& projection, float z);

// The picture of `ground` (its surfaces, edges and objects; textureColour gives the colour a
// texture file shows as) with `boxes` and `title`.
Bmp8 LocationMapPicture(const MapData& ground, const LocationMapProjection& projection,
                        const std::vector<LocationMapBox>& boxes, const std::string& title,
                        Rgb (*textureColour)(const std::string& textureFile));

}  // namespace dk
