// The rasteriser's row routines: for every combination of the states that pick one (target depth,
// texture filter, modulate or decal, colour key, blending, Z test and Z write) a routine made for
// it, so that no state is tested per pixel; pixels are packed and unpacked inline. Every routine
// does the same arithmetic as every other for what it draws, so the choice changes the speed and
// never a pixel. DrawRows takes one pixel at a time, one instantiation of its template for each
// combination; with SSE2 DrawRowsVector takes four, and on processors with AVX2 DrawRowsWide eight,
// computing exactly what DrawRows computes. These two are instantiated for the depth, the filter,
// modulate, blending, Z test or not and Z write or not, and take the Z function and the colour key
// from the triangle, tested once for each four or eight pixels (a predicted branch, and less or
// less-or-equal as a bias on the depth): about 2% more instructions than one routine for each,
// and 40 routines of each kind for each depth to compile instead of 144.
// Each d3d_raster_rows_*.cpp instantiates one kind for one target depth
// (MakeRowHalf), so the routines compile in several units side by side.
#pragma once
#include <utility>

// Defined to 1 by the units that build the eight-pixel routines for AVX-512.
#ifndef RASTER_ROWS_AVX512
#define RASTER_ROWS_AVX512 0
#endif

#include "d3d_raster_setup.h"

#if RASTER_AVX2
#include <immintrin.h>
#endif

namespace plat::detail::raster {
namespace {

// What the span routines share past the texel and colour: the blend factors as locals, the Z
// test, and the write of one pixel.
struct PixelOut {
    int srcWeights[3], destWeights[3];
    const PALETTEENTRY* palette;
    const uint8_t* inverse;

    explicit PixelOut(const TriangleSetup& g)
        : srcWeights{g.srcWeights[0], g.srcWeights[1], g.srcWeights[2]},
          destWeights{g.destWeights[0], g.destWeights[1], g.destWeights[2]},
          palette(g.t->palette),
          inverse(g.t->inverse) {}

    int Blend(int src, int dst) const {
        // Every term is 0..255, so the sum divides as unsigned (cheaper than a signed divide).
        const int v = int(unsigned(src * WeightedFactor(srcWeights, src, dst) + dst * WeightedFactor(destWeights, src, dst) + 127) / 255u);
        return v > 255 ? 255 : v;
    }
    template <int Bits, bool DoBlend>
    RASTER_INLINE void Write(uint8_t* row, int x, Rgb out) const {
        if constexpr (Bits == 16) {
            if constexpr (DoBlend) {
                uint16_t p;
                __builtin_memcpy(&p, row + x * 2, 2);
                const Rgb d = Unpack565(p);
                out = Rgb{Blend(out.r, d.r), Blend(out.g, d.g), Blend(out.b, d.b)};
            }
            const uint16_t p = Pack565(out.r, out.g, out.b);
            __builtin_memcpy(row + x * 2, &p, 2);
        } else {
            if constexpr (DoBlend) {
                const PALETTEENTRY& e = palette[row[x]];
                out = Rgb{Blend(out.r, e.peRed), Blend(out.g, e.peGreen), Blend(out.b, e.peBlue)};
            }
            row[x] = inverse[((out.r >> 3) << 10) | ((out.g >> 3) << 5) | (out.b >> 3)];
        }
    }
};

template <int Z>
RASTER_INLINE inline bool ZDraws(uint16_t incoming, uint16_t stored) {
    if constexpr (Z == kZLess)
        return incoming < stored;
    else if constexpr (Z == kZLessEqual)
        return incoming <= stored;
    else if constexpr (Z == kZEqual)
        return incoming == stored;
    else
        return true;
}

inline Rgb Modulated(Rgb tc, Rgb diffuse) {
    return Rgb{int(unsigned(tc.r * diffuse.r) / 255u), int(unsigned(tc.g * diffuse.g) / 255u),
               int(unsigned(tc.b * diffuse.b) / 255u)};
}

// The rows of one triangle for one combination of states, one pixel at a time. This is the
// plain form of the arithmetic; the vector routines below compute the same values.
template <int Bits, int Tex, bool Modulate, bool Keyed, bool Blend, int Z, bool ZWrite>
void DrawRows(const TriangleSetup& g) {
    constexpr bool kTextured = Tex != kUntextured;
    constexpr bool kColour = !kTextured || Modulate;
    constexpr bool kDepth = Z != kNoZTest || ZWrite;
    // Locals: the pixel stores below may alias anything reached through a pointer.
    const RasterTarget& t = *g.t;
    const Sampler sampler = g.sampler;
    const PixelOut pixel(g);
    ForEachRow(g, [&](int y, int xs, int xe) {
        float val[kAttributes];
        SpanStart(g, y, xs, val);
        float z = val[kZ], w = val[kW], u = val[kU], v = val[kV], r = val[kR], gr = val[kG], b = val[kB];
        const float dz = g.ddx[kZ], dw = g.ddx[kW], du = g.ddx[kU], dv = g.ddx[kV];
        const float dr = g.ddx[kR], dg = g.ddx[kG], db = g.ddx[kB];
        uint8_t* row = t.pixels + size_t(y) * size_t(t.pitch);
        uint16_t* zrow = kDepth ? t.z + size_t(y) * size_t(t.zPitch) : nullptr;
        TexelSteps steps(g, y, xs);
        TexelGroup group{0.0f, 0.0f, 0.0f, 0.0f, false, false};
        const int groupMask = g.texelGroup - 1;
        for (int x = xs; x <= xe; ++x) {
            const int lane = (x - xs) & groupMask;
            if (kTextured && g.texelGroup && lane == 0)
                group = steps.Next(x, xe);
            uint16_t zv = 0;
            if constexpr (kDepth)
                zv = ZValue(z);
            bool draw = true;
            if constexpr (Z != kNoZTest)
                draw = ZDraws<Z>(zv, zrow[x]);
            Rgb out{0, 0, 0};
            if (draw) {
                Rgb diffuse{0, 0, 0};
                if constexpr (kColour)
                    diffuse = Rgb{Channel(r), Channel(gr), Channel(b)};
                if constexpr (kTextured) {
                    uint32_t texel;
                    if (g.texelGroup) {
                        texel = sampler.SampleAt<Tex == kBilinear, Keyed>(group.U(lane), group.V(lane));
                    } else {
                        const float iw = w != 0.0f ? 1.0f / w : 0.0f;
                        texel = sampler.Sample<Tex == kBilinear, Keyed>(u * iw, v * iw);
                    }
                    if (Keyed && (texel & kTexelKeyed))
                        draw = false;
                    else
                        out = Modulate ? Modulated(Unpack(texel), diffuse) : Unpack(texel);
                } else {
                    out = diffuse;
                }
            }
            if (draw) {
                pixel.Write<Bits, Blend>(row, x, out);
                if constexpr (ZWrite)
                    zrow[x] = zv;
            }
            if constexpr (kDepth)
                z += dz;
            if constexpr (kTextured) {
                w += dw;
                u += du;
                v += dv;
            }
            if constexpr (kColour) {
                r += dr;
                gr += dg;
                b += db;
            }
        }
    });
}

#if RASTER_SSE2
// The float-to-integer steps of ZValue and Channel on four lanes: NaN and anything not above 0
// give 0 (MAXPS returns its second operand when either is NaN), the top clamps, the rest
// truncates.
RASTER_INLINE inline __m128i Quantise(__m128 v, __m128 top) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), top));
}

// FloorInt on four lanes (every lane within +-1e8).
RASTER_INLINE inline __m128i FloorLanes(__m128 f) {
    const __m128i i = _mm_cvttps_epi32(f);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(f, _mm_cvtepi32_ps(i))));
}

// The lane numbers of a group of stepped texel positions, as floats.
alignas(64) constexpr float kLanes[kLongTexelGroup] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// InRange and Scaled on four lanes.
RASTER_INLINE inline __m128 InRangeLanes(__m128 f) {
    const __m128 inside = _mm_and_ps(_mm_cmpgt_ps(f, _mm_set1_ps(-1.0e8f)), _mm_cmplt_ps(f, _mm_set1_ps(1.0e8f)));
    return _mm_and_ps(f, inside);
}

RASTER_INLINE inline __m128 ScaledLanes(__m128 t, float n) {
    return InRangeLanes(_mm_mul_ps(t, _mm_set1_ps(n)));
}

// Lane K of v. (The lanes are taken from registers rather than through an array in memory: the
// address sanitizer would mark such an array in and out of scope at every call.)
template <int K>
RASTER_INLINE inline int Lane(__m128i v) {
    return _mm_cvtsi128_si32(_mm_shuffle_epi32(v, K));
}

