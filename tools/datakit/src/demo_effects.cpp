// The demo install's effect pictures: the particle textures ("graphics\models\particle.bmp", a
// strip of ten sparks, and the six colour blobs "graphics\models\particles\part_?.bmp") and the
// seventeen explosion frames "graphics\explosions\s_and0002.bmp" .. "s_and0018.bmp". Placeholder
// art drawn from code; packed into "data.muf" by the archive step.
#include <cmath>
#include <cstdio>

#include "datakit/bmp.h"
#include "datakit/demo_steps.h"
#include "datakit/palette.h"

namespace dk {

namespace {

// A round blob of radius r centred at (cx, cy): level 15 (full strength) out to core x r, then
// falling to 1 at the rim. Each pixel keeps the highest level of the blobs over it.
void EffectBlob(Bmp8* p, int cx, int cy, float r, float core = 0.0f) {
    for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x) {
            const float d = std::hypot(float(x) + 0.5f - float(cx), float(y) + 0.5f - float(cy));
            if (d < r) {
                const float outer = d <= core * r ? 0.0f : (d - core * r) / (r - core * r);
                const int level = 1 + int(14.0f * (1.0f - outer));
                if (level > p->at(x, y)) p->at(x, y) = uint8_t(level);
            }
        }
}

// Levels 1..15 become the game-palette entries of c from a dark shade at 1 to c at 15, and the
// picture's colour table the game palette (entry 0, the black around the blobs, black): the
// software device and the 8-bit modes draw a texture's entries through the game's own palette,
// so a private table's entries would show as whatever colours the game palette holds there.
// Only black (entry 0) and the colour cube's own entries are taken: the sky's and the ground's
// would turn a dim rim blue or green.
uint8_t EffectEntry(Rgb c) {
    static const Palette palette = DemoGamePalette();
    int best = 0, bestDistance = c.r * c.r + c.g * c.g + c.b * c.b;
    for (int i = 1; i < 256; ++i) {
        const Rgb& p = palette[size_t(i)];
        const Rgb cube = {uint8_t((i >> 5) << 5), uint8_t(((i >> 2) & 7) << 5), uint8_t((i & 3) << 6)};
        if (p.r != cube.r || p.g != cube.g || p.b != cube.b)
            continue;
        const int dr = p.r - c.r, dg = p.g - c.g, db = p.b - c.b;
        if (dr * dr + dg * dg + db * db < bestDistance) {
            best = i;
            bestDistance = dr * dr + dg * dg + db * db;
        }
    }
    return uint8_t(best);
}

void EffectColours(Bmp8* p, Rgb c) {
    uint8_t entry[16] = {};
    for (int i = 1; i < 16; ++i)
        entry[i] = EffectEntry({uint8_t(c.r * i / 15), uint8_t(c.g * i / 15), uint8_t(c.b * i / 15)});
    p->palette = DemoGamePalette();
    p->palette[0] = {0, 0, 0};
    for (uint8_t& level : p->pixels) level = entry[level & 15];
}

struct EffectColour {
    const char* letter;
    Rgb rgb;
};
// Blood ("r") is a full red: the game draws a blood particle at an eighth to a half of its
// picture's strength.
constexpr EffectColour kEffectParticleColours[] = {{"b", {60, 90, 255}},  {"c", {60, 230, 230}},  {"o", {255, 140, 30}},
                                       {"r", {255, 16, 16}},  {"w", {235, 235, 235}}, {"y", {255, 230, 60}}};

}  // namespace

static Bmp8 DemoParticlePicture(int colour) {
    // The game draws a particle as a square without a colour key or blending, so the picture
    // fills its square: black corners would hide what lies behind a burst under a dark cloud.
    // Full strength over the middle, 3/5 of it in the corners; the game dims it further still.
    Bmp8 p(16, 16);
    for (uint8_t& level : p.pixels) level = 9;
    EffectBlob(&p, 8, 8, 7.5f, 0.5f);
    EffectColours(&p, kEffectParticleColours[colour].rgb);
    return p;
}

static Bmp8 DemoSparkStripPicture() {
    Bmp8 p(160, 16);
    for (int k = 0; k < 10; ++k)
        EffectBlob(&p, 16 * k + 8, 8, 2.0f + 0.55f * float(k));
    EffectColours(&p, {255, 250, 200});
    return p;
}

static Bmp8 DemoExplosionFrame(int frame) {
    // Grows over the first frames, then dims and turns from yellow to smoky red.
    Bmp8 p(64, 64);
    const float t = float(frame) / 16.0f;
    EffectBlob(&p, 32, 32, 10.0f + 21.0f * std::fmin(1.0f, 2.0f * t));
    EffectBlob(&p, 24 + frame % 5, 26 + frame % 3, 6.0f + 8.0f * t);
    EffectColours(&p, {uint8_t(255 - 120 * t), uint8_t(220 - 190 * t), uint8_t(90 - 80 * t)});
    return p;
}

bool DemoEffects(const std::string& dir) {
    const std::string particles = dir + "/graphics/models/particles/part_";
    if (!WriteBmp8(dir + "/graphics/models/particle.bmp", DemoSparkStripPicture())) return false;
    for (int c = 0; c < 6; ++c)
        if (!WriteBmp8(particles + kEffectParticleColours[c].letter + ".bmp", DemoParticlePicture(c))) return false;
    for (int f = 0; f < 17; ++f) {
        char name[48];
        std::snprintf(name, sizeof name, "/graphics/explosions/s_and%04d.bmp", f + 2);
        if (!WriteBmp8(dir + name, DemoExplosionFrame(f))) return false;
    }
    return true;
}

}  // namespace dk
