// Stand-in for the AI's population build and team orders until they are built: the level's AI
// set-up and end are recorded, the respawn list hands out the loaded file's first respawn point,
// orders are recorded and none is ever standing.
#include <cmath>
#include <cstring>

#include "common/calltrace.h"
#include "common/match.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"

void AI_InitLevel(int level) {
    TRC_Trace("AI_InitLevel", "%d", level);
}

void AI_Shutdown() {
    TRC_Trace("AI_Shutdown");
}

int AI_FreeList() {
    g_AiList = nullptr;
    return 2;
}

int AI_AnyoneNear(float x, float z, float radius) {
    for (const AICharacter* ai = g_AiList; ai; ai = ai->next) {
        if ((ai->kind != AI_KIND_MEMBER && ai->kind != AI_KIND_HUMAN) || !ai->bod) continue;
        const CharacterControl* c = BOD_CharacterOf(ai->bod);
        if (!c) continue;
        const float dx = c->transform.m[9] - x, dz = c->transform.m[11] - z;
        if (dx * dx + dz * dz <= radius * radius) return 1;
    }
    return 0;
}

int AI_ZombiesAllowed() {
    if (!APP_IsMultiplayerGame()) return 1;
    const int t = g_Match.settings.gameType;
    return t == 0 || t == 2 || t == 4 || t == 5 || t == 6 ? 1 : 0;
}

void AI_RandomHeading(AICharacter* ai) {
    ai->heading = AI_Random(0.0f, 359.0f);
}

// The first respawn point (marker type 5) of the loaded waypoint file, always due.
int WP_NextSpawnPoint(float* outX, float* outZ) {
    for (uint32_t i = 0; g_WpLoaded && i < g_WpMarkerCount; ++i) {
        if (g_WpMarkers[i].type != 5) continue;
        TRC_Trace("WP_NextSpawnPoint", "%.0f,%.0f", g_WpMarkers[i].x, g_WpMarkers[i].z);
        *outX = g_WpMarkers[i].x;
        *outZ = g_WpMarkers[i].z;
        return 0;
    }
    return 2;
}

void AI_OrderAtPoint(float x, float y, float z, int member) {
    TRC_Trace("AI_OrderAtPoint", "%.1f,%.1f,%.1f,%d", x, y, z, member);
}

void AI_ClearOrder(AICharacter* ai) {
    ai->orderKind = 0;
    ai->orderTarget = nullptr;
    ai->orderPoint = {0.0f, 0.0f, 0.0f};
    std::memset(ai->useObjectName, 0, sizeof ai->useObjectName);
    ai->usePoint = {0.0f, 0.0f, 0.0f};
    ai->orderStarted = 0;
}

int AI_ResumeOrder(AICharacter*) {
    return 0;
}

int AI_MoveTo(Bod* bod, const Vec3* point) {
    TRC_Trace("AI_MoveTo", "%.1f,%.1f", point ? point->x : 0.0f, point ? point->z : 0.0f);
    (void)bod;
    return 0;
}

int AI_Attack(Bod* bod, Bod* targetBod) {
    TRC_Trace("AI_Attack", "%s", bod && targetBod ? "pair" : "none");
    return 0;
}
