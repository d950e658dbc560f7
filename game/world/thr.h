// Stand-in for the flight of thrown and dropped objects and of projectiles until it is built.
#pragma once

struct Bod;
struct WorldObjectControl;

// One frame of an object's flight under its velocity and gravity: 1 once it has landed. The
// stand-in records the call and answers the result set for "THR_FlightStep" (else 1: it lands at
// once).
int THR_FlightStep(Bod* bod, WorldObjectControl* control);
// One frame of a projectile's flight: 1 when it hit something (a character only when
// hitCharacters is set), 0 while it flies. The stand-in records the call and answers the result
// set for "THR_ProjectileStep" (else 0: it flies on).
int THR_ProjectileStep(Bod* bod, WorldObjectControl* control, int hitCharacters);
