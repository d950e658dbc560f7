// Spawn points and the zombie respawn list: the plan positions filled from the markers, the
// respawn entries with their conditional and unconditional kinds, the respawn clock, and the
// question a dying zombie asks: where to rise next.
#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"

// The array has one slot more than WP_RESPAWNS_MAX, and WP_AddRespawnMarker stops at the max, so
// the last entry always keeps kind 0 and ends the list.
WpRespawnEntry g_WpRespawns[WP_RESPAWNS_MAX + 1] = {};
uint32_t g_WpRespawnCount = 0;
uint32_t g_WpSpawnPointCount = 0;

namespace {

struct WpSpawnPoint {
    float x, z;
};
WpSpawnPoint g_WpSpawnPoints[WP_SPAWN_POINTS_MAX] = {};
uint32_t g_WpSpawnCursor = 0;
const WpRespawnEntry* g_WpRespawnStart = nullptr;
const WpRespawnEntry* g_WpRespawnCursor = nullptr;
int32_t g_WpNextRespawnMs = 0;

void WpRearmRespawnClock() {
    // Example: nowMs 60000 and a draw of 7300 give 67300, so respawns come 5 to 10 seconds apart.
    g_WpNextRespawnMs = g_GameClock.nowMs + int32_t(AI_Random(5000.0f, 10000.0f));
}

// Single player: the respawn list, paced by the clock.
int WpNextRespawn(float* outX, float* outZ) {
    if (!g_WpRespawnStart || g_GameClock.nowMs < g_WpNextRespawnMs) return 2;
    const WpRespawnEntry* chosen = nullptr;
    // Conditional entries (kind 1) come first: the first one in list order with a team member or
    // human inside its radius wins, and the cursor does not move.
    for (const WpRespawnEntry* e = g_WpRespawnStart; e->kind != 0; ++e)
        if (e->kind == 1 && AI_AnyoneNear(e->x, e->z, e->radius)) {
            chosen = e;
            break;
        }
    // Otherwise the cursor moves one entry per call. An unconditional entry (kind 2) is taken, a
    // kind 1 entry is passed over with 2, and the terminator sends the cursor back to the start,
    // also with 2.
    if (!chosen) {
        const WpRespawnEntry* e = g_WpRespawnCursor;
        if (e->kind == 0) {
            g_WpRespawnCursor = g_WpRespawnStart;
            return 2;
        }
        // The list ends with a zero entry, so the cursor never leaves it.
        ++g_WpRespawnCursor;
        if (e->kind != 2) return 2;
        chosen = e;
    }
    *outX = chosen->x;
    *outZ = chosen->z;
    WpRearmRespawnClock();
    return 0;
}

}  // namespace

void WP_ClearSpawnPoints() {
    g_WpSpawnPointCount = 0;
    g_WpSpawnCursor = 0;
}

int WP_AddSpawnPoint(float x, float z) {
    if (g_WpSpawnPointCount >= uint32_t(WP_SPAWN_POINTS_MAX)) return 1;
    g_WpSpawnPoints[g_WpSpawnPointCount++] = {x, z};
    return 0;
}

void WP_ClearRespawnList() {
    g_WpRespawnCount = 0;
    // The terminator slot is cleared too, so every list built afterwards ends properly.
    for (WpRespawnEntry& e : g_WpRespawns) e.kind = 0;
    // Until WP_ArmRespawnList runs, single player always gets 2.
    g_WpRespawnStart = g_WpRespawnCursor = nullptr;
}

int WP_AddRespawnMarker(const Wp2Marker& marker) {
    if (g_WpRespawnCount >= uint32_t(WP_RESPAWNS_MAX)) return 0;
    // Flag bit 2 makes the entry unconditional. On a full list this returns 0, the opposite of
    // WP_AddSpawnPoint's codes.
    g_WpRespawns[g_WpRespawnCount++] = {(marker.flags & 2) ? 2u : 1u, marker.x, marker.y, marker.z, marker.radius};
    return 1;
}

void WP_ArmRespawnList(const WpRespawnEntry* list) {
    g_WpRespawnStart = g_WpRespawnCursor = list;
    WpRearmRespawnClock();
}

int WP_NextSpawnPoint(float* outX, float* outZ) {
    float x = 0.0f, z = 0.0f;
    int result = 2;
    if (!APP_IsMultiplayerGame()) {
        result = WpNextRespawn(&x, &z);
    } else if (g_WpSpawnPointCount) {
        // Points go round robin: with 3 points, calls give 0, 1, 2, 0.
        if (g_WpSpawnCursor >= g_WpSpawnPointCount) g_WpSpawnCursor = 0;
        x = g_WpSpawnPoints[g_WpSpawnCursor].x;
        z = g_WpSpawnPoints[g_WpSpawnCursor].z;
        g_WpSpawnCursor = (g_WpSpawnCursor + 1) % g_WpSpawnPointCount;
        result = 0;
    }
    // On 2 (no spawn now), the outputs are left untouched.
    if (result != 0) return result;
    TRC_Trace("WP_NextSpawnPoint", "%.0f,%.0f", x, z);
    *outX = x;
    *outZ = z;
    return 0;
}

int AI_AnyoneNear(float x, float z, float radius) {
    for (const AICharacter* ai = g_AiList; ai; ai = ai->next) {
        if ((ai->kind != AI_KIND_MEMBER && ai->kind != AI_KIND_HUMAN) || !ai->bod) continue;
        const CharacterControl* c = BOD_CharacterOf(ai->bod);
        if (!c) continue;
        const float dx = c->transform.m[9] - x, dz = c->transform.m[11] - z;
        // Distance is measured in the ground plane and compared squared: radius 100 with dx 60 and
        // dz 80 gives 10000, which counts as near.
        if (dx * dx + dz * dz <= radius * radius) return 1;
    }
    return 0;
}
