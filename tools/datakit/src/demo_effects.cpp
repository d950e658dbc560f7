// The demo install's effect pictures: the particle textures ("graphics\models\particle.bmp", a
// strip of ten sparks, and the six colour blobs "graphics\models\particles\part_?.bmp") and the
// seventeen explosion frames "graphics\explosions\s_and0002.bmp" .. "s_and0018.bmp". Placeholder
// art drawn from code; packed into "data.muf" by the archive step.
#include <cmath>
#include <cstdio>

#include "datakit/bmp.h"
#include "datakit/demo_steps.h"

namespace dk {

namespace {

// A round blob of radius r centred at (cx, cy): index 1..15 from the rim to the centre.
void EffectBlob(Bmp8* p, int cx, int cy, float r) {
    for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x) {
            const float d = std::hypot(float(x) + 0.5f - float(cx), float(y) + 0.5f - float(cy));
            if (d < r) {
                const int level = 1 + int(14.0f * (1.0f - d / r));
                if (level > p->at(x, y)) p->at(x, y) = uint8_t(level);
            }
        }
}

// Palette entries 1..15 fade from a dark shade of c to c at full strength.
void EffectRamp(Bmp8* p, Rgb c) {
    for (int i = 1; i < 16; ++i)
        p->palette[size_t(i)] = {uint8_t(c.r * i / 15), uint8_t(c.g * i / 15), uint8_t(c.b * i / 15)};
}

struct EffectColour {
    const char* letter;
    Rgb rgb;
};
constexpr EffectColour kEffectParticleColours[] = {{"b", {60, 90, 255}},  {"c", {60, 230, 230}},  {"o", {255, 140, 30}},
                                       {"r", {220, 20, 20}},  {"w", {235, 235, 235}}, {"y", {255, 230, 60}}};

}  // namespace

static Bmp8 DemoParticlePicture(int colour) {
    Bmp8 p(16, 16);
    EffectRamp(&p, kEffectParticleColours[colour].rgb);
    EffectBlob(&p, 8, 8, 7.5f);
    return p;
}

static Bmp8 DemoSparkStripPicture() {
    Bmp8 p(160, 16);
    EffectRamp(&p, {255, 250, 200});
    for (int k = 0; k < 10; ++k)
        EffectBlob(&p, 16 * k + 8, 8, 2.0f + 0.55f * float(k));
    return p;
}

static Bmp8 DemoExplosionFrame(int frame) {
    // Grows over the first frames, then dims and turns from yellow to smoky red.
    Bmp8 p(64, 64);
    const float t = float(frame) / 16.0f;
    EffectRamp(&p, {uint8_t(255 - 120 * t), uint8_t(220 - 190 * t), uint8_t(90 - 80 * t)});
    EffectBlob(&p, 32, 32, 10.0f + 21.0f * std::fmin(1.0f, 2.0f * t));
    EffectBlob(&p, 24 + frame % 5, 26 + frame % 3, 6.0f + 8.0f * t);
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
