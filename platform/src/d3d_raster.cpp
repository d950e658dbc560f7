// The software rasteriser: triangles by edge functions in 28.4 fixed point with the top-left fill
// rule (a pixel whose centre lies on an edge belongs to the triangle on its right or below it, so
// triangles sharing an edge draw each of its pixels once), attributes by plane equations,
// textures perspective-correct through rhw (divided every 16 or 8 pixels, stepped between) with
// wrap addressing, colour key, blending and a 16-bit Z buffer. Lines by a DDA along the major axis.
//
// Each triangle is drawn by one row routine chosen from a table by its states (target depth,
// texture filter, modulate or decal, colour key, blending, Z test and Z write), each a separate
// instantiation of one template, so that no state is tested per pixel; the routines draw one pixel
// at a time (DrawRows), four with SSE2 (DrawRowsVector) or eight on processors with AVX2
// (DrawRowsWide), all the same pixels. They live in d3d_raster_rows.h and are compiled in units of
// their own, one for each kind and target depth; this file sets triangles up for them, puts their
// tables together and picks the widest set the processor runs.
#include "d3d_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "d3d_raster_setup.h"
#include "ddraw_internal.h"

namespace plat::detail {
namespace raster {
namespace {

constexpr float kMaxCoordinate = 65536.0f;  // screen positions beyond this are refused

inline int Factor(uint32_t blend, int src, int dst) {
    switch (blend) {
        case D3DBLEND_ZERO: return 0;
        case D3DBLEND_SRCCOLOR: return src;
        case D3DBLEND_DESTCOLOR: return dst;
        default: return 255;  // ONE and anything not offered
    }
}

inline int BlendChannel(const RasterState& s, int src, int dst) {
    const int v = (src * Factor(s.srcBlend, src, dst) + dst * Factor(s.destBlend, src, dst) + 127) / 255;
    return v > 255 ? 255 : v;
}

inline Rgb ReadPixel(const RasterTarget& t, int x, int y) {
    const uint8_t* row = t.pixels + size_t(y) * size_t(t.pitch);
    if (t.bitsPerPixel == 16) {
        uint16_t p;
        __builtin_memcpy(&p, row + x * 2, 2);
        return Unpack565(p);
    }
    const PALETTEENTRY& e = t.palette[row[x]];
    return Rgb{e.peRed, e.peGreen, e.peBlue};
}

inline void WritePixel(const RasterTarget& t, int x, int y, Rgb c) {
    uint8_t* row = t.pixels + size_t(y) * size_t(t.pitch);
    if (t.bitsPerPixel == 16) {
        const uint16_t p = Pack565(c.r, c.g, c.b);
        __builtin_memcpy(row + x * 2, &p, 2);
    } else {
        row[x] = t.inverse[((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3)];
    }
}

inline bool ZPasses(uint32_t func, uint16_t incoming, uint16_t stored) {
    switch (func) {
        case D3DCMP_NEVER: return false;
        case D3DCMP_LESS: return incoming < stored;
        case D3DCMP_EQUAL: return incoming == stored;
        case D3DCMP_ALWAYS: return true;
        default: return incoming <= stored;
    }
}

// A screen position (|f| < 65536) in 28.4 fixed point, rounded to nearest as lrint rounds; the
// conversion instruction inline rather than the library call.
inline int64_t Snap(float f) {
#if RASTER_SSE2
    return _mm_cvtss_si32(_mm_set_ss(f * 16.0f));
#else
    return std::lrint(f * 16.0f);
#endif
}

bool Usable(const D3DTLVERTEX& v) {
    return std::fabs(v.sx) < kMaxCoordinate && std::fabs(v.sy) < kMaxCoordinate;
}

// The largest distance in texels between a stepped position and the exactly divided one that a
// triangle may have and be stepped (against a bound of 1/8 texel, with room for rounding).
constexpr double kStepError = 0.1;

void FactorWeights(uint32_t blend, int* weights) {
    weights[0] = blend == D3DBLEND_SRCCOLOR;
    weights[1] = blend == D3DBLEND_DESTCOLOR;
    weights[2] = blend != D3DBLEND_ZERO && blend != D3DBLEND_SRCCOLOR && blend != D3DBLEND_DESTCOLOR;
}

// The routine sets, put together from their halves: one pixel at a time, four (the one-pixel
// routines stand in without SSE2) and eight (only where built; WidestRows picks it).
constexpr RowTable kRowsOneByOne = {&kRowsOneByOne8, &kRowsOneByOne16};
#if RASTER_SSE2
constexpr RowTable kRowsFour = {&kRowsFour8, &kRowsFour16};
#else
constexpr RowTable kRowsFour = kRowsOneByOne;
#endif
#if RASTER_AVX2
constexpr RowTable kRowsEight = {&kRowsEight8, &kRowsEight16};
constexpr RowTable kRowsEightAvx512 = {&kRowsEightAvx512_8, &kRowsEightAvx512_16};
#endif

// The eight-pixel routines built for AVX2 where the processor has it, or null.
const RowTable* EightRows() {
#if RASTER_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return &kRowsEight;
#endif
    return nullptr;
}

// The widest routines this processor runs: eight pixels at a time, built for AVX-512 where it
// has that, else for AVX2; else four.
const RowTable& WidestRows() {
#if RASTER_AVX2
    static const bool avx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    if (avx512)
        return kRowsEightAvx512;
#endif
    const RowTable* eight = EightRows();
    return eight ? *eight : kRowsFour;
}

}  // namespace
}  // namespace raster

using namespace raster;

namespace {
void DrawTriangle(const RowTable& rows, const RasterTarget& t, const RasterTexture* texture, const RasterState& s,
                  const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c);
}  // namespace

RasterState RasterState::FromStates(const uint32_t* s, bool textured) {
    RasterState r;
    r.textured = textured;
    r.perspective = s[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    r.bilinear = s[D3DRENDERSTATE_TEXTUREMAG] == D3DFILTER_LINEAR;
    r.modulate = s[D3DRENDERSTATE_TEXTUREMAPBLEND] != D3DTBLEND_DECAL;
    r.gouraud = s[D3DRENDERSTATE_SHADEMODE] != D3DSHADE_FLAT;
    r.colourKey = s[D3DRENDERSTATE_COLORKEYENABLE] != 0;
    r.blend = s[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    r.srcBlend = s[D3DRENDERSTATE_SRCBLEND] ? s[D3DRENDERSTATE_SRCBLEND] : D3DBLEND_ONE;
    r.destBlend = s[D3DRENDERSTATE_DESTBLEND] ? s[D3DRENDERSTATE_DESTBLEND] : D3DBLEND_ZERO;
    r.zTest = s[D3DRENDERSTATE_ZENABLE] != 0;
    r.zWrite = r.zTest && s[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    r.zFunc = s[D3DRENDERSTATE_ZFUNC] ? s[D3DRENDERSTATE_ZFUNC] : D3DCMP_LESSEQUAL;
    return r;
}

void BuildInversePalette(const PALETTEENTRY* palette, int count, uint8_t* table) {
    for (int i = 0; i < 32768; ++i) {
        const int r = (i >> 10) & 31, g = (i >> 5) & 31, b = i & 31;
        table[i] = NearestPaletteIndex(palette, count, uint8_t((r << 3) | (r >> 2)), uint8_t((g << 3) | (g >> 2)),
                                       uint8_t((b << 3) | (b >> 2)));
    }
}

void RasterTriangle(const RasterTarget& t, const RasterTexture* texture, const RasterState& s, const D3DTLVERTEX& a,
                    const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
    DrawTriangle(WidestRows(), t, texture, s, a, b, c);
}

void RasterTriangleFourAtATime(const RasterTarget& t, const RasterTexture* texture, const RasterState& s,
                               const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
    DrawTriangle(kRowsFour, t, texture, s, a, b, c);
}

bool RasterTriangleEightAtATime(const RasterTarget& t, const RasterTexture* texture, const RasterState& s,
                               const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
    const RowTable* eight = EightRows();
    if (eight)
        DrawTriangle(*eight, t, texture, s, a, b, c);
    return eight != nullptr;
}

void RasterTriangleOneByOne(const RasterTarget& t, const RasterTexture* texture, const RasterState& s,
                            const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
    DrawTriangle(kRowsOneByOne, t, texture, s, a, b, c);
}

namespace {

// Sets g up for drawing the triangle and returns the RowIndex of its routine, or -1 when it draws
// nothing.
int SetUpTriangle(const RasterTarget& t, const RasterTexture* texture, const RasterState& s, const D3DTLVERTEX& a,
                  const D3DTLVERTEX& b, const D3DTLVERTEX& c, TriangleSetup& g) {
    if (!Usable(a) || !Usable(b) || !Usable(c) || t.x0 >= t.x1 || t.y0 >= t.y1)
        return -1;
    const bool zTest = s.zTest && t.z;
    if (zTest && s.zFunc == D3DCMP_NEVER)
        return -1;  // no pixel passes
    const D3DTLVERTEX* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = Snap(v[i]->sx);
        Y[i] = Snap(v[i]->sy);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0)
        return -1;
    if (area < 0) {  // either winding is drawn: turn it round so that the inside is positive
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    g.t = &t;
    // Edge i runs from corner i to corner i + 1: E = A x + B y + C, positive inside.
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        g.A[i] = Y[i] - Y[j];
        g.B[i] = X[j] - X[i];
        g.C[i] = -g.B[i] * Y[i] - g.A[i] * X[i];
        const bool topLeft = g.A[i] > 0 || (g.A[i] == 0 && g.B[i] > 0);
        if (!topLeft)
            g.C[i] -= 1;  // a centre exactly on this edge stays outside
    }
    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    g.bx0 = int(std::max<int64_t>(t.x0, FloorDiv(minX - 8, 16)));
    g.bx1 = int(std::min<int64_t>(t.x1 - 1, FloorDiv(maxX - 8, 16) + 1));
    g.by0 = int(std::max<int64_t>(t.y0, FloorDiv(minY - 8, 16)));
    g.by1 = int(std::min<int64_t>(t.y1 - 1, FloorDiv(maxY - 8, 16) + 1));
    if (g.bx0 > g.bx1 || g.by0 > g.by1)
        return -1;

    // Plane equations of the attributes over the snapped corners.
    g.x0 = float(X[0]) / 16.0f;
    g.y0 = float(Y[0]) / 16.0f;
    const float dx1 = float(X[1] - X[0]) / 16.0f, dy1 = float(Y[1] - Y[0]) / 16.0f;
    const float dx2 = float(X[2] - X[0]) / 16.0f, dy2 = float(Y[2] - Y[0]) / 16.0f;
    const float det = float(area) / 256.0f;
    float attr[3][kAttributes];
    const Rgb flat = Unpack(a.color);
    for (int i = 0; i < 3; ++i) {
        const D3DTLVERTEX& p = *v[i];
        const float w = s.perspective ? p.rhw : 1.0f;
        const Rgb col = s.gouraud ? Unpack(p.color) : flat;
        attr[i][kZ] = p.sz;
        attr[i][kW] = w;
        attr[i][kU] = p.tu * w;
        attr[i][kV] = p.tv * w;
        attr[i][kR] = float(col.r);
        attr[i][kG] = float(col.g);
        attr[i][kB] = float(col.b);
    }
    for (int k = 0; k < kAttributes; ++k) {
        const float f1 = attr[1][k] - attr[0][k], f2 = attr[2][k] - attr[0][k];
        g.attr0[k] = attr[0][k];
        g.ddx[k] = (f1 * dy2 - f2 * dy1) / det;
        g.ddy[k] = (f2 * dx1 - f1 * dx2) / det;
    }

    const bool textured = s.textured && texture && texture->texels && texture->width > 0 && texture->height > 0;
    g.sampler = Sampler(textured ? texture : nullptr);
    if (textured) {
        // Between the exact ends of a group of h pixels, the stepped u = U / W (U = u w and W = w,
        // both linear along a row) is off by K Wx x (h - x) / (W(0) W(x) W(h)) pixels of the
        // texture at x pixels into it, where K = Ux W - U Wx (the same along a row, linear over
        // the triangle, so largest at a corner): at most max |K| |Wx| h^2 / 4 / min W^3 with every
        // corner's W above 0. Anything else, NaN included, takes the divide at every pixel.
        const double h = kLongTexelGroup, wx = std::fabs(double(g.ddx[kW]));
        double minW = attr[0][kW], maxKu = 0, maxKv = 0;
        for (int i = 0; i < 3; ++i) {
            minW = std::min(minW, double(attr[i][kW]));
            maxKu = std::max(maxKu, std::fabs(double(g.ddx[kU]) * attr[i][kW] - double(attr[i][kU]) * g.ddx[kW]));
            maxKv = std::max(maxKv, std::fabs(double(g.ddx[kV]) * attr[i][kW] - double(attr[i][kV]) * g.ddx[kW]));
        }
        const double scale = wx * h * h / 4.0 / (minW * minW * minW);
        const double error = std::max(maxKu * scale * texture->width, maxKv * scale * texture->height);
        if (minW > 0.0 && error <= kStepError)
            g.texelGroup = kLongTexelGroup;
        else if (minW > 0.0 && error * (kShortTexelGroup * kShortTexelGroup) / (h * h) <= kStepError)
            g.texelGroup = kShortTexelGroup;
    }
    FactorWeights(s.srcBlend, g.srcWeights);
    FactorWeights(s.destBlend, g.destWeights);
    const int textureCombination =
        textured ? 1 + (s.bilinear ? 4 : 0) + (s.modulate ? 2 : 0) + (s.colourKey ? 1 : 0) : 0;
    int z = kNoZTest;
    if (zTest)
        z = s.zFunc == D3DCMP_ALWAYS  ? kNoZTest
            : s.zFunc == D3DCMP_LESS  ? kZLess
            : s.zFunc == D3DCMP_EQUAL ? kZEqual
                                      : kZLessEqual;
    g.zMode = z;
    g.keyed = textured && s.colourKey;
    return RowIndex(t.bitsPerPixel == 16, textureCombination, s.blend, z, s.zWrite && t.z);
}

void DrawTriangle(const RowTable& rows, const RasterTarget& t, const RasterTexture* texture, const RasterState& s,
                  const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
    TriangleSetup g;
    const int routine = SetUpTriangle(t, texture, s, a, b, c, g);
    if (routine >= 0)
        (*rows[routine / kRowHalf])[routine % kRowHalf](g);
}

}  // namespace

void RasterLine(const RasterTarget& t, const RasterState& s, const D3DTLVERTEX& a, const D3DTLVERTEX& b) {
    if (!Usable(a) || !Usable(b))
        return;
    const float dx = b.sx - a.sx, dy = b.sy - a.sy;
    const int steps = int(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    if (steps <= 0)
        return;
    const Rgb ca = Unpack(a.color), cb = Unpack(b.color);
    for (int i = 0; i < steps; ++i) {  // the last pixel is left for a line that goes on from b
        const float f = float(i) / float(steps);
        const int x = int(std::floor(a.sx + dx * f)), y = int(std::floor(a.sy + dy * f));
        if (x < t.x0 || x >= t.x1 || y < t.y0 || y >= t.y1)
            continue;
        const uint16_t zv = ZValue(a.sz + (b.sz - a.sz) * f);
        uint16_t* zp = t.z ? t.z + size_t(y) * size_t(t.zPitch) + x : nullptr;
        if (s.zTest && zp && !ZPasses(s.zFunc, zv, *zp))
            continue;
        const Rgb c = s.gouraud ? Rgb{Channel(float(ca.r) + float(cb.r - ca.r) * f),
                                      Channel(float(ca.g) + float(cb.g - ca.g) * f),
                                      Channel(float(ca.b) + float(cb.b - ca.b) * f)}
                                : ca;
        Rgb out = c;
        if (s.blend) {
            const Rgb d = ReadPixel(t, x, y);
            out = Rgb{BlendChannel(s, c.r, d.r), BlendChannel(s, c.g, d.g), BlendChannel(s, c.b, d.b)};
        }
        WritePixel(t, x, y, out);
        if (s.zWrite && zp)
            *zp = zv;
    }
}

std::vector<RasterTexelPosition> RasterTexelPositions(const RasterTarget& t, const RasterTexture& texture,
                                                     const RasterState& state, const D3DTLVERTEX& a, const D3DTLVERTEX& b,
                                                     const D3DTLVERTEX& c) {
    std::vector<RasterTexelPosition> out;
    RasterState s = state;
    s.textured = true;
    TriangleSetup g;
    if (SetUpTriangle(t, &texture, s, a, b, c, g) < 0 || !g.sampler.texels)
        return out;
    ForEachRow(g, [&](int y, int xs, int xe) {
        // As DrawRows steps them.
        float val[kAttributes];
        SpanStart(g, y, xs, val);
        float w = val[kW], u = val[kU], v = val[kV];
        TexelSteps steps(g, y, xs);
        TexelGroup group{0.0f, 0.0f, 0.0f, 0.0f, false, false};
        for (int x = xs; x <= xe; ++x) {
            const int lane = (x - xs) & (g.texelGroup - 1);
            RasterTexelPosition p;
            p.x = x;
            p.y = y;
            p.group = g.texelGroup;
            if (g.texelGroup) {
                if (lane == 0)
                    group = steps.Next(x, xe);
                p.u = group.U(lane);
                p.v = group.V(lane);
            } else {
                const float iw = w != 0.0f ? 1.0f / w : 0.0f;
                p.u = Scaled(u * iw, texture.width);
                p.v = Scaled(v * iw, texture.height);
            }
            const double fx = x + 0.5 - double(g.x0), fy = y + 0.5 - double(g.y0);
            auto plane = [&](int k) { return double(g.attr0[k]) + double(g.ddx[k]) * fx + double(g.ddy[k]) * fy; };
            p.exactU = plane(kU) / plane(kW) * texture.width;
            p.exactV = plane(kV) / plane(kW) * texture.height;
            out.push_back(p);
            w += g.ddx[kW];
            u += g.ddx[kU];
            v += g.ddx[kV];
        }
    });
    return out;
}

}  // namespace plat::detail
