// The explosion groups: one tracked block of puffs per group on one doubly linked list, the
// puff start, the five explosion kinds and the box burst, with their announcements and, in a
// network game, their area damage.
#include <cmath>
#include <cstring>

#include "common/calltrace.h"
#include "common/match.h"
#include "common/mem.h"
#include "net/net.h"
#include "plat.h"
#include "world/bod.h"
#include "world/exp.h"
#include "world/snd_pos.h"

// Head of the group list; EXP_NewGroup links each new group here, so the newest group comes first.
ExplosionPuff* g_ExpGroups = nullptr;

namespace {
// The same strength goes to BOD_AreaDamage for every explosion kind and every box burst.
constexpr float kExpAreaStrength = 128.0f;

// Coordinates are checked before anything is broadcast or allocated, so a NaN or infinite position
// neither spreads to other machines nor enters the puff list.
bool ExpFinite(const Vec3* v) {
    return std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
}

// The bytes are written lowest first whatever the host order: 1.0f, bits 0x3F800000, becomes 00 00
// 80 3F.
void ExpPutF32(uint8_t* at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(bits >> (8 * i));
}

// Each axis is offset on its own, so the points fill a cube of side 2 x spread around p, not a
// sphere.
Vec3 ExpAround(const Vec3* p, float spread) {
    return {p->x + EXP_RandomRange(-spread, spread), p->y + EXP_RandomRange(-spread, spread),
            p->z + EXP_RandomRange(-spread, spread)};
}

// The float is truncated toward zero: ExpDelay(30) yields 0..29 ms, and 30 only when
// EXP_RandomRange returns its top value.
int32_t ExpDelay(float high) {
    return int32_t(EXP_RandomRange(0.0f, high));
}

// Kinds 0..2: the first puff at the centre growing 1.0 to 2.0, the rest around it.
void ExpCluster(ExplosionPuff* g, const Vec3* p, float spread, float delay, int smallEvery) {
    // The centre puff has no delay. i counts the others from 1, so with smallEvery 2 (kind 2, 17
    // puffs) the 8 puffs at even i start at 0.5 and grow to 1.0.
    EXP_InitPuff(g, p, 0, 1.0f, 2.0f, 0);
    int i = 1;
    for (ExplosionPuff* q = g->next; q; q = q->next, ++i) {
        const Vec3 at = ExpAround(p, spread);
        const bool small = smallEvery != 0 && i % smallEvery == 0;
        EXP_InitPuff(q, &at, ExpDelay(delay), small ? 0.5f : 1.0f, small ? 1.0f : 2.0f, 0);
    }
}

// Kind 3: the centre and the rings of 1, 3, ... 15 puffs spreading outward.
void ExpRings(ExplosionPuff* g, const Vec3* p) {
    EXP_InitPuff(g, p, 0, 1.0f, 2.0f, 0);
    ExplosionPuff* q = g->next;
    int n = 0;
    // Ring ring has 2 x ring + 1 puffs at radius 25 x ring, delayed 48 ms per ring. Rings 0..7
    // hold 1 + 3 + ... + 15 = 64 puffs, kind 3's 65 less the centre. The q checks stop early if
    // the group is shorter.
    for (int ring = 0; ring < 8 && q; ++ring) {
        const int r = 2 * ring + 1;
        for (int k = 0; k < r && q; ++k, q = q->next, ++n) {
            const float angle = float(k) * 6.2831855f / float(r), radius = float(ring) * 25.0f;
            const Vec3 at = {p->x + radius * std::cos(angle) + EXP_RandomRange(-50.0f, 50.0f),
                             p->y + EXP_RandomRange(-18.75f, 18.75f),
                             p->z + radius * std::sin(angle) + EXP_RandomRange(-50.0f, 50.0f)};
            // Start size 1.0 with end size 0.5 gives a negative rate, so every other puff shrinks
            // while the rest keep size 1.0.
            EXP_InitPuff(q, &at, ring * 48, 1.0f, n % 2 ? 1.0f : 0.5f, 0);
        }
    }
}

// Kind 4: 64 puffs thrown outward and lifted, and one at the centre.
void ExpFountain(ExplosionPuff* g, const Vec3* p) {
    EXP_InitPuff(g, p, 0, 1.0f, 2.0f, 0);
    int n = 0;
    for (ExplosionPuff* q = g->next; q; q = q->next, ++n) {
        const Vec3 at = ExpAround(p, 60.0f);
        EXP_InitPuff(q, &at, 0, 1.0f, n % 2 ? 0.5f : 2.0f, 0);
        // Each axis gets up to 500 x 0.001 x 0.8 = 0.4 units per ms either way. The y acceleration
        // adds 0.01 units per ms to the velocity every second.
        q->velocity = {EXP_RandomRange(-500.0f, 500.0f) * 0.001f * 0.8f, EXP_RandomRange(-500.0f, 500.0f) * 0.001f * 0.8f,
                       EXP_RandomRange(-500.0f, 500.0f) * 0.001f * 0.8f};
        q->acceleration = {0.0f, 0.00001f, 0.0f};
    }
}

struct ExpKind {
    int puffs;
    float areaRadius;
};
// Puffs per kind, the centre puff included, and the radius handed to area damage in a network
// game.
constexpr ExpKind kExpKinds[5] = {{9, 37.5f}, {9, 75.0f}, {17, 75.0f}, {65, 25.0f}, {65, 60.0f}};
}  // namespace

