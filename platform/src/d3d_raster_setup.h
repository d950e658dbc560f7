// The rasteriser's shared inside: what the triangle set-up (d3d_raster.cpp) hands the row
// routines (d3d_raster_rows.h), the helpers both use, and the tables of row routines. The row
// routines are compiled in several units of their own (d3d_raster_rows_*.cpp, one set of routines
// for one target depth each) so that none of them is a long compile alone; each unit fills its part
// of the tables, and d3d_raster.cpp puts the tables together.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "d3d_raster.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#define RASTER_SSE2 1
#else
#define RASTER_SSE2 0
#endif
// The routines that draw eight pixels at a time are built for AVX2 whatever the compiler's own
// target, and used only where the processor has it. Only with g++: clang does not carry the
// target pragma into the lambdas inside them, so its builds keep the four-pixel routines.
#if RASTER_SSE2 && defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
#define RASTER_AVX2 1
#else
#define RASTER_AVX2 0
#endif

// The small helpers of the span routines are forced inline: left to itself the compiler calls
// many of them, and the routines draw about a quarter slower.
#define RASTER_INLINE __attribute__((always_inline))

namespace plat::detail::raster {

inline int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
    int64_t q = n / d;
    if ((n % d) != 0 && n < 0)
        --q;
    return q;
}

struct Rgb {
    int r, g, b;
};