// Four texels at the wrapped positions (x, y) of four lanes.
RASTER_INLINE inline __m128i Gather(const Sampler& s, bool powerOfTwo, int shift, __m128i x, __m128i y) {
    if (powerOfTwo) {
        const __m128i at = _mm_or_si128(_mm_sll_epi32(_mm_and_si128(y, _mm_set1_epi32(s.maskV)), _mm_cvtsi32_si128(shift)),
                                        _mm_and_si128(x, _mm_set1_epi32(s.maskU)));
        return _mm_setr_epi32(int(s.texels[Lane<0>(at)]), int(s.texels[Lane<1>(at)]), int(s.texels[Lane<2>(at)]),
                              int(s.texels[Lane<3>(at)]));
    }
    return _mm_setr_epi32(int(s.At(Lane<0>(x), Lane<0>(y))), int(s.At(Lane<1>(x), Lane<1>(y))), int(s.At(Lane<2>(x), Lane<2>(y))),
                          int(s.At(Lane<3>(x), Lane<3>(y))));
}

// Four 16-bit values from lanes of 0..65535, in the low half.
RASTER_INLINE inline __m128i Narrow(__m128i v) {
    const __m128i signedHalves = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    return _mm_packs_epi32(signedHalves, signedHalves);
}

// Up to four 16-bit words at p widened to 32-bit lanes; lanes past n are 0.
RASTER_INLINE inline __m128i LoadWords(const uint16_t* p, int n) {
    if (n == 4)
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    // Gathered in a register: a store to memory and a wider load back would stall.
    uint64_t words = 0;
    for (int i = 0; i < n; ++i)
        words |= uint64_t(p[i]) << (16 * i);
    return _mm_unpacklo_epi16(_mm_cvtsi64_si128(int64_t(words)), _mm_setzero_si128());
}

// Stores the low 16 bits of the lanes selected by mask (all ones or zero) to p[0..n).
RASTER_INLINE inline void StoreWords(uint16_t* p, int n, __m128i values, __m128i mask) {
    const int bits = _mm_movemask_ps(_mm_castsi128_ps(mask));
    if (bits == 15) {  // all four: no need to wait for the words there
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), Narrow(values));
        return;
    }
    if (n == 4) {
        const __m128i m = _mm_packs_epi32(mask, mask), v = Narrow(values);
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, old)));
        return;
    }
    alignas(16) int32_t v[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), values);
    for (int i = 0; i < n; ++i)
        if (bits & (1 << i))
            p[i] = uint16_t(v[i]);
}

// The colours of four pixels in two registers of 16-bit lanes, each pixel's 32-bit lane holding
// blue (low half) and red (high half) in rb, and green and the texel's top byte (or 0) in gx: a
// texel 0x00RRGGBB splits into them with a mask and a shift, and the lanes stay in pixel order
// from texel to pixel.
struct Colours4 {
    __m128i rb, gx;
};

RASTER_INLINE inline Colours4 Split(__m128i texels) {
    // Green and the top byte are the high bytes of the two 16-bit halves.
    return {_mm_and_si128(texels, _mm_set1_epi32(0x00FF00FF)), _mm_srli_epi16(texels, 8)};
}

// A lane per pixel (0..256) in both halves of the lane.
RASTER_INLINE inline __m128i Doubled(__m128i w) {
    return _mm_or_si128(w, _mm_slli_epi32(w, 16));
}

// Four pixels' colours as 32-bit lanes of (c >> 3) << redShift | (c >> greenDrop) << 5 | c >> 3
// of red, green, blue: the 5-6-5 pixel with (11, 2), the 5-5-5 index of the inverse palette with
// (10, 3). Eight times the result first: the top five bits of blue in place and red's moved up by
// one multiply-add, green's top bits shifted into place beside them.
template <int RedShift, int GreenDrop>
RASTER_INLINE inline __m128i PackColours(Colours4 c) {
    const __m128i blueRed =
        _mm_madd_epi16(_mm_and_si128(c.rb, _mm_set1_epi32(0x00F800F8)), _mm_set1_epi32(int(1 | (1u << (16 + RedShift)))));
    const __m128i green = _mm_slli_epi32(_mm_and_si128(c.gx, _mm_set1_epi32((0xFF >> GreenDrop) << GreenDrop)), 8 - GreenDrop);
    return _mm_srli_epi32(_mm_or_si128(blueRed, green), 3);
}

// Sampler::Mix in 16-bit lanes. Each top and bottom sum is at most 255 * 256 and fits; the
// second step splits them into high and low bytes, t * (256 - wv) + b * wv = 256 A + B with A
// and B each fitting, and (256 A + B) >> 16 = (A + (B >> 8)) >> 8.
RASTER_INLINE inline __m128i MixPair(__m128i t00, __m128i t10, __m128i t01, __m128i t11, __m128i wu, __m128i wv) {
    const __m128i full = _mm_set1_epi16(256), low = _mm_set1_epi16(0xFF);
    const __m128i ru = _mm_sub_epi16(full, wu), rv = _mm_sub_epi16(full, wv);
    const __m128i top = _mm_add_epi16(_mm_mullo_epi16(t00, ru), _mm_mullo_epi16(t10, wu));
    const __m128i bottom = _mm_add_epi16(_mm_mullo_epi16(t01, ru), _mm_mullo_epi16(t11, wu));
    const __m128i a = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(top, 8), rv), _mm_mullo_epi16(_mm_srli_epi16(bottom, 8), wv));
    const __m128i b = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(top, low), rv), _mm_mullo_epi16(_mm_and_si128(bottom, low), wv));
    return _mm_srli_epi16(_mm_add_epi16(a, _mm_srli_epi16(b, 8)), 8);
}

// unsigned(a * b) / 255 in 16-bit lanes of 0..255: the product fits 16 bits, and for every x
// of 16 bits, x / 255 is (x * 0x8081) >> 23.
RASTER_INLINE inline __m128i ModulatePair(__m128i a, __m128i b) {
    return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(a, b), _mm_set1_epi16(short(0x8081))), 7);
}

// PixelOut::Blend on 16-bit lanes: each factor is one of source, destination or 255 (the
// weights are 0 or 1 and at most one is 1); source times factor plus destination times factor is
// one multiply-add of 16-bit lanes, and the sum, below 2^24, divided by 255 in float truncates to
// the integer quotient.
struct BlendPairs {
    __m128i srcS, srcD, srcK, destS, destD, destK;
    explicit BlendPairs(const TriangleSetup& g)
        : srcS(_mm_set1_epi16(short(-g.srcWeights[0]))),
          srcD(_mm_set1_epi16(short(-g.srcWeights[1]))),
          srcK(_mm_set1_epi16(short(-g.srcWeights[2] & 255))),
          destS(_mm_set1_epi16(short(-g.destWeights[0]))),
          destD(_mm_set1_epi16(short(-g.destWeights[1]))),
          destK(_mm_set1_epi16(short(-g.destWeights[2] & 255))) {}
    RASTER_INLINE static __m128i Quotient(__m128i sum) {
        const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(_mm_add_epi32(sum, _mm_set1_epi32(127))), _mm_set1_ps(255.0f));
        return _mm_cvttps_epi32(_mm_min_ps(q, _mm_set1_ps(255.0f)));
    }
    RASTER_INLINE __m128i operator()(__m128i src, __m128i dst) const {
        const __m128i fs = _mm_or_si128(_mm_or_si128(_mm_and_si128(src, srcS), _mm_and_si128(dst, srcD)), srcK);
        const __m128i fd = _mm_or_si128(_mm_or_si128(_mm_and_si128(src, destS), _mm_and_si128(dst, destD)), destK);
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(src, dst), _mm_unpacklo_epi16(fs, fd));
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(src, dst), _mm_unpackhi_epi16(fs, fd));
        return _mm_packs_epi32(Quotient(lo), Quotient(hi));
    }
};

// PackColours of texels (0x00RRGGBB, the key bit left out) as they are, without widening them:
// each channel's top bits moved into place; on four lanes (__m128i) or eight (__m256i, in the
// routines built for AVX2), in place (a function compiled for SSE2 alone may not take or return
// 256-bit vectors by value).
template <int RedShift, int GreenDrop, class Vector>
RASTER_INLINE inline const Vector& PackTexels(Vector& v) {
    typedef uint32_t Lanes __attribute__((vector_size(sizeof(Vector))));
    const Lanes t = Lanes(v);
    v = Vector(((t >> (19 - RedShift)) & (0x1Fu << RedShift)) | ((t >> (3 + GreenDrop)) & (((1u << (8 - GreenDrop)) - 1) << 5)) |
               ((t >> 3) & 0x1Fu));
    return v;
}