float EXP_RandomRange(float low, float high) {
    // The result equals high only when plat::rand returns 32767.
    return low + (high - low) * float(plat::rand()) / 32767.0f;
}

void EXP_InitPuff(ExplosionPuff* puff, const Vec3* position, int32_t delay, float startSize, float endSize,
                  int32_t respawns) {
    // Only motion, animation and timing fields are set; the link fields are left alone, so the
    // group's chain survives.
    puff->position = *position;
    puff->frame = 0.0f;
    puff->velocity = puff->acceleration = {0.0f, 0.0f, 0.0f};
    puff->alpha = 1.0f;
    puff->size = startSize;
    // Going from 1.0 to 2.0 gives 1.0 x 1.0625 x 0.00025 = 0.000265625 per ms, twice
    // EXP_SLOW_GROWTH.
    puff->sizeRate = (endSize - startSize) * 1.0625f * 0.00025f;
    puff->delay = delay;
    puff->respawns = respawns;
}

ExplosionPuff* EXP_NewGroup(int count) {
    if (count < 1 || count > EXP_MAX_GROUP)
        return nullptr;
    auto* g = static_cast<ExplosionPuff*>(MEM_Alloc(uint32_t(count) * uint32_t(sizeof(ExplosionPuff)), EXP_HEAP_TAG));
    if (!g)
        return nullptr;
    // Zeroing makes the new head's groupPrev null and the last puff's next null, which ends the
    // chain that the loop builds.
    std::memset(static_cast<void*>(g), 0, size_t(count) * sizeof(ExplosionPuff));
    for (int i = 0; i + 1 < count; ++i)
        g[i].next = &g[i + 1];
    g->groupNext = g_ExpGroups;
    if (g_ExpGroups)
        g_ExpGroups->groupPrev = g;
    g_ExpGroups = g;
    return g;
}

void EXP_FreeGroup(ExplosionPuff* group) {
    // group must be the first puff of a group on the list; a null groupPrev marks it as the head.
    if (group->groupPrev)
        group->groupPrev->groupNext = group->groupNext;
    else
        g_ExpGroups = group->groupNext;
    if (group->groupNext)
        group->groupNext->groupPrev = group->groupPrev;
    MEM_Free(group);
}

int EXP_GroupCount() {
    int n = 0;
    for (const ExplosionPuff* g = g_ExpGroups; g; g = g->groupNext)
        ++n;
    return n;
}