inline Rgb Unpack(uint32_t c) {
    return Rgb{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
}

// The 5-6-5 packing and unpacking of the display family, here so that they inline into the spans.
inline uint16_t Pack565(int r, int g, int b) {
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline Rgb Unpack565(uint16_t pixel) {
    const int r5 = (pixel >> 11) & 0x1F, g6 = (pixel >> 5) & 0x3F, b5 = pixel & 0x1F;
    return Rgb{(r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)};
}

// floor(f) as an integer for |f| < 2^31: truncation rounds towards zero, so negatives with a
// fraction go one down.
inline int FloorInt(float f) {
    const int i = int(f);
    return f < float(i) ? i - 1 : i;
}

inline int Wrap(int i, int n, int mask) {
    if (mask >= 0)
        return i & mask;
    i %= n;
    return i < 0 ? i + n : i;
}

// A texel coordinate in texels; values too large to wrap exactly fall back to 0.
inline bool Within(float f) {
    return f > -1.0e8f && f < 1.0e8f;
}

inline float InRange(float f) {
    return Within(f) ? f : 0.0f;
}

inline float Scaled(float t, int n) {
    return InRange(t * float(n));
}

// The texture as the spans read it, held by value so that it stays in registers across the
// pixel writes.
struct Sampler {
    const uint32_t* texels;
    int width, height;
    int maskU, maskV;

    explicit Sampler(const RasterTexture* t)
        : texels(t ? t->texels : nullptr), width(t ? t->width : 0), height(t ? t->height : 0), maskU(-1), maskV(-1) {
        if (t) {
            maskU = (width & (width - 1)) == 0 ? width - 1 : -1;
            maskV = (height & (height - 1)) == 0 ? height - 1 : -1;
        }
    }
    uint32_t At(int x, int y) const {
        return texels[size_t(Wrap(y, height, maskV)) * size_t(width) + size_t(Wrap(x, width, maskU))];
    }
    // The texel at (u, v); with Keyed the result carries the key bit of the nearest texel, without
    // it the key bit is left out of a bilinear mix (nobody looks at it).
    template <bool Bilinear, bool Keyed>
    uint32_t Sample(float u, float v) const {
        return SampleAt<Bilinear, Keyed>(Scaled(u, width), Scaled(v, height));
    }
    // The same at (fu, fv) in texels.
    template <bool Bilinear, bool Keyed>
    uint32_t SampleAt(float fu, float fv) const {
        if constexpr (!Bilinear) {
            return At(FloorInt(fu), FloorInt(fv));
        } else {
            // Whether a texel is keyed follows the nearest texel; the colour mixes the four around.
            uint32_t out = 0;
            if constexpr (Keyed)
                out = At(FloorInt(fu), FloorInt(fv)) & kTexelKeyed;
            const float bu = fu - 0.5f, bv = fv - 0.5f;
            const int x = FloorInt(bu), y = FloorInt(bv);
            const float iu = float(x), iv = float(y);
            const int wu = int((bu - iu) * 256.0f), wv = int((bv - iv) * 256.0f);
            return out | Mix(x, y, wu, wv);
        }
    }
    // The four texels from (x, y) to (x + 1, y + 1) mixed by weights wu, wv of 0..255 (of 256)
    // towards the second; no key bit.
    RASTER_INLINE uint32_t Mix(int x, int y, int wu, int wv) const {
        const uint32_t t00 = At(x, y), t10 = At(x + 1, y), t01 = At(x, y + 1), t11 = At(x + 1, y + 1);
        uint32_t out = 0;
#pragma GCC unroll 3
        for (int shift = 0; shift <= 16; shift += 8) {
            const int c00 = int((t00 >> shift) & 0xFF), c10 = int((t10 >> shift) & 0xFF);
            const int c01 = int((t01 >> shift) & 0xFF), c11 = int((t11 >> shift) & 0xFF);
            const int top = c00 * (256 - wu) + c10 * wu, bottom = c01 * (256 - wu) + c11 * wu;
            out |= uint32_t(((top * (256 - wv) + bottom * wv) >> 16) & 0xFF) << shift;
        }
        return out;
    }
};

inline uint16_t ZValue(float z) {
    const float v = z * 65535.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= 65535.0f ? 0xFFFF : uint16_t(v);
}

inline int Channel(float v) {
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : int(v);
}

// Attributes interpolated across a triangle, in this order.
enum { kZ, kW, kU, kV, kR, kG, kB, kAttributes };

// A triangle ready for its rows: edges, the box of pixels it may cover, attribute planes, and the
// states the row routine reads that are not part of its choice.
struct TriangleSetup {
    const RasterTarget* t;
    Sampler sampler{nullptr};
    // The blend factors as 0/1 weights of source, destination and 255, so that any pair is
    // computed without a test per pixel.
    int srcWeights[3], destWeights[3];
    int64_t A[3], B[3], C[3];
    int bx0, bx1, by0, by1;
    float x0, y0;
    float attr0[kAttributes], ddx[kAttributes], ddy[kAttributes];
    // Texel positions divided out once a group of 16 or 8 pixels and stepped between (TexelSteps),
    // the longer where that stays within kStepError of a divide at every pixel; 0 for a divide at
    // every pixel.
    int texelGroup = 0;
    // The states that the routines drawing four or eight pixels at a time take from the triangle
    // rather than from their instantiation (tested once for four or eight pixels, never per
    // pixel): the Z function (a ZMode) and the colour key. The one-pixel routines are made for
    // every value of both.
    int zMode = 0;
    bool keyed = false;
};

// Texel positions along a span in groups of 16 or 8 pixels from its first pixel: u w / w and
// v w / w divided exactly at the first pixel of each group and at the first of the next (at the
// last pixel of the span for the last group), and stepped evenly in between. Every routine takes
// its positions from here, pixel i of a group at InRange(u + du * i), so that all draw alike.
// The routines that draw eight pixels at a time begin a group at every first or second call.
constexpr int kLongTexelGroup = 16, kShortTexelGroup = 8;

struct TexelGroup {
    float u, v, du, dv;  // in texels, at the group's first pixel, and per pixel
    // Every position of the group is within InRange's bounds (u + du * i lies between u and
    // u + du * 15 for every lane i, the roundings being monotonic), so none needs the test.
    bool inRange;
    // Every position of the group is also at least half a texel (u and v): with the texel
    // centres half a texel lower it is still not negative, so truncation floors it.
    bool atLeastHalf;
    // The position of the pixel lane pixels into the group.
    float U(int lane) const { return InRange(u + du * float(lane)); }
    float V(int lane) const { return InRange(v + dv * float(lane)); }
};

class TexelSteps {
    // 1 / n for the n pixels from the first to the last of a last group shorter than a whole one
    // (0 for a group of one pixel): no divide for it.
    static constexpr float kInverses[kLongTexelGroup] = {0.0f,        1.0f,        1.0f / 2.0f,  1.0f / 3.0f,
                                                         1.0f / 4.0f, 1.0f / 5.0f, 1.0f / 6.0f,  1.0f / 7.0f,
                                                         1.0f / 8.0f, 1.0f / 9.0f, 1.0f / 10.0f, 1.0f / 11.0f,
                                                         1.0f / 12.0f, 1.0f / 13.0f, 1.0f / 14.0f, 1.0f / 15.0f};

public:
    TexelSteps(const TriangleSetup& g, int y, int xs)
        : length_(g.texelGroup),
          x0_(g.x0),
          dw_(g.ddx[kW]),
          duv_{g.ddx[kU], g.ddx[kV], 0.0f, 0.0f},
          size_{float(g.sampler.width), float(g.sampler.height), 0.0f, 0.0f} {
        const float fy = float(y) + 0.5f - g.y0;
        w_ = g.attr0[kW] + g.ddy[kW] * fy;
        uv_ = Lanes{g.attr0[kU] + g.ddy[kU] * fy, g.attr0[kV] + g.ddy[kV] * fy, 0.0f, 0.0f};
        if (length_)  // routines that divide at every pixel never ask for a group
            next_ = At(xs);
    }
    // The group that begins at pixel first of a span that ends at pixel last.
    RASTER_INLINE TexelGroup Next(int first, int last) {
        // A whole group: the division by its length (a power of two) as the multiplication that
        // gives the same value.
        const bool whole = last - first >= length_;
        const Lanes end = At(whole ? first + length_ : last);
        const float inverse = whole ? (length_ == kLongTexelGroup ? 1.0f / kLongTexelGroup : 1.0f / kShortTexelGroup)
                                    : kInverses[last - first];
        const Lanes step = (end - next_) * inverse;
        const Lanes final = next_ + step * 15.0f;
#if RASTER_SSE2
        // |first| and |last| of u and v below 1e8 side by side (false for NaN, as Within).
        const __m128 ends = _mm_movelh_ps(__m128(next_), __m128(final));
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), ends);
        const bool inRange = _mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(1.0e8f))) == 15;
        const bool atLeastHalf = inRange && _mm_movemask_ps(_mm_cmpge_ps(ends, _mm_set1_ps(0.5f))) == 15;