inline bool SteadyColour(const TriangleSetup& g) {
    return g.ddx[kR] == 0.0f && g.ddx[kG] == 0.0f && g.ddx[kB] == 0.0f;
}

// Four pixels of a row at a time, the same values as DrawRows: the attributes are stepped by ddx
// one pixel after another exactly as there (lane by lane, in the same order), and the conversions
// from float to integer, the Z test, the texel filter, MODULATE, blending and the packing of the
// four pixels are done at once in integer or exact float arithmetic. Four pixels that all fail
// the Z test go no further. The routines that draw eight at a time draw the ends of their rows
// with these.
template <int Bits, int Tex, bool Modulate, bool Blend, bool ZTest, bool ZWrite>
struct FourPixels {
    static constexpr bool kTextured = Tex != kUntextured;
    static constexpr bool kColour = !kTextured || Modulate;
    static constexpr bool kDepth = ZTest || ZWrite;
    // Texels drawn as they are (nearest, DECAL, no blending) are packed straight from the texel.
    static constexpr bool kTexelsAsTheyAre = Tex == kNearest && !Modulate && !Blend;
    // Locals of the routine: the pixel stores may alias anything reached through a pointer.
    Sampler sampler;
    const uint8_t* inverse;
    const PALETTEENTRY* palette;
    BlendPairs blend;
    float texW, texH;
    bool powerOfTwo;
    int shift;
    float x0, y0;
    // The colour does not change along a row (ddx of red, green and blue are 0, as for a flat
    // shaded or evenly lit triangle): every pixel of a span has the colour of its first, since
    // adding a zero changes no value the quantisation can tell apart (at most the sign of a zero).
    bool steadyColour;
    int texelGroup;
    // The colour key of the triangle, and its Z function: equal, or else less (zBias 0) or less
    // or equal (zBias 1: depth - 1 < stored), on depths of 0..65535 in 32-bit lanes.
    bool keyed, zEqual;
    int x1;  // the target's right edge: four whole pixels may be read and written before it
    __m128i zBias;
    __m128 dzwuv, drgb, dyzwuv, dyrgb, attr0zwuv, attr0rgb;

    explicit FourPixels(const TriangleSetup& g)
        : sampler(g.sampler),
          inverse(g.t->inverse),
          palette(g.t->palette),
          blend(g),
          texW(float(sampler.width)),
          texH(float(sampler.height)),
          powerOfTwo(sampler.maskU >= 0 && sampler.maskV >= 0),
          shift(powerOfTwo ? __builtin_ctz(unsigned(sampler.width)) : 0),
          x0(g.x0),
          y0(g.y0),
          steadyColour(SteadyColour(g)),
          texelGroup(g.texelGroup),
          keyed(kTextured && g.keyed),
          zEqual(g.zMode == kZEqual),
          x1(g.t->x1),
          zBias(_mm_set1_epi32(g.zMode == kZLessEqual ? 1 : 0)),
          dzwuv(_mm_setr_ps(g.ddx[kZ], g.ddx[kW], g.ddx[kU], g.ddx[kV])),
          drgb(_mm_setr_ps(g.ddx[kB], g.ddx[kG], g.ddx[kR], 0.0f)),
          dyzwuv(_mm_setr_ps(g.ddy[kZ], g.ddy[kW], g.ddy[kU], g.ddy[kV])),
          dyrgb(_mm_setr_ps(g.ddy[kB], g.ddy[kG], g.ddy[kR], 0.0f)),
          attr0zwuv(_mm_setr_ps(g.attr0[kZ], g.attr0[kW], g.attr0[kU], g.attr0[kV])),
          attr0rgb(_mm_setr_ps(g.attr0[kB], g.attr0[kG], g.attr0[kR], 0.0f)) {}

    // The values of SpanStart at the first pixel of a span, four at a time (the same products and
    // sums lane by lane): depth, w, u / w, v / w, and blue, green, red; and that colour at four
    // pixels, which is every pixel's where the colour is steady.
    RASTER_INLINE void Start(int y, int xs, __m128& zwuv, __m128& rgb, Colours4& steady) const {
        const float fx = float(xs) + 0.5f - x0, fy = float(y) + 0.5f - y0;
        zwuv = rgb = _mm_setzero_ps();
        steady = {_mm_setzero_si128(), _mm_setzero_si128()};
        if constexpr (kDepth || kTextured)
            zwuv = _mm_add_ps(_mm_add_ps(attr0zwuv, _mm_mul_ps(dzwuv, _mm_set1_ps(fx))), _mm_mul_ps(dyzwuv, _mm_set1_ps(fy)));
        if constexpr (kColour) {
            rgb = _mm_add_ps(_mm_add_ps(attr0rgb, _mm_mul_ps(drgb, _mm_set1_ps(fx))), _mm_mul_ps(dyrgb, _mm_set1_ps(fy)));
            const __m128i c = Quantise(rgb, _mm_set1_ps(255.0f));  // blue, green, red, 0
            // As 16-bit lanes blue, red, green, 0: the first two are rb, the others gx.
            const __m128i words = _mm_shufflelo_epi16(_mm_packs_epi32(c, c), _MM_SHUFFLE(3, 1, 2, 0));
            steady = {_mm_shuffle_epi32(words, 0x00), _mm_shuffle_epi32(words, 0x55)};
        }
    }

