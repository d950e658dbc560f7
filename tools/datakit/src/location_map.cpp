// A level's location map drawn from its ground (see location_map.h): each surface rasterised at
// the pixels whose centres it covers, walls and objects at every pixel they pass through, so that
// nothing narrower than a pixel (an edge, a post) is lost.
#include "datakit/location_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "glyph5x7.h"

namespace dk {

namespace {

constexpr int kSize = 256;

// The picture's palette, filled as colours are asked for; entry 0 stays the colour key.
class MapColours {
public:
    explicit MapColours(Bmp8* picture) : picture_(picture) {}
    uint8_t Index(Rgb c) {
        for (int i = 1; i < used_; ++i) {
            const Rgb& p = picture_->palette[size_t(i)];
            if (p.r == c.r && p.g == c.g && p.b == c.b) return uint8_t(i);
        }
        if (used_ == kSize) return 1;  // full: the first colour (no ground) stands in
        picture_->palette[size_t(used_)] = c;
        return uint8_t(used_++);
    }

private:
    Bmp8* picture_;
    int used_ = 1;
};

// The texture file a material (1-based, 0 none) or an object surface shows.
const MapTexture* TextureOf(const MapData& m, uint16_t texture) {
    return texture >= 1 && texture <= m.textures.size() ? &m.textures[texture - 1u] : nullptr;
}
const MapTexture* MaterialTexture(const MapData& m, uint16_t material) {
    if (material < 1 || material > m.materials.size()) return nullptr;
    const MapMaterial& mat = m.materials[material - 1u];
    return TextureOf(m, mat.frames.empty() ? mat.currentTexture : mat.frames[0]);
}

class MapCanvas {
public:
    MapCanvas(Bmp8* picture, const LocationMapProjection& projection)
        : picture_(picture), projection_(projection), width_(kSize - projection.emptyCols),
          height_(kSize - projection.emptyRows) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Sets a pixel of the content; others are left alone.
    void Plot(int c, int r, uint8_t colour) {
        if (c >= 0 && r >= 0 && c < width_ && r < height_) picture_->at(c, r) = colour;
    }
    // The world point at the centre of pixel (c, r).
    float CentreX(int c) const { return (float(c) + 0.5f) * projection_.unitX; }
    float CentreZ(int r) const { return (float(height_ - r) + 0.5f) * projection_.unitZ; }
    int Column(float x) const { return LocationMapColumn(projection_, x); }
    int Row(float z) const { return LocationMapRow(projection_, z); }
    // Every pixel that the segment from a to b (world x, z) passes through.
    void Line(float ax, float az, float bx, float bz, uint8_t colour) {
        const float spanX = std::fabs(bx - ax) / projection_.unitX, spanZ = std::fabs(bz - az) / projection_.unitZ;
        const int steps = 1 + int(std::ceil(4.0f * std::max(spanX, spanZ)));
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            Plot(Column(ax + t * (bx - ax)), Row(az + t * (bz - az)), colour);
        }
    }
    // Every pixel holding a point of the box.
    void Box(float x0, float x1, float z0, float z1, uint8_t colour) {
        for (int r = Row(z1); r <= Row(z0); ++r)
            for (int c = Column(x0); c <= Column(x1); ++c) Plot(c, r, colour);
    }

private:
    Bmp8* picture_;
    LocationMapProjection projection_;
    int width_, height_;
};

// The surface's corners in x, y, z (each edge's first vertex, in order).
struct Triangle {
    MapVec p[3];
};
Triangle CornersOf(const MapData& m, const MapSurface& s) {
    Triangle t{};
    for (int i = 0; i < 3; ++i) t.p[i] = m.vertices[m.edges[s.edges[size_t(i)] - 1u].vertex1 - 1u];
    return t;
}

// The height of the triangle at (x, z) when the point lies on it in plan view (its edges
// included), else false.
bool HeightOn(const Triangle& t, float x, float z, float* y) {
    const float ax = t.p[0][0], az = t.p[0][2];
    const float ux = t.p[1][0] - ax, uz = t.p[1][2] - az, vx = t.p[2][0] - ax, vz = t.p[2][2] - az;
    const float d = ux * vz - uz * vx;
    if (d == 0.0f) return false;
    const float px = x - ax, pz = z - az;
    const float s = (px * vz - pz * vx) / d, u = (ux * pz - uz * px) / d;
    constexpr float e = -1e-5f;
    if (s < e || u < e || s + u > 1.0f - e) return false;
    *y = t.p[0][1] + s * (t.p[1][1] - t.p[0][1]) + u * (t.p[2][1] - t.p[0][1]);
    return true;
}

// A surface steeper than 60 degrees from the ground shows as a wall.
bool Steep(const Triangle& t) {
    const float ux = t.p[1][0] - t.p[0][0], uy = t.p[1][1] - t.p[0][1], uz = t.p[1][2] - t.p[0][2];
    const float vx = t.p[2][0] - t.p[0][0], vy = t.p[2][1] - t.p[0][1], vz = t.p[2][2] - t.p[0][2];
    const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    return length > 0.0f && std::fabs(ny) < 0.5f * length;
}

// Text in the 5 x 7 shapes, 6 pixels a character, its top left at (x, y).
void Letters(MapCanvas& canvas, const std::string& text, int x, int y, int scale, uint8_t colour) {
    for (char letter : text) {
        if (const Glyph5x7* g = Glyph5x7Of(letter))
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row][col] == '#')
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                canvas.Plot(x + col * scale + dx, y + row * scale + dy, colour);
        x += 6 * scale;
    }
}

}  // namespace