#else
        const bool inRange = Within(next_[0]) && Within(next_[1]) && Within(final[0]) && Within(final[1]);
        const bool atLeastHalf = inRange && next_[0] >= 0.5f && next_[1] >= 0.5f && final[0] >= 0.5f && final[1] >= 0.5f;
#endif
        const TexelGroup group{next_[0], next_[1], step[0], step[1], inRange, atLeastHalf};
        next_ = end;
        return group;
    }

private:
    // u and v (and two lanes nobody reads) side by side: each lane computes what the scalar
    // expression computes for it, in the same order.
    typedef float Lanes __attribute__((vector_size(16)));
    RASTER_INLINE Lanes At(int x) const {
        const float fx = float(x) + 0.5f - x0_, w = w_ + dw_ * fx;
        const float inverse = 1.0f / w;  // infinite where w is 0, and not taken then
        const float iw = w != 0.0f ? inverse : 0.0f;
        return (uv_ + duv_ * fx) * iw * size_;
    }
    int length_;
    float x0_, dw_;
    Lanes duv_, size_;
    float w_ = 0;  // w of the row at x0
    Lanes uv_{};   // u w and v w of the row at x0
    Lanes next_{};
};

enum TextureMode { kUntextured, kNearest, kBilinear };
enum ZMode { kNoZTest, kZLess, kZLessEqual, kZEqual };

inline int WeightedFactor(const int* w, int src, int dst) {
    return w[0] * src + w[1] * dst + w[2] * 255;
}

// One edge of a triangle walked down its rows (see ForEachRow). The edges and the row's limits
// are values passed and returned, not arrays or references: under the address sanitizer those
// would live in memory and be checked at every row.
struct EdgeWalk {
    int64_t a, q, r, qStep, rStep, d;
};