    // Draws pixels x to x + n - 1 (n of 1 to 4) of a row and steps zwuv and rgb past them; with
    // stepped texel positions, those of lanes lane0 to lane0 + 3 of the group. Where all four lie
    // inside the target, their depths and 16-bit pixels are read and written whole, those not
    // drawn written back as they were.
    RASTER_INLINE void operator()(uint8_t* row, uint16_t* zrow, int x, int n, __m128& zwuv, __m128& rgb,
                                  Colours4 steady, TexelGroup group, int lane0) const {
        const int span = x + 4 <= x1 ? 4 : n;  // the depths and 16-bit pixels read and written
        __m128i draw = n == 4 ? _mm_set1_epi32(-1) : _mm_cmplt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(n));
        __m128i zv = _mm_setzero_si128();
        // Both steppings go on for every four pixels, drawn or not.
        __m128 c0 = _mm_setzero_ps(), c1 = c0, c2 = c0, c3 = c0, p0 = c0, p1 = c0, p2 = c0, p3 = c0;
        if constexpr (kColour) {
            if (!steadyColour) {
                c0 = rgb, c1 = _mm_add_ps(c0, drgb), c2 = _mm_add_ps(c1, drgb), c3 = _mm_add_ps(c2, drgb);
                rgb = _mm_add_ps(c3, drgb);
            }
        }
        if constexpr (kDepth || kTextured) {
            p0 = zwuv, p1 = _mm_add_ps(p0, dzwuv), p2 = _mm_add_ps(p1, dzwuv), p3 = _mm_add_ps(p2, dzwuv);
            zwuv = _mm_add_ps(p3, dzwuv);
            _MM_TRANSPOSE4_PS(p0, p1, p2, p3);  // now depth, w, u / w, v / w of the four pixels
        }
        if constexpr (kDepth)
            zv = Quantise(_mm_mul_ps(p0, _mm_set1_ps(65535.0f)), _mm_set1_ps(65535.0f));
        if constexpr (ZTest) {
            const __m128i stored = LoadWords(zrow + x, span);
            if (zEqual)
                draw = _mm_and_si128(draw, _mm_cmpeq_epi32(zv, stored));
            else
                draw = _mm_and_si128(draw, _mm_cmplt_epi32(_mm_sub_epi32(zv, zBias), stored));
            if (_mm_movemask_ps(_mm_castsi128_ps(draw)) == 0)
                return;
        }
        Colours4 out{_mm_setzero_si128(), _mm_setzero_si128()};  // the colours drawn
        __m128i texels = out.rb;  // with kTexelsAsTheyAre, the texels instead
        if constexpr (kColour) {
            if (steadyColour) {
                out = steady;
            } else {
                _MM_TRANSPOSE4_PS(c0, c1, c2, c3);  // now blue, green, red, 0 of the four pixels
                const __m128 top = _mm_set1_ps(255.0f);
                out = {_mm_or_si128(Quantise(c0, top), _mm_slli_epi32(Quantise(c2, top), 16)), Quantise(c1, top)};
            }
        }
        if constexpr (kTextured) {
            __m128 fu, fv;
            if (texelGroup) {
                const __m128 lanes = _mm_loadu_ps(kLanes + lane0);
                fu = _mm_add_ps(_mm_set1_ps(group.u), _mm_mul_ps(_mm_set1_ps(group.du), lanes));
                fv = _mm_add_ps(_mm_set1_ps(group.v), _mm_mul_ps(_mm_set1_ps(group.dv), lanes));
                if (!group.inRange) {
                    fu = InRangeLanes(fu);
                    fv = InRangeLanes(fv);
                }
            } else {
                const __m128 iw = _mm_and_ps(_mm_cmpneq_ps(p1, _mm_setzero_ps()), _mm_div_ps(_mm_set1_ps(1.0f), p1));
                fu = ScaledLanes(_mm_mul_ps(p2, iw), texW);
                fv = ScaledLanes(_mm_mul_ps(p3, iw), texH);
            }
            // Positions of at least half a texel are floored by truncation alone.
            const bool truncates = texelGroup && group.atLeastHalf;
            const __m128i key = _mm_set1_epi32(int(kTexelKeyed));
            Colours4 tc{_mm_setzero_si128(), _mm_setzero_si128()};  // the texel colours
            if constexpr (Tex == kNearest) {
                const __m128i tu = truncates ? _mm_cvttps_epi32(fu) : FloorLanes(fu);
                const __m128i tv = truncates ? _mm_cvttps_epi32(fv) : FloorLanes(fv);
                texels = Gather(sampler, powerOfTwo, shift, tu, tv);
                if (keyed)
                    draw = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(texels, key), key), draw);
                if constexpr (!kTexelsAsTheyAre)
                    tc = Split(texels);
            } else {
                if (keyed) {
                    const __m128i nearest = Gather(sampler, powerOfTwo, shift, FloorLanes(fu), FloorLanes(fv));
                    draw = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(nearest, key), key), draw);
                }
                const __m128 half = _mm_set1_ps(0.5f), scale = _mm_set1_ps(256.0f);
                const __m128 bu = _mm_sub_ps(fu, half), bv = _mm_sub_ps(fv, half);
                const __m128i iu = truncates ? _mm_cvttps_epi32(bu) : FloorLanes(bu);
                const __m128i iv = truncates ? _mm_cvttps_epi32(bv) : FloorLanes(bv);
                const __m128i wu = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(bu, _mm_cvtepi32_ps(iu)), scale));
                const __m128i wv = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(bv, _mm_cvtepi32_ps(iv)), scale));
                const __m128i one = _mm_set1_epi32(1), iu1 = _mm_add_epi32(iu, one), iv1 = _mm_add_epi32(iv, one);
                __m128i t00, t10, t01, t11;  // the texels above left, above right, below left, below right
                const __m128i maskU = _mm_set1_epi32(sampler.maskU);
                if (powerOfTwo && _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(iu, maskU), maskU))) == 0) {
                    // No texel pair wraps round: each is one 8-byte read within a texel row.
                    const __m128i column = _mm_and_si128(iu, maskU), maskV = _mm_set1_epi32(sampler.maskV);
                    const __m128i count = _mm_cvtsi32_si128(shift);
                    const __m128i above = _mm_or_si128(_mm_sll_epi32(_mm_and_si128(iv, maskV), count), column);
                    const __m128i below = _mm_or_si128(_mm_sll_epi32(_mm_and_si128(iv1, maskV), count), column);
                    const uint32_t* const texels = sampler.texels;
                    auto pair = [texels](int at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + at)); };
                    // Left texels of pixels 0 and 1, then their right ones; and so on.
                    const __m128i top01 = _mm_unpacklo_epi32(pair(Lane<0>(above)), pair(Lane<1>(above)));
                    const __m128i top23 = _mm_unpacklo_epi32(pair(Lane<2>(above)), pair(Lane<3>(above)));
                    const __m128i bottom01 = _mm_unpacklo_epi32(pair(Lane<0>(below)), pair(Lane<1>(below)));
                    const __m128i bottom23 = _mm_unpacklo_epi32(pair(Lane<2>(below)), pair(Lane<3>(below)));
                    t00 = _mm_unpacklo_epi64(top01, top23);
                    t10 = _mm_unpackhi_epi64(top01, top23);
                    t01 = _mm_unpacklo_epi64(bottom01, bottom23);
                    t11 = _mm_unpackhi_epi64(bottom01, bottom23);
                } else {
                    t00 = Gather(sampler, powerOfTwo, shift, iu, iv);
                    t10 = Gather(sampler, powerOfTwo, shift, iu1, iv);
                    t01 = Gather(sampler, powerOfTwo, shift, iu, iv1);
                    t11 = Gather(sampler, powerOfTwo, shift, iu1, iv1);
                }
                const Colours4 c00 = Split(t00), c10 = Split(t10), c01 = Split(t01), c11 = Split(t11);
                const __m128i weightU = Doubled(wu), weightV = Doubled(wv);
                tc = {MixPair(c00.rb, c10.rb, c01.rb, c11.rb, weightU, weightV), MixPair(c00.gx, c10.gx, c01.gx, c11.gx, weightU, weightV)};
            }
            if constexpr (Modulate)
                out = {ModulatePair(tc.rb, out.rb), ModulatePair(tc.gx, out.gx)};
            else
                out = tc;
        }
        const int drawBits = _mm_movemask_ps(_mm_castsi128_ps(draw));
        if (drawBits == 0)
            return;
        if constexpr (Bits == 16) {
            uint16_t* const pixels = reinterpret_cast<uint16_t*>(row) + x;
            if constexpr (Blend) {
                // The 5-6-5 pixels widened to eight bits a channel.
                const __m128i d = LoadWords(pixels, span);
                const __m128i m5 = _mm_set1_epi32(0x1F), m6 = _mm_set1_epi32(0x3F);
                const __m128i r5 = _mm_and_si128(_mm_srli_epi32(d, 11), m5), g6 = _mm_and_si128(_mm_srli_epi32(d, 5), m6);
                const __m128i b5 = _mm_and_si128(d, m5);
                const __m128i r8 = _mm_or_si128(_mm_slli_epi32(r5, 3), _mm_srli_epi32(r5, 2));
                const __m128i g8 = _mm_or_si128(_mm_slli_epi32(g6, 2), _mm_srli_epi32(g6, 4));
                const __m128i b8 = _mm_or_si128(_mm_slli_epi32(b5, 3), _mm_srli_epi32(b5, 2));
                out = {blend(out.rb, _mm_or_si128(_mm_slli_epi32(r8, 16), b8)), blend(out.gx, g8)};
            }
            StoreWords(pixels, span, kTexelsAsTheyAre ? PackTexels<11, 2>(texels) : PackColours<11, 2>(out), draw);
        } else {
            if constexpr (Blend) {
                alignas(16) uint32_t dst[4] = {0, 0, 0, 0};
                for (int i = 0; i < n; ++i) {
                    const PALETTEENTRY& e = palette[row[x + i]];
                    dst[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
                }
                const Colours4 d = Split(_mm_load_si128(reinterpret_cast<const __m128i*>(dst)));
                out = {blend(out.rb, d.rb), blend(out.gx, d.gx)};
            }
            alignas(16) int32_t index[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(index), kTexelsAsTheyAre ? PackTexels<10, 3>(texels) : PackColours<10, 3>(out));
            for (int i = 0; i < n; ++i)
                if (drawBits & (1 << i))
                    row[x + i] = inverse[index[i]];
        }
        if constexpr (ZWrite)
            StoreWords(zrow + x, span, zv, draw);
    }
};

// The rows of one triangle four pixels at a time.
template <int Bits, int Tex, bool Modulate, bool Blend, bool ZTest, bool ZWrite>
void DrawRowsVector(const TriangleSetup& g) {
    const FourPixels<Bits, Tex, Modulate, Blend, ZTest, ZWrite> four(g);
    const RasterTarget& t = *g.t;
    ForEachRow(g, [&](int y, int xs, int xe) {
        __m128 zwuv, rgb;
        Colours4 steady;
        four.Start(y, xs, zwuv, rgb, steady);
        uint8_t* row = t.pixels + size_t(y) * size_t(t.pitch);
        uint16_t* zrow = four.kDepth ? t.z + size_t(y) * size_t(t.zPitch) : nullptr;
        TexelSteps steps(g, y, xs);
        TexelGroup group{0.0f, 0.0f, 0.0f, 0.0f, false, false};
        const int groupMask = four.texelGroup - 1;
        for (int x = xs; x <= xe; x += 4) {
            const int lane = (x - xs) & groupMask;
            if (four.kTextured && four.texelGroup && lane == 0)
                group = steps.Next(x, xe);
            four(row, zrow, x, std::min(4, xe - x + 1), zwuv, rgb, steady, group, lane);
        }
    });
}
#endif

