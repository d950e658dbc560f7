// The flight of thrown and dropped objects, debris and projectiles under the game clock's gravity:
// the step traced against the landscape faces (and the characters), the bounce, and the rest on a
// floor.
#pragma once
#include <cstdint>

struct Bod;
struct WorldObjectControl;

// Bounce factors: the tennis ball, other thrown objects, debris, projectiles.
constexpr float THR_BOUNCE_BALL = 1.6f;
constexpr float THR_BOUNCE = 1.3f;
constexpr float THR_BOUNCE_DEBRIS = 1.2f;
constexpr float THR_BOUNCE_PROJECTILE = 2.0f;
// An object rests once a bounce leaves it slower upwards than this on a floor at least this flat.
constexpr float THR_REST_SPEED = 40.0f;
constexpr float THR_REST_NORMAL_Y = 0.7f;
// A projectile without a time-out (`timer` 0) ends its flight at this many landscape faces met: its
// mirror bounces never slow it down.
constexpr uint32_t THR_PROJECTILE_FACES = 8;

// One frame of a thrown object's flight: 1 once it has landed (or left the landscape), 0 while it
// flies. A character in the way stops a thrown weapon with a bounce; any other object stays at
// the contact with its horizontal speed taken away, and falls on.
int THR_FlightStep(Bod* bod, WorldObjectControl* control);
// The same without character contact and with the debris' bounce: 1 resting or off the landscape.
int THR_DebrisStep(Bod* bod, WorldObjectControl* control);
// One frame of a projectile's flight: 1 when it hit something (a character only when
// hitCharacters is set: the projectile's touch callback runs; a breakable landscape object, which
// blows up; the last face of a projectile without a time-out: it stays at the contact, its
// velocity unchanged), 0 while it flies. Other faces bounce it off with the projectiles' factor.
int THR_ProjectileStep(Bod* bod, WorldObjectControl* control, int hitCharacters);
