// Stand-in for the team order at a clicked point and the resumption of a standing order until
// they are built: orders at a point are recorded and none is ever resumed.
#include "common/calltrace.h"
#include "world/ai.h"

void AI_OrderAtPoint(float x, float y, float z, int member) {
    TRC_Trace("AI_OrderAtPoint", "%.1f,%.1f,%.1f,%d", x, y, z, member);
}

int AI_ResumeOrder(AICharacter*) {
    return 0;
}