#if RASTER_AVX2
// Eight pixels at a time with AVX2, for processors that have it (the routines are picked when the
// processor says so). The same arithmetic as FourPixels on lanes twice as wide. Colours go in two
// registers of four pixels each, as 16-bit lanes in the order of a texel's bytes: pixels 0, 1, 4
// and 5 in one (a group), 2, 3, 6 and 7 in the other, which is the order in which the 128-bit
// halves of the AVX2 instructions pack and unpack them.
#pragma GCC push_options
#if RASTER_ROWS_AVX512
// The same routines for processors with AVX-512 (F, VL and BW), built in units of their own: still
// eight pixels in 256-bit vectors, but with the 32 vector registers of that encoding, which keep
// more of the routines' constants and intermediate colours out of memory, its three-way logic
// instructions, and (below) its mask registers for the mix's carry and for stores of some lanes.
// The large-triangle scene draws 4% faster at 16 bits, 6% at 8.
#pragma GCC target("avx2,avx512f,avx512vl,avx512bw")
#else
#pragma GCC target("avx2")
#endif

RASTER_INLINE inline __m256i Quantise8(__m256 v, __m256 top) {
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), top));
}

// FloorInt of lanes within +-1e8 (as ScaledLanes8 leaves them): the floor is a whole number
// that converts exactly.
RASTER_INLINE inline __m256i FloorLanes8(__m256 f) {
    return _mm256_cvttps_epi32(_mm256_floor_ps(f));
}

// InRange and Scaled on eight lanes: |f| < 1e8 is false for NaN as both comparisons are.
RASTER_INLINE inline __m256 InRangeLanes8(__m256 f) {
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), f);
    return _mm256_and_ps(f, _mm256_cmp_ps(magnitude, _mm256_set1_ps(1.0e8f), _CMP_LT_OQ));
}

RASTER_INLINE inline __m256 ScaledLanes8(__m256 t, float n) {
    return InRangeLanes8(_mm256_mul_ps(t, _mm256_set1_ps(n)));
}

// Eight texels at the wrapped positions (x, y) of eight lanes.
RASTER_INLINE inline __m256i Gather8(const Sampler& s, bool powerOfTwo, int shift, __m256i x, __m256i y) {
    if (powerOfTwo) {
        const __m256i at = _mm256_or_si256(_mm256_sll_epi32(_mm256_and_si256(y, _mm256_set1_epi32(s.maskV)), _mm_cvtsi32_si128(shift)),
                                           _mm256_and_si256(x, _mm256_set1_epi32(s.maskU)));
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(s.texels), at, 4);
    }
    const __m128i x0 = _mm256_castsi256_si128(x), x1 = _mm256_extracti128_si256(x, 1);
    const __m128i y0 = _mm256_castsi256_si128(y), y1 = _mm256_extracti128_si256(y, 1);
    return _mm256_setr_epi32(int(s.At(Lane<0>(x0), Lane<0>(y0))), int(s.At(Lane<1>(x0), Lane<1>(y0))),
                             int(s.At(Lane<2>(x0), Lane<2>(y0))), int(s.At(Lane<3>(x0), Lane<3>(y0))),
                             int(s.At(Lane<0>(x1), Lane<0>(y1))), int(s.At(Lane<1>(x1), Lane<1>(y1))),
                             int(s.At(Lane<2>(x1), Lane<2>(y1))), int(s.At(Lane<3>(x1), Lane<3>(y1))));
}

// The colours of eight pixels, laid out as Colours4 lays out four.
struct Colours8 {
    __m256i rb, gx;
};

RASTER_INLINE inline Colours8 Split8(__m256i texels) {
    // Green and the top byte are the high bytes of the two 16-bit halves.
    return {_mm256_and_si256(texels, _mm256_set1_epi32(0x00FF00FF)), _mm256_srli_epi16(texels, 8)};
}

// The colour of four pixels at all eight.
RASTER_INLINE inline Colours8 Steady8(Colours4 c) {
    return {_mm256_broadcastsi128_si256(c.rb), _mm256_broadcastsi128_si256(c.gx)};
}

// A lane per pixel (0..256) in both halves of the lane.
RASTER_INLINE inline __m256i Doubled8(__m256i w) {
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// MixPair on 16-bit lanes. The second step as whole products: (t * (256 - wv) + b * wv) >> 16 is
// the sum of the high halves of the two products, and one more where their low halves carry.
RASTER_INLINE inline __m256i MixPair8(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i wu, __m256i wv) {
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i ru = _mm256_sub_epi16(full, wu), rv = _mm256_sub_epi16(full, wv);
    const __m256i top = _mm256_add_epi16(_mm256_mullo_epi16(t00, ru), _mm256_mullo_epi16(t10, wu));
    const __m256i bottom = _mm256_add_epi16(_mm256_mullo_epi16(t01, ru), _mm256_mullo_epi16(t11, wu));
    const __m256i lowTop = _mm256_mullo_epi16(top, rv), lowSum = _mm256_add_epi16(lowTop, _mm256_mullo_epi16(bottom, wv));
    const __m256i high = _mm256_add_epi16(_mm256_mulhi_epu16(top, rv), _mm256_mulhi_epu16(bottom, wv));
#if RASTER_ROWS_AVX512
    // One more where lowSum wrapped below lowTop.
    return _mm256_mask_add_epi16(high, _mm256_cmplt_epu16_mask(lowSum, lowTop), high, _mm256_set1_epi16(1));
#else
    // All ones where lowSum did not wrap below lowTop, 0 where it carried.
    const __m256i noCarry = _mm256_cmpeq_epi16(_mm256_max_epu16(lowSum, lowTop), lowSum);
    return _mm256_add_epi16(high, _mm256_add_epi16(noCarry, _mm256_set1_epi16(1)));
#endif
}

// ModulatePair8 before its last shift: 128 times the result, and less than 128 more.
RASTER_INLINE inline __m256i ModulatedScaled8(__m256i a, __m256i b) {
    return _mm256_mulhi_epu16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(short(0x8081)));
}

RASTER_INLINE inline __m256i ModulatePair8(__m256i a, __m256i b) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(short(0x8081))), 7);
}

struct BlendPairs8 {
    __m256i srcS, srcD, srcK, destS, destD, destK;
    explicit BlendPairs8(const TriangleSetup& g)
        : srcS(_mm256_set1_epi16(short(-g.srcWeights[0]))),
          srcD(_mm256_set1_epi16(short(-g.srcWeights[1]))),
          srcK(_mm256_set1_epi16(short(-g.srcWeights[2] & 255))),
          destS(_mm256_set1_epi16(short(-g.destWeights[0]))),
          destD(_mm256_set1_epi16(short(-g.destWeights[1]))),
          destK(_mm256_set1_epi16(short(-g.destWeights[2] & 255))) {}
    RASTER_INLINE static __m256i Quotient(__m256i sum) {
        const __m256 q = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(sum, _mm256_set1_epi32(127))), _mm256_set1_ps(255.0f));
        return _mm256_cvttps_epi32(_mm256_min_ps(q, _mm256_set1_ps(255.0f)));
    }
    RASTER_INLINE __m256i operator()(__m256i src, __m256i dst) const {
        const __m256i fs = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(src, srcS), _mm256_and_si256(dst, srcD)), srcK);
        const __m256i fd = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(src, destS), _mm256_and_si256(dst, destD)), destK);
        const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(src, dst), _mm256_unpacklo_epi16(fs, fd));
        const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(src, dst), _mm256_unpackhi_epi16(fs, fd));
        return _mm256_packs_epi32(Quotient(lo), Quotient(hi));
    }
};

// PackColours on eight pixels, of channels given 2^Scale times (MODULATE leaves them 128 times
// before its last shift, which this takes instead).
template <int RedShift, int GreenDrop, int Scale = 0>
RASTER_INLINE inline __m256i PackColours8(Colours8 c) {
    const __m256i blueRed = _mm256_madd_epi16(_mm256_and_si256(c.rb, _mm256_set1_epi32(0x00F800F8 << Scale)),
                                              _mm256_set1_epi32(int(1 | (1u << (16 + RedShift)))));
    const __m256i green =
        _mm256_slli_epi32(_mm256_and_si256(c.gx, _mm256_set1_epi32(((0xFF >> GreenDrop) << GreenDrop) << Scale)), 8 - GreenDrop);
    return _mm256_srli_epi32(_mm256_or_si256(blueRed, green), 3 + Scale);
}

