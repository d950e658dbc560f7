// Sound zones: the level of a zone at the listener, built from constant, additive and subtractive
// circles and rectangles that fade between their inner and outer sizes.
#include <cmath>

#include "shell/snd_device.h"
#include "world/snd_pos.h"

namespace {

float ZoneClamp01(float t) {
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// A circle fades over squared distances, so with an inner radius above 0 it reaches 0 before the
// outer radius.
float ZoneCircle(const SoundZone& z, float lx, float lz) {
    const float dx = lx - z.centreX, dz = lz - z.centreZ;
    const float d2 = dx * dx + dz * dz;
    const float i = z.innerX, o = z.outerX;
    if (d2 <= i * i)
        return 1.0f;
    if (d2 >= o * o)
        return 0.0f;
    if (o == i)
        return 1.0f;
    return 1.0f - ZoneClamp01((d2 - i * i) / ((o - i) * (o - i)));
}

// A rectangle fades along the axis on which the listener is further outside its inner size.
float ZoneRectangle(const SoundZone& z, float lx, float lz) {
    const float ax = std::fabs(lx - z.centreX), az = std::fabs(lz - z.centreZ);
    if (ax <= z.innerX && az <= z.innerZ)
        return 1.0f;
    if (!(ax < z.outerX && az < z.outerZ))
        return 0.0f;
    const float ex = ax - z.innerX, ez = az - z.innerZ;
    const float width = ex <= ez ? z.outerZ - z.innerZ : z.outerX - z.innerX;
    if (width == 0.0f)
        return 1.0f;
    return 1.0f - ZoneClamp01((ex <= ez ? ez : ex) / width);
}

}  // namespace

int SND_ZoneVolume(const SoundZone* zone, int* pan, int* attenuation, int volume) {
    *pan = 0;
    float add = 0.0f, sub = 0.0f;
    const float lx = g_SndListener[0], lz = g_SndListener[2];
    for (const SoundZone* z = zone; z && z->shape != SND_ZONE_END; ++z) {
        switch (z->shape) {
            case SND_ZONE_CONSTANT: add = 1.0f; break;
            case SND_ZONE_ADD_CIRCLE: add = std::fmax(add, ZoneCircle(*z, lx, lz)); break;
            case SND_ZONE_SUB_CIRCLE: sub = std::fmax(sub, ZoneCircle(*z, lx, lz)); break;
            case SND_ZONE_ADD_RECT: add = std::fmax(add, ZoneRectangle(*z, lx, lz)); break;
            case SND_ZONE_SUB_RECT: sub = std::fmax(sub, ZoneRectangle(*z, lx, lz)); break;
            default: break;
        }
    }
    float level = add - sub;
    if (!(level > 0.0f))
        return 0;
    if (level > 1.0f)
        level = 1.0f;
    *attenuation = SND_PercentToAttenuation(static_cast<int>(static_cast<float>(volume) * level));
    return 1;
}