int LocationMapColumn(const LocationMapProjection& projection, float x) {
    return int(x / projection.unitX);
}

int LocationMapRow(const LocationMapProjection& projection, float z) {
    return kSize - projection.emptyRows - int(z / projection.unitZ);
}

Bmp8 LocationMapPicture(const MapData& ground, const LocationMapProjection& projection,
                        const std::vector<LocationMapBox>& boxes, const std::string& title,
                        Rgb (*textureColour)(const std::string& textureFile)) {
    Bmp8 picture(kSize, kSize);
    MapColours palette(&picture);
    MapCanvas canvas(&picture, projection);
    const uint8_t noGround = palette.Index(kLocationMapNoGround), wall = palette.Index(kLocationMapWall);
    const uint8_t frame = palette.Index(kLocationMapFrame);
    for (int r = 0; r < canvas.Height(); ++r)
        for (int c = 0; c < canvas.Width(); ++c)
            canvas.Plot(c, r,
                        r == 0 || c == 0 || r == canvas.Height() - 1 || c == canvas.Width() - 1 ? frame : noGround);

    // The ground: at each pixel the highest surface under its centre.
    std::vector<float> top(size_t(kSize) * kSize, -std::numeric_limits<float>::infinity());
    for (const MapSurface& s : ground.surfaces) {
        const Triangle t = CornersOf(ground, s);
        const MapTexture* texture = MaterialTexture(ground, s.material);
        const uint8_t colour = Steep(t) ? wall : texture ? palette.Index(textureColour(texture->fileName)) : noGround;
        float x0 = t.p[0][0], x1 = x0, z0 = t.p[0][2], z1 = z0;
        for (const MapVec& p : t.p) {
            x0 = std::min(x0, p[0]);
            x1 = std::max(x1, p[0]);
            z0 = std::min(z0, p[2]);
            z1 = std::max(z1, p[2]);
        }
        for (int r = std::max(canvas.Row(z1), 0); r <= std::min(canvas.Row(z0), canvas.Height() - 1); ++r)
            for (int c = std::max(canvas.Column(x0), 0); c <= std::min(canvas.Column(x1), canvas.Width() - 1); ++c) {
                float y = 0.0f;
                float& highest = top[size_t(r) * kSize + size_t(c)];
                if (HeightOn(t, canvas.CentreX(c), canvas.CentreZ(r), &y) && y > highest) {
                    highest = y;
                    canvas.Plot(c, r, colour);
                }
            }
    }
    // The boxes, then the landscape's objects over them (a goal's post), then the walls: the edges
    // that no other surface continues, where a walker is held in.
    for (const LocationMapBox& b : boxes) canvas.Box(b.x0, b.x1, b.z0, b.z1, palette.Index(kLocationMapBox));
    for (const MapObject& o : ground.objects) {
        if (o.positionRef < 1 || size_t(o.positionRef) > ground.vertices.size() || o.vertices.empty()) continue;
        const MapVec& at = ground.vertices[size_t(o.positionRef) - 1];
        float x0 = o.vertices[0][0], x1 = x0, z0 = o.vertices[0][2], z1 = z0;
        for (const MapVec& v : o.vertices) {
            x0 = std::min(x0, v[0]);
            x1 = std::max(x1, v[0]);
            z0 = std::min(z0, v[2]);
            z1 = std::max(z1, v[2]);
        }
        const MapTexture* texture = o.surfaces.empty() ? nullptr : TextureOf(ground, o.surfaces[0].currentTexture);
        canvas.Box(at[0] + x0, at[0] + x1, at[2] + z0, at[2] + z1,
                   palette.Index(texture ? textureColour(texture->fileName) : kLocationMapWall));
    }
    for (const MapEdge& e : ground.edges) {
        if (e.otherEdge != 0) continue;
        const MapVec& a = ground.vertices[e.vertex1 - 1u];
        const MapVec& b = ground.vertices[e.vertex2 - 1u];
        canvas.Line(a[0], a[2], b[0], b[2], wall);
    }
    // The labels: each box's to the right of it, at its middle; the title at the top left.
    for (const LocationMapBox& b : boxes)
        Letters(canvas, b.label, canvas.Column(b.x1) + 4, (canvas.Row(b.z1) + canvas.Row(b.z0)) / 2 - 3, 1,
             palette.Index(kLocationMapBox));
    Letters(canvas, title, 8, 5, 2, palette.Index(kLocationMapTitle));
    return picture;
}

}  // namespace dk