// Eight lanes of 0..65535 as eight 16-bit words.
RASTER_INLINE inline __m128i Narrow8(__m256i v) {
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), _MM_SHUFFLE(3, 1, 2, 0)));
}

#if RASTER_ROWS_AVX512
// The first n of eight lanes.
RASTER_INLINE inline __mmask8 FirstLanes8(int n) {
    return __mmask8((1u << n) - 1);
}
#endif

// Up to eight 16-bit words at p (n of 5 to 8) widened to 32-bit lanes; lanes past n are 0.
RASTER_INLINE inline __m256i LoadWords8(const uint16_t* p, int n) {
    if (n == 8)
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
#if RASTER_ROWS_AVX512
    // A masked load reads nothing past n.
    return _mm256_cvtepu16_epi32(_mm_maskz_loadu_epi16(FirstLanes8(n), p));
#endif
    uint64_t high = 0;  // gathered in a register, as LoadWords does
    for (int i = 4; i < n; ++i)
        high |= uint64_t(p[i]) << (16 * (i - 4));
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(low, _mm_cvtsi64_si128(int64_t(high))));
}

// Stores the low 16 bits of the lanes selected by mask (all ones or zero) to p[0..n).
RASTER_INLINE inline void StoreWords8(uint16_t* p, int n, __m256i values, __m256i mask) {
    const __m128i v = Narrow8(values);
    const int bits = _mm256_movemask_ps(_mm256_castsi256_ps(mask));
#if RASTER_ROWS_AVX512
    // A masked store writes only the lanes selected, and touches nothing past n.
    if (bits != 0xFF || n < 8) {
        _mm_mask_storeu_epi16(p, __mmask8(bits) & FirstLanes8(n), v);
        return;
    }
#endif
    if (n < 8) {
        alignas(16) uint16_t words[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(words), v);
        for (int i = 0; i < n; ++i)
            if (bits & (1 << i))
                p[i] = words[i];
        return;
    }
    if (bits != 0xFF) {
        const __m128i m = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packs_epi32(mask, mask), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, old)));
        return;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Up to eight bytes at p (n of 1 to 8) as the low bytes of a word; bytes past n are 0.
RASTER_INLINE inline uint64_t LoadBytes8(const uint8_t* p, int n) {
    if (n == 8)
        return uint64_t(_mm_cvtsi128_si64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}

// The low n bytes of v (n of 1 to 8) to p.
RASTER_INLINE inline void StoreBytes8(uint8_t* p, int n, uint64_t v) {
    if (n == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvtsi64_si128(int64_t(v)));
        return;
    }
    for (int i = 0; i < n; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The low bytes of eight 32-bit lanes as a word, lane i in byte i.
RASTER_INLINE inline uint64_t LowBytes8(__m256i v) {
    const __m256i picked = _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                    0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const uint32_t low = uint32_t(_mm256_cvtsi256_si32(picked));
    const uint32_t high = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(picked, 1)));
    return uint64_t(low) | (uint64_t(high) << 32);
}

// The inverse palette's entries at eight 5-5-5 indices, in the low bytes of the lanes: read as
// the aligned four bytes that hold each, which lie inside the 32768-byte table wherever it
// starts, and shifted down.
RASTER_INLINE inline __m256i InverseLookup8(const uint8_t* inverse, __m256i index) {
    const __m256i at = _mm256_andnot_si256(_mm256_set1_epi32(3), index);
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(inverse), at, 1);
    return _mm256_srlv_epi32(words, _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(3)), 3));
}

// Eight pixels between the reads of their texels and the rest of their drawing (EightPixels).
struct Pending8 {
    uint8_t* row;  // the pixels' row and depths' row
    uint16_t* zrow;
    int x, span;
    bool any;  // some pixel passed the Z test
    __m256i draw, zv;
    Colours8 out;  // the colours drawn, before the texels
    // The texels read: nearest, or above, above right, below and below right; and the bilinear
    // weights.
    __m256i texels[4], wu, wv;
};

template <int Bits, int Tex, bool Modulate, bool Blend, bool ZTest, bool ZWrite>
struct EightPixels {
    static constexpr bool kTextured = Tex != kUntextured;
    static constexpr bool kColour = !kTextured || Modulate;
    static constexpr bool kDepth = ZTest || ZWrite;
    static constexpr bool kTexelsAsTheyAre = Tex == kNearest && !Modulate && !Blend;  // as in FourPixels
    // Modulated colours go to the pack 128 times as they are (ModulatedScaled8).
    static constexpr bool kModulateScaled = kTextured && Modulate && !Blend;
    static constexpr int kScale = kModulateScaled ? 7 : 0;
    Sampler sampler;
    const uint8_t* inverse;
    const PALETTEENTRY* palette;
    BlendPairs8 blend;
    float texW, texH;
    bool powerOfTwo;
    int shift;
    bool steadyColour;  // as in FourPixels
    int texelGroup;
    bool keyed, zEqual;  // as in FourPixels
    int x1;  // the target's right edge: eight whole pixels may be read and written before it
    __m256i zBias;
    __m128 dzwuv, drgb;

    explicit EightPixels(const TriangleSetup& g)
        : sampler(g.sampler),
          inverse(g.t->inverse),
          palette(g.t->palette),
          blend(g),
          texW(float(sampler.width)),
          texH(float(sampler.height)),
          powerOfTwo(sampler.maskU >= 0 && sampler.maskV >= 0),
          shift(powerOfTwo ? __builtin_ctz(unsigned(sampler.width)) : 0),
          steadyColour(SteadyColour(g)),
          texelGroup(g.texelGroup),
          keyed(kTextured && g.keyed),
          zEqual(g.zMode == kZEqual),
          x1(g.t->x1),
          zBias(_mm256_set1_epi32(g.zMode == kZLessEqual ? 1 : 0)),
          dzwuv(_mm_setr_ps(g.ddx[kZ], g.ddx[kW], g.ddx[kU], g.ddx[kV])),
          drgb(_mm_setr_ps(g.ddx[kB], g.ddx[kG], g.ddx[kR], 0.0f)) {}

