// Stand-in for the AI's team orders until they are built: orders are recorded and none is ever
// standing.
#include <cstring>

#include "common/calltrace.h"
#include "world/ai.h"
#include "world/bod.h"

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