RASTER_INLINE inline EdgeWalk StartEdge(const TriangleSetup& g, int i) {
    EdgeWalk e;
    const int64_t k = g.B[i] * (int64_t(g.by0) * 16 + 8) + g.C[i] + 8 * g.A[i];
    e.a = g.A[i];
    e.d = g.A[i] != 0 ? 16 * (g.A[i] > 0 ? g.A[i] : -g.A[i]) : 1;
    e.q = FloorDiv(k, e.d);
    e.r = k - e.q * e.d;
    e.qStep = FloorDiv(16 * g.B[i], e.d);
    e.rStep = 16 * g.B[i] - e.qStep * e.d;
    return e;
}

struct RowLimits {
    int64_t xs, xe;
};

// The pixels of a row inside one more edge.
RASTER_INLINE inline RowLimits Limit(EdgeWalk e, RowLimits l) {
    if (e.a > 0)
        l.xs = -e.q > l.xs ? -e.q : l.xs;
    else if (e.a < 0)
        l.xe = e.q < l.xe ? e.q : l.xe;
    else if (e.q < 0)  // k itself when A is 0
        l.xe = l.xs - 1;
    return l;
}

RASTER_INLINE inline EdgeWalk NextRow(EdgeWalk e) {
    e.q += e.qStep;
    e.r += e.rStep;
    if (e.r >= e.d) {
        e.r -= e.d;
        ++e.q;
    }
    return e;
}

// Calls span(y, first, last) for every row of the triangle that has pixels inside it. Edge i at
// the centre of pixel (x, y) is 16 A x + k with k = B (16 y + 8) + C + 8 A, so the pixels inside
// it on a row begin or end at floor(k / (16 |A|)). That quotient is stepped from row to row
// exactly, as quotient and remainder, instead of divided anew.
template <class Span>
RASTER_INLINE inline void ForEachRow(const TriangleSetup& g, Span&& span) {
    EdgeWalk e0 = StartEdge(g, 0), e1 = StartEdge(g, 1), e2 = StartEdge(g, 2);
    for (int y = g.by0; y <= g.by1; ++y) {
        const RowLimits l = Limit(e2, Limit(e1, Limit(e0, RowLimits{g.bx0, g.bx1})));
        e0 = NextRow(e0);
        e1 = NextRow(e1);
        e2 = NextRow(e2);
        if (l.xs <= l.xe)
            span(y, int(l.xs), int(l.xe));
    }
}

// The attributes at the centre of the first pixel of a span: every routine starts a span from
// these and steps them by ddx one pixel at a time, in this order, so that all draw alike.
inline void SpanStart(const TriangleSetup& g, int y, int xs, float* val) {
    const float fx = float(xs) + 0.5f - g.x0, fy = float(y) + 0.5f - g.y0;
    for (int k = 0; k < kAttributes; ++k)
        val[k] = g.attr0[k] + g.ddx[k] * fx + g.ddy[k] * fy;
}

// The table of row routines, indexed by RowIndex: a half for each target depth, 8 bits first.
using RowRoutine = void (*)(const TriangleSetup&);
constexpr int kTextureCombinations = 9;  // untextured, or filter x modulate x key
constexpr int kRowHalf = kTextureCombinations * 2 * 4 * 2;
constexpr int kRowRoutines = 2 * kRowHalf;

constexpr int RowIndex(bool sixteen, int textureCombination, bool blend, int z, bool zWrite) {
    return (((int(sixteen) * kTextureCombinations + textureCombination) * 2 + int(blend)) * 4 + z) * 2 + int(zWrite);
}
static_assert(RowIndex(true, kTextureCombinations - 1, true, 3, true) == kRowRoutines - 1);

using RowHalf = std::array<RowRoutine, kRowHalf>;
using RowTable = std::array<const RowHalf*, 2>;

// The routine sets: one pixel at a time, four (SSE2) and eight (AVX2, and the same built for
// AVX-512); each half compiled in a unit of its own. Where a wider kind is not built the narrower
// stands in (d3d_raster.cpp).
enum RowKind { kOneByOne, kFour, kEight, kEightAvx512 };
extern const RowHalf kRowsOneByOne8, kRowsOneByOne16;
#if RASTER_SSE2
extern const RowHalf kRowsFour8, kRowsFour16;
#endif
#if RASTER_AVX2
extern const RowHalf kRowsEight8, kRowsEight16, kRowsEightAvx512_8, kRowsEightAvx512_16;
#endif

}  // namespace plat::detail::raster