    // Begins pixels x to x + n - 1 (n of 5 to 8) of a row and steps zwuv and rgb past eight; with
    // stepped texel positions, those of pixels lane0 to lane0 + 7 of the group: their colours,
    // the Z test and the texel reads. Finish draws them. Where all eight lie inside the target
    // they are read and written whole, those not drawn written back as they were (a row's end
    // costs no more than its middle).
    RASTER_INLINE Pending8 Fetch(uint8_t* row, uint16_t* zrow, int x, int n, __m128& zwuv, __m128& rgb, Colours8 steady,
                                 TexelGroup group, int lane0) const {
        Pending8 f = Nothing();
        f.row = row, f.zrow = zrow, f.x = x;
        const int span = f.span = x + 8 <= x1 ? 8 : n;  // the pixels read and written
        __m256i& draw = f.draw;
        draw = n == 8 ? _mm256_set1_epi32(-1) : _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        __m256i& zv = f.zv;
        // Both steppings go on for every eight pixels, drawn or not (unrolled by hand: as a loop
        // the compiler keeps the steps in memory). A steady colour is the same at every pixel;
        // the colours are quantised here, where they are stepped, so that only the result is
        // kept past the Z test.
        Colours8& out = f.out;  // the colours drawn
        if constexpr (kColour) {
            if (steadyColour) {
                out = steady;
            } else {
                const __m128 c0 = rgb, c1 = _mm_add_ps(c0, drgb), c2 = _mm_add_ps(c1, drgb), c3 = _mm_add_ps(c2, drgb);
                const __m128 c4 = _mm_add_ps(c3, drgb), c5 = _mm_add_ps(c4, drgb), c6 = _mm_add_ps(c5, drgb);
                const __m128 c7 = _mm_add_ps(c6, drgb);
                rgb = _mm_add_ps(c7, drgb);
                // Transposed: blue, green and red of the eight pixels.
                const __m256 q0 = _mm256_set_m128(c4, c0), q1 = _mm256_set_m128(c5, c1);
                const __m256 q2 = _mm256_set_m128(c6, c2), q3 = _mm256_set_m128(c7, c3);
                const __m256 bg01 = _mm256_unpacklo_ps(q0, q1), bg23 = _mm256_unpacklo_ps(q2, q3);
                const __m256 r01 = _mm256_unpackhi_ps(q0, q1), r23 = _mm256_unpackhi_ps(q2, q3);
                const __m256 top = _mm256_set1_ps(255.0f);
                const __m256i blue = Quantise8(_mm256_shuffle_ps(bg01, bg23, _MM_SHUFFLE(1, 0, 1, 0)), top);
                const __m256i red = Quantise8(_mm256_shuffle_ps(r01, r23, _MM_SHUFFLE(1, 0, 1, 0)), top);
                out = {_mm256_or_si256(blue, _mm256_slli_epi32(red, 16)), Quantise8(_mm256_shuffle_ps(bg01, bg23, _MM_SHUFFLE(3, 2, 3, 2)), top)};
            }
        }
        __m128 p[8];
        __m256 depth = _mm256_setzero_ps(), w = depth, u = depth, v = depth;
        if constexpr (kDepth || kTextured) {
            p[0] = zwuv, p[1] = _mm_add_ps(p[0], dzwuv), p[2] = _mm_add_ps(p[1], dzwuv), p[3] = _mm_add_ps(p[2], dzwuv);
            p[4] = _mm_add_ps(p[3], dzwuv), p[5] = _mm_add_ps(p[4], dzwuv), p[6] = _mm_add_ps(p[5], dzwuv);
            p[7] = _mm_add_ps(p[6], dzwuv), zwuv = _mm_add_ps(p[7], dzwuv);
            // Transposed: depth, w, u / w and v / w of the eight pixels.
            const __m256 q0 = _mm256_set_m128(p[4], p[0]), q1 = _mm256_set_m128(p[5], p[1]);
            const __m256 q2 = _mm256_set_m128(p[6], p[2]), q3 = _mm256_set_m128(p[7], p[3]);
            const __m256 zw01 = _mm256_unpacklo_ps(q0, q1), zw23 = _mm256_unpacklo_ps(q2, q3);
            const __m256 uv01 = _mm256_unpackhi_ps(q0, q1), uv23 = _mm256_unpackhi_ps(q2, q3);
            depth = _mm256_shuffle_ps(zw01, zw23, _MM_SHUFFLE(1, 0, 1, 0));
            w = _mm256_shuffle_ps(zw01, zw23, _MM_SHUFFLE(3, 2, 3, 2));
            u = _mm256_shuffle_ps(uv01, uv23, _MM_SHUFFLE(1, 0, 1, 0));
            v = _mm256_shuffle_ps(uv01, uv23, _MM_SHUFFLE(3, 2, 3, 2));
        }
        if constexpr (kDepth)
            zv = Quantise8(_mm256_mul_ps(depth, _mm256_set1_ps(65535.0f)), _mm256_set1_ps(65535.0f));
        if constexpr (ZTest) {
            const __m256i stored = LoadWords8(zrow + x, span);
            if (zEqual)
                draw = _mm256_and_si256(draw, _mm256_cmpeq_epi32(zv, stored));
            else
                draw = _mm256_and_si256(draw, _mm256_cmpgt_epi32(stored, _mm256_sub_epi32(zv, zBias)));
            if (_mm256_movemask_ps(_mm256_castsi256_ps(draw)) == 0)
                return f;
        }
        f.any = true;
        if constexpr (kTextured) {
            __m256 fu, fv;
            if (texelGroup) {
                const __m256 lanes = _mm256_loadu_ps(kLanes + lane0);
                fu = _mm256_add_ps(_mm256_set1_ps(group.u), _mm256_mul_ps(_mm256_set1_ps(group.du), lanes));
                fv = _mm256_add_ps(_mm256_set1_ps(group.v), _mm256_mul_ps(_mm256_set1_ps(group.dv), lanes));
                if (!group.inRange) {
                    fu = InRangeLanes8(fu);
                    fv = InRangeLanes8(fv);
                }
            } else {
                const __m256 iw = _mm256_and_ps(_mm256_cmp_ps(w, _mm256_setzero_ps(), _CMP_NEQ_UQ), _mm256_div_ps(_mm256_set1_ps(1.0f), w));
                fu = ScaledLanes8(_mm256_mul_ps(u, iw), texW);
                fv = ScaledLanes8(_mm256_mul_ps(v, iw), texH);
            }
            // Positions of at least half a texel are floored by truncation alone.
            const bool truncates = texelGroup && group.atLeastHalf;
            const __m256i key = _mm256_set1_epi32(int(kTexelKeyed));
            if constexpr (Tex == kNearest) {
                const __m256i tu = truncates ? _mm256_cvttps_epi32(fu) : FloorLanes8(fu);
                const __m256i tv = truncates ? _mm256_cvttps_epi32(fv) : FloorLanes8(fv);
                f.texels[0] = Gather8(sampler, powerOfTwo, shift, tu, tv);
                if (keyed)
                    draw = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(f.texels[0], key), key), draw);
            } else {
                if (keyed) {
                    const __m256i nearest = Gather8(sampler, powerOfTwo, shift, FloorLanes8(fu), FloorLanes8(fv));
                    draw = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(nearest, key), key), draw);
                }
                const __m256 half = _mm256_set1_ps(0.5f), scale = _mm256_set1_ps(256.0f);
                const __m256 bu = _mm256_sub_ps(fu, half), bv = _mm256_sub_ps(fv, half);
                __m256 floorU, floorV;
                __m256i iu, iv;
                if (truncates) {
                    iu = _mm256_cvttps_epi32(bu), iv = _mm256_cvttps_epi32(bv);
                    floorU = _mm256_cvtepi32_ps(iu), floorV = _mm256_cvtepi32_ps(iv);
                } else {
                    floorU = _mm256_floor_ps(bu), floorV = _mm256_floor_ps(bv);
                    iu = _mm256_cvttps_epi32(floorU), iv = _mm256_cvttps_epi32(floorV);
                }
                f.wu = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(bu, floorU), scale));
                f.wv = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(bv, floorV), scale));
                const __m256i maskU = _mm256_set1_epi32(sampler.maskU), maskV = _mm256_set1_epi32(sampler.maskV);
                const __m256i column = _mm256_and_si256(iu, maskU), line = _mm256_and_si256(iv, maskV);
                if (powerOfTwo && _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(
                                      _mm256_cmpeq_epi32(column, maskU), _mm256_cmpeq_epi32(line, maskV)))) == 0) {
                    // No texel pair wraps round, and no texel row: the texels to the right and
                    // below are at the same offsets from the texels one further on and a row
                    // further on.
                    const __m256i at = _mm256_or_si256(_mm256_sll_epi32(line, _mm_cvtsi32_si128(shift)), column);
                    const int* above = reinterpret_cast<const int*>(sampler.texels);
                    const int* below = above + sampler.width;
                    f.texels[0] = _mm256_i32gather_epi32(above, at, 4);
                    f.texels[1] = _mm256_i32gather_epi32(above + 1, at, 4);
                    f.texels[2] = _mm256_i32gather_epi32(below, at, 4);
                    f.texels[3] = _mm256_i32gather_epi32(below + 1, at, 4);
                } else {
                    const __m256i one = _mm256_set1_epi32(1), iu1 = _mm256_add_epi32(iu, one), iv1 = _mm256_add_epi32(iv, one);
                    f.texels[0] = Gather8(sampler, powerOfTwo, shift, iu, iv);
                    f.texels[1] = Gather8(sampler, powerOfTwo, shift, iu1, iv);
                    f.texels[2] = Gather8(sampler, powerOfTwo, shift, iu, iv1);
                    f.texels[3] = Gather8(sampler, powerOfTwo, shift, iu1, iv1);
                }
            }
        }
        return f;
    }

    // The rest of the eight pixels that Fetch began: filter, MODULATE, blend and write.
    RASTER_INLINE void Finish(const Pending8& f) const {
        if (!f.any)
            return;
        uint8_t* const row = f.row;
        uint16_t* const zrow = f.zrow;
        const int x = f.x, span = f.span;
        const __m256i draw = f.draw;
        __m256i texels = f.texels[0];
        Colours8 out = f.out;
        if constexpr (kTextured) {
            Colours8 tc{_mm256_setzero_si256(), _mm256_setzero_si256()};  // the texel colours
            if constexpr (Tex == kNearest) {
                if constexpr (!kTexelsAsTheyAre)
                    tc = Split8(texels);
            } else {
                const Colours8 t00 = Split8(f.texels[0]), t10 = Split8(f.texels[1]);
                const Colours8 t01 = Split8(f.texels[2]), t11 = Split8(f.texels[3]);
                const __m256i weightU = Doubled8(f.wu), weightV = Doubled8(f.wv);
                tc = {MixPair8(t00.rb, t10.rb, t01.rb, t11.rb, weightU, weightV), MixPair8(t00.gx, t10.gx, t01.gx, t11.gx, weightU, weightV)};
            }
            if constexpr (kModulateScaled)
                out = {ModulatedScaled8(tc.rb, out.rb), ModulatedScaled8(tc.gx, out.gx)};
            else if constexpr (Modulate)
                out = {ModulatePair8(tc.rb, out.rb), ModulatePair8(tc.gx, out.gx)};
            else
                out = tc;
        }
        const int drawBits = _mm256_movemask_ps(_mm256_castsi256_ps(draw));
        if (drawBits == 0)
            return;
        if constexpr (Bits == 16) {
            uint16_t* const pixels = reinterpret_cast<uint16_t*>(row) + x;
            if constexpr (Blend) {
                // The 5-6-5 pixels widened to eight bits a channel.
                const __m256i d = LoadWords8(pixels, span);
                const __m256i m5 = _mm256_set1_epi32(0x1F), m6 = _mm256_set1_epi32(0x3F);
                const __m256i r5 = _mm256_and_si256(_mm256_srli_epi32(d, 11), m5), g6 = _mm256_and_si256(_mm256_srli_epi32(d, 5), m6);
                const __m256i b5 = _mm256_and_si256(d, m5);
                const __m256i r8 = _mm256_or_si256(_mm256_slli_epi32(r5, 3), _mm256_srli_epi32(r5, 2));
                const __m256i g8 = _mm256_or_si256(_mm256_slli_epi32(g6, 2), _mm256_srli_epi32(g6, 4));
                const __m256i b8 = _mm256_or_si256(_mm256_slli_epi32(b5, 3), _mm256_srli_epi32(b5, 2));
                out = {blend(out.rb, _mm256_or_si256(_mm256_slli_epi32(r8, 16), b8)), blend(out.gx, g8)};
            }
            StoreWords8(pixels, span, kTexelsAsTheyAre ? PackTexels<11, 2>(texels) : PackColours8<11, 2, kScale>(out), draw);
        } else {
            const bool whole = drawBits == 0xFF;
#if RASTER_ROWS_AVX512
            // Blending reads the pixels there; the store is masked and needs no old bytes.
            const uint64_t old = Blend ? LoadBytes8(row + x, span) : 0;
#else
            const uint64_t old = Blend || !whole ? LoadBytes8(row + x, span) : 0;
#endif
            if constexpr (Blend) {
                // The colours of the indices there (lanes past the span read entry 0): each entry's
                // red, green and blue bytes moved to where Colours8 keeps them.
                static_assert(sizeof(PALETTEENTRY) == 4, "an entry is one 32-bit read");
                const __m256i entries = _mm256_i32gather_epi32(reinterpret_cast<const int*>(palette),
                                                               _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(old))), 4);
                const __m256i blueRed = _mm256_setr_epi8(2, -1, 0, -1, 6, -1, 4, -1, 10, -1, 8, -1, 14, -1, 12, -1, 2, -1, 0, -1, 6,
                                                         -1, 4, -1, 10, -1, 8, -1, 14, -1, 12, -1);
                const __m256i green = _mm256_and_si256(_mm256_srli_epi32(entries, 8), _mm256_set1_epi32(0xFF));
                out = {blend(out.rb, _mm256_shuffle_epi8(entries, blueRed)), blend(out.gx, green)};
            }
            const __m256i nearest = InverseLookup8(inverse, kTexelsAsTheyAre ? PackTexels<10, 3>(texels) : PackColours8<10, 3, kScale>(out));
