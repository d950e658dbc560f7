// The particles and debris: one fixed pool of camera-facing quads (blood, sparks, smoke, fire),
// emitted by bursts and aged, drawn and moved once per frame; the debris bounce.
#pragma once
#include <cstdint>

#include "common/mth.h"

struct RenderTexture;

constexpr int PTC_POOL_SIZE = 2048;
constexpr int PTC_MAX_BURST = 100;    // particles of one blood, jet or remote burst
constexpr int PTC_MSG_BURST = 12;     // the burst announced to the other machines
constexpr int PTC_MSG_BURST_BYTES = 28;
constexpr float PTC_CORNER = 10.0f;   // half the side of a particle quad

struct ParticleSprite {
    float intensity;
    int texture;  // slot in g_PtcTextures
};

struct Particle {
    Particle* next;
    const ParticleSprite* sprite;
    int32_t age;        // ms, for the animated kinds
    int32_t deathTime;  // game ms; -1 removes it on the next frame
    RenderTexture* texture;  // override texture drawn with a strip frame; null: the sprite's
    int32_t kind;       // 1 falls, 2 smoke rises, 3/4 fire fades, 5 short-lived
    int32_t strip;      // strip frame 0..9 with an override texture
    Vec3 axes[3];       // the quad's orientation
    Vec3 position;
    Vec3 velocity;      // units/s
};

// The layer's shared matrix.
extern Matrix34 g_PtcMatrix;
// The pool and the two lists; g_PtcTextures[0] is "particle.bmp", 1..6 part_b, c, o, r, w, y.
extern Particle g_Particles[PTC_POOL_SIZE];
extern Particle* g_PtcFree;
extern Particle* g_PtcActive;
extern RenderTexture* g_PtcTextures[7];

// Level start: every particle free, the active list empty, the textures loaded.
void PTC_ResetPools();
void PTC_InitLevel();
// Particles on the active list.
int PTC_ActiveCount();
// The per-frame update and draw pass (recorded).
void PTC_UpdateAndDraw(const Matrix34* cameraMatrix);
// Orientation, position (+- jitter per axis) and velocity (+- speed per axis) of a new particle.
void PTC_InitParticle(Particle* p, const Vec3* point, float jitter, float speed);
// Up to 100 falling blood particles at point in direction's hemisphere, up to speed per axis; a
// network game announces the burst (message 12) before any particle is taken.
void PTC_Emit(const Vec3* point, const Vec3* direction, float speed);
// count particles of a colour kind at position, thrown along direction (recorded).
void PTC_EmitBurst(const Vec3* position, const Vec3* direction, int count, int kind);
void PTC_EmitShortBurst(const Vec3* position, const Vec3* direction, int count, int kind);
void PTC_EmitSpray(const Vec3* point, const Vec3* normal, int colourKind, int count, RenderTexture* texture);
void PTC_EmitJet(const Vec3* point, const Vec3* normal, int colourKind, int count, RenderTexture* texture);
// A burst of up to 100 particles as another machine emitted it: nothing is sent (recorded).
void PTC_EmitRemoteBurst(const Vec3* position, const Vec3* direction);
// A burst of blood at a point, in the hemisphere of the normal (host or single player).
void PTC_BloodBurst(const Vec3* point, const Vec3* normal);

// A piece of debris: a model thrown by the model code, bouncing until it rests or leaves the
// landscape. Pointer-sized model field: the record never leaves the process.
struct Debris {
    void* model;        // the model instance drawn at the transform
    Matrix34 transform;
    float spin;         // radians turned about the model's axis
    Vec3 position;
    Vec3 velocity;      // units/s
    uint32_t flags;     // bit 0: at rest
    int32_t deathTime;  // game ms; 0 while it lives
    int32_t surface;    // the landscape surface under it, 0 off the landscape
};
constexpr uint32_t DEB_AT_REST = 1;

// One frame of a piece of debris not at rest: gravity, spin, the move, a bounce ×1.3 off a face
// it crosses, rest on a floor (normal y >= 0.7, vy < 40); off the landscape or below the ground
// it dies (death time now - 1).
void DEB_Update(Debris* debris);

// out = v - factor (v . n) n, components below 0.1 in size zeroed; 1 when n points up, 0 down, 3
// horizontal.
int DEB_Reflect(const Vec3* velocity, const Vec3* normal, Vec3* out, float factor);