int EXP_Spawn(int kind, const Vec3* position, int remote, int playerId) {
    TRC_Trace("EXP_Spawn", "%d,%.0f,%.0f,%.0f,%d,%d", kind, position->x, position->y, position->z, remote, playerId);
    // These checks run before the broadcast, so a rejected spawn is never announced.
    if (!g_ExpLoaded || kind < 0 || kind > 4 || !ExpFinite(position))
        return 0;
    const bool network = APP_IsMultiplayerGame() != 0;
    if (network && !remote) {
        // Layout: byte 0 the message id, 1 the kind, 2 the player or 0xff for none, 3 zero, 4..15
        // x, y and z.
        uint8_t m[EXP_MSG_SPAWN_BYTES] = {EXP_MSG_SPAWN, uint8_t(kind), uint8_t(playerId < 0 ? 0xff : playerId)};
        ExpPutF32(m + 4, position->x);
        ExpPutF32(m + 8, position->y);
        ExpPutF32(m + 12, position->z);
        NET_Broadcast(APP_GetLocalPlayerSlot(), m, EXP_MSG_SPAWN_BYTES);
    }
    ExplosionPuff* g = EXP_NewGroup(kExpKinds[kind].puffs);
    if (!g)
        return 0;
    switch (kind) {
    case 0: {
        EXP_InitPuff(g, position, 0, 1.0f, 2.0f, 0);
        for (ExplosionPuff* q = g->next; q; q = q->next) {
            const Vec3 at = ExpAround(position, 37.5f);
            EXP_InitPuff(q, &at, ExpDelay(30.0f), 0.5f, 1.0f, 0);
        }
        break;
    }
    case 1:
        ExpCluster(g, position, 75.0f, 30.0f, 0);
        break;
    case 2:
        ExpCluster(g, position, 75.0f, 500.0f, 2);
        break;
    case 3:
        ExpRings(g, position);
        break;
    default:
        ExpFountain(g, position);
        break;
    }
    // The damage follows the spawn in any network game, whether the spawn was local or came from a
    // remote message.
    if (network)
        BOD_AreaDamage(position, kExpKinds[kind].areaRadius, kExpAreaStrength, playerId);
    return 1;
}

void EXP_SpawnBoxBurst(const Vec3* point, const Vec3* extents, int count, uint32_t sound, int remote, int playerId) {
    TRC_Trace("EXP_SpawnBoxBurst", "%.0f,%.0f,%.0f,%.0f,%.0f,%.0f,%d,0x%x,%d,%d", point->x, point->y, point->z,
              extents->x, extents->y, extents->z, count, unsigned(sound), remote, playerId);
    if (!g_ExpLoaded || count < 1 || count > EXP_MAX_GROUP || !ExpFinite(point) || !ExpFinite(extents))
        return;
    const bool network = APP_IsMultiplayerGame() != 0;
    if (network && !remote) {
        // Layout: byte 0 the message id, 1 the player or 0xff, 2..3 zero, 4..27 the point and the
        // extents as floats, 28..31 the count, lowest byte first.
        uint8_t m[EXP_MSG_BOX_BYTES] = {EXP_MSG_BOX, uint8_t(playerId < 0 ? 0xff : playerId)};
        const float f[6] = {point->x, point->y, point->z, extents->x, extents->y, extents->z};
        for (int i = 0; i < 6; ++i)
            ExpPutF32(m + 4 + 4 * i, f[i]);
        for (int i = 0; i < 4; ++i)
            m[28 + i] = uint8_t(uint32_t(count) >> (8 * i));
        NET_Broadcast(APP_GetLocalPlayerSlot(), m, EXP_MSG_BOX_BYTES);
    }
    ExplosionPuff* g = EXP_NewGroup(count);
    if (!g)
        return;
    int n = 0;
    // Unlike the five kinds, the first puff is scattered too; none sits at the centre.
    for (ExplosionPuff* q = g; q; q = q->next, ++n) {
        const Vec3 at = {point->x + EXP_RandomRange(-extents->x, extents->x),
                         point->y + EXP_RandomRange(-extents->y, extents->y),
                         point->z + EXP_RandomRange(-extents->z, extents->z)};
        // The respawns come to 2 + int(0..2), that is 2 or 3, and 4 only when the random value is
        // exactly 1. Equal start and end sizes give a rate of 0, so only the odd puffs get the
        // slow growth.
        EXP_InitPuff(q, &at, ExpDelay(500.0f), 1.0f, 1.0f, 2 + int(2.0f * EXP_RandomRange(0.0f, 1.0f)));
        if (n % 2)
            q->sizeRate = EXP_SLOW_GROWTH;
    }
    if (network) {
        float inner = std::fmax(extents->x, std::fmax(extents->y, extents->z));
        // The damage radius is the largest extent with its fraction dropped: extents (40.7, 10, 5)
        // give 40.
        inner = std::trunc(std::fmax(inner, extents->x));
        BOD_AreaDamage(point, inner, kExpAreaStrength, playerId);
    }
    if (sound != EXP_NO_SOUND) {
        const float at[3] = {point->x, point->y, point->z};
        SND_PlayAtPoint(at, SoundId(sound), 70, 0, 4500.0f);
    }
}