#if RASTER_ROWS_AVX512
            // The low bytes of the lanes, stored where drawn (the zero-masking form of the
            // narrowing: g++'s plain one reads an undefined register and warns).
            const __m128i bytes = _mm256_maskz_cvtepi32_epi8(0xFF, nearest);
            if (whole)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), bytes);
            else
                _mm_mask_storeu_epi8(row + x, __mmask16(drawBits), bytes);
#else
            const uint64_t indices = LowBytes8(nearest);
            if (whole) {
                StoreBytes8(row + x, 8, indices);
            } else {
                // The bytes drawn from indices, the others as they were.
                const uint64_t keep = LowBytes8(draw);
                StoreBytes8(row + x, span, (indices & keep) | (old & ~keep));
            }
#endif
        }
        if constexpr (ZWrite)
            StoreWords8(zrow + x, span, f.zv, draw);
    }

    // Eight pixels with nothing to draw.
    RASTER_INLINE static Pending8 Nothing() {
        const __m256i zero = _mm256_setzero_si256();
        return Pending8{nullptr, nullptr, 0, 0, false, zero, zero, {zero, zero}, {zero, zero, zero, zero}, zero, zero};
    }
};

// The rows of one triangle eight pixels at a time; a last five to seven pixels of a row too, and
// a last one to four four at a time.
template <int Bits, int Tex, bool Modulate, bool Blend, bool ZTest, bool ZWrite>
void DrawRowsWide(const TriangleSetup& g) {
    const FourPixels<Bits, Tex, Modulate, Blend, ZTest, ZWrite> four(g);
    const EightPixels<Bits, Tex, Modulate, Blend, ZTest, ZWrite> eight(g);
    const RasterTarget& t = *g.t;
    // Each eight pixels' texels are read before the eight before them (on this row or the one
    // before) are finished, so that the reads wait while other work goes on.
    Pending8 pending = eight.Nothing();
    ForEachRow(g, [&](int y, int xs, int xe) {
        __m128 zwuv, rgb;
        Colours4 steady;
        four.Start(y, xs, zwuv, rgb, steady);
        const Colours8 steady8 = Steady8(steady);
        uint8_t* row = t.pixels + size_t(y) * size_t(t.pitch);
        uint16_t* zrow = four.kDepth ? t.z + size_t(y) * size_t(t.zPitch) : nullptr;
        TexelSteps steps(g, y, xs);
        TexelGroup group{0.0f, 0.0f, 0.0f, 0.0f, false, false};
        const bool stepped = four.kTextured && four.texelGroup;
        const int groupMask = four.texelGroup - 1;
        int x = xs;
        for (; xe - x >= 4; x += 8) {
            const int lane = (x - xs) & groupMask;
            if (stepped && lane == 0)
                group = steps.Next(x, xe);
            const Pending8 next = eight.Fetch(row, zrow, x, std::min(8, xe - x + 1), zwuv, rgb, steady8, group, lane);
            eight.Finish(pending);
            pending = next;
        }
        if (x <= xe) {
            const int lane = (x - xs) & groupMask;
            if (stepped && lane == 0)
                group = steps.Next(x, xe);
            four(row, zrow, x, xe - x + 1, zwuv, rgb, steady, group, lane);
        }
    });
    eight.Finish(pending);
}

#pragma GCC pop_options
#endif

// The routine of kind Kind for Bits-bit targets at index I of its half of the table (RowIndex
// without the depth).
template <int Kind, int Bits, size_t I>
constexpr RowRoutine RowAt() {
    constexpr int zWrite = I % 2, z = (I / 2) % 4, blend = (I / 8) % 2, tex = int(I / 16);
    constexpr int mode = tex == 0 ? kUntextured : (((tex - 1) & 4) ? kBilinear : kNearest);
    constexpr bool modulate = tex != 0 && ((tex - 1) & 2) != 0, keyed = tex != 0 && ((tex - 1) & 1) != 0;
    // Only the routine asked for is instantiated: each unit compiles its own kind alone.
    if constexpr (Kind == kOneByOne) {
        return &DrawRows<Bits, mode, modulate, keyed, blend != 0, z, zWrite != 0>;
#if RASTER_SSE2
    } else if constexpr (Kind == kFour) {
        return &DrawRowsVector<Bits, mode, modulate, blend != 0, z != kNoZTest, zWrite != 0>;
#endif
#if RASTER_AVX2
    } else if constexpr (Kind == kEight || Kind == kEightAvx512) {
        static_assert((Kind == kEightAvx512) == bool(RASTER_ROWS_AVX512), "the unit's target does not match the kind");
        return &DrawRowsWide<Bits, mode, modulate, blend != 0, z != kNoZTest, zWrite != 0>;
#endif
    } else {
        static_assert(Kind == kOneByOne, "this kind of row routine is not built for this target");
        return nullptr;
    }
}

template <int Kind, int Bits, size_t... I>
constexpr RowHalf MakeRowHalf(std::index_sequence<I...>) {
    return {RowAt<Kind, Bits, I>()...};
}

// The half of the table of kind Kind for Bits-bit targets.
template <int Kind, int Bits>
constexpr RowHalf MakeRowHalf() {
    static_assert(RowIndex(true, 0, false, 0, false) == kRowHalf);
    return MakeRowHalf<Kind, Bits>(std::make_index_sequence<kRowHalf>());
}

}  // namespace
}  // namespace plat::detail::raster
