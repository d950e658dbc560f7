// The debris bounce: a velocity reflected off a face normal with a loss factor.
#include <cmath>

#include "world/ptc.h"

int DEB_Reflect(const Vec3* velocity, const Vec3* normal, Vec3* out, float factor) {
    const float d = velocity->x * normal->x + velocity->y * normal->y + velocity->z * normal->z;
    const float v[3] = {velocity->x - factor * d * normal->x, velocity->y - factor * d * normal->y,
                        velocity->z - factor * d * normal->z};
    out->x = std::fabs(v[0]) < 0.1f ? 0.0f : v[0];
    out->y = std::fabs(v[1]) < 0.1f ? 0.0f : v[1];
    out->z = std::fabs(v[2]) < 0.1f ? 0.0f : v[2];
    return normal->y > 0.0f ? 1 : normal->y < 0.0f ? 0 : 3;
}
