// The particle layer's constant tables: texture files and the sprite tables (intensity, texture).
#pragma once
#include "world/ptc.h"

// A sprite's texture field indexes g_PtcTextures in this order, and PTC_TEXTURES is the count of
// 7.
enum : int { PTC_TEX_PARTICLE, PTC_TEX_B, PTC_TEX_C, PTC_TEX_O, PTC_TEX_R, PTC_TEX_W, PTC_TEX_Y, PTC_TEXTURES };

// This array is in enum order; PTC_InitLevel loads entry i into g_PtcTextures[i].
constexpr const char* kPtcTextureFiles[PTC_TEXTURES] = {
    "graphics\\models\\particle.bmp",          "graphics\\models\\particles\\part_b.bmp",
    "graphics\\models\\particles\\part_c.bmp", "graphics\\models\\particles\\part_o.bmp",
    "graphics\\models\\particles\\part_r.bmp", "graphics\\models\\particles\\part_w.bmp",
    "graphics\\models\\particles\\part_y.bmp",
};

// This table is indexed by rand() & 3, so all four entries are reachable, all red.
constexpr ParticleSprite kPtcBlood[4] = {
    {0.5f, PTC_TEX_R}, {0.375f, PTC_TEX_R}, {0.25f, PTC_TEX_R}, {0.125f, PTC_TEX_R}};
// Intensity falls as the index rises. The emitters add 0..3 per particle and cap the index at 7.
constexpr ParticleSprite kPtcColour[8] = {{0.9766f, PTC_TEX_R}, {0.875f, PTC_TEX_R}, {0.75f, PTC_TEX_R},
                                          {0.5f, PTC_TEX_R},    {0.375f, PTC_TEX_R}, {0.25f, PTC_TEX_R},
                                          {0.125f, PTC_TEX_R},  {0.0625f, PTC_TEX_R}};
// This table is indexed by age / 1000. Emitted smoke starts at index 2..5 and dies at an age of
// 6000.
constexpr ParticleSprite kPtcSmoke[8] = {{0.8711f, PTC_TEX_Y}, {0.7461f, PTC_TEX_O}, {0.3555f, PTC_TEX_W},
                                         {0.293f, PTC_TEX_W},  {0.2461f, PTC_TEX_W}, {0.1836f, PTC_TEX_W},
                                         {0.1211f, PTC_TEX_W}, {0.0586f, PTC_TEX_W}};
// Fire is indexed by age / 1000 below 8000, at 2 ms of age per ms. Table B dims more slowly than
// A.
constexpr ParticleSprite kPtcFireA[8] = {{0.9961f, PTC_TEX_Y}, {0.8711f, PTC_TEX_Y}, {0.7461f, PTC_TEX_O},
                                         {0.6211f, PTC_TEX_O}, {0.4961f, PTC_TEX_O}, {0.3867f, PTC_TEX_O},
                                         {0.293f, PTC_TEX_O},  {0.1836f, PTC_TEX_O}};
constexpr ParticleSprite kPtcFireB[8] = {{0.9961f, PTC_TEX_Y}, {0.9336f, PTC_TEX_Y}, {0.8711f, PTC_TEX_O},
                                         {0.8086f, PTC_TEX_O}, {0.7461f, PTC_TEX_O}, {0.6836f, PTC_TEX_O},
                                         {0.5586f, PTC_TEX_O}, {0.4492f, PTC_TEX_O}};
constexpr ParticleSprite kPtcShort[2] = {{0.75f, PTC_TEX_C}, {0.75f, PTC_TEX_B}};
// Particles with an override texture use this fixed intensity and one of ten frames, each 0.1 wide
// in u.
constexpr float kPtcStripIntensity = 0.9765625f;
constexpr int kPtcStripFrames = 10;

// Game-clock arithmetic that wraps like the tick count instead of overflowing.
inline int32_t PtcAfter(int32_t now, int32_t ms) {
    // Unsigned addition wraps rather than overflowing a signed value. For example, now 2147483000
    // plus 1200 gives -2147483096.
    return int32_t(uint32_t(now) + uint32_t(ms));
}
inline int32_t PtcSince(int32_t now, int32_t then) {
    // Continuing that example, PtcSince(2147483000, -2147483096) is -1200, so the particle still
    // lives. The result is only meaningful while the gap stays under 2^31 ms.
    return int32_t(uint32_t(now) - uint32_t(then));
}
