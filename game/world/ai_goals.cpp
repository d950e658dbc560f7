// The single-player level goals: a team member reaching the level's goal box, or the level's
// own condition (the mall cleared, the gates and the gas), finishes the level as won, once; the
// death of a key character (ids 9, 14, 49) finishes it as lost.
#include <cstdio>

#include "common/calltrace.h"
#include "common/match.h"
#include "ui/hud.h"
#include "ui/txt.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/lvl.h"

namespace {

// Shared latch for both AI_LevelGoals and AI_LevelLossCheck: once either sets it to 1, neither
// checks again until AI_SetLevelFinished(0) clears it.
int32_t g_AiLevelFinished = 0;

// A goal box: x0 <= x <= x1 and z0 < z <= z1.
struct AiGoalBox {
    int level;
    float x0, x1, z0, z1;
};
// Only the first entry whose level matches is used. For example, a living member at x=18100,
// z=9000 on level 5 is inside {5, 18031, 18579, 8116, 10911}, so the goal is met.
constexpr AiGoalBox kAiGoalBoxes[] = {
    {0, 9529, 10939, 19102, 19868},  {1, 18905, 20000, 8000, 10000},  {2, 24110, 25346, 30720, 31208},
    {5, 18031, 18579, 8116, 10911},  {6, 4569, 4778, 4475, 5038},     {7, 3773, 4035, 18485, 19214},
    {10, 33200, 33388, 30731, 31348}, {14, 36950, 37500, 22320, 23500}, {16, 26534, 28316, 2186, 4347},
};
constexpr int32_t kAiKeyCharacters[] = {9, 14, 49};

// Living means health of at least 1, not in the dying state, and still having a bod. All three
// must hold.
bool AiAlive(const AICharacter* ai) {
    return ai->health >= 1.0f && ai->state != AI_DYING && ai->bod;
}

// No living zombie stands outside the boxes.
bool AiZombiesOnlyIn(const AiGoalBox* boxes, int count) {
    // An empty list, or one with no living zombies, passes.
    for (const AICharacter* z = g_AiList; z; z = z->next) {
        if (z->kind != AI_KIND_ZOMBIE || !AiAlive(z)) continue;
        bool inside = false;
        for (int i = 0; i < count; ++i)
            if (AI_InBox(z, boxes[i].x0, boxes[i].x1, boxes[i].z0, boxes[i].z1)) inside = true;
        if (!inside) return false;
    }
    return true;
}

bool AiGoalMet(int level) {
    for (const AiGoalBox& box : kAiGoalBoxes) {
        if (box.level != level) continue;
        for (const AICharacter* m = g_AiList; m; m = m->next)
            if (m->kind == AI_KIND_MEMBER && AiAlive(m) && AI_InBox(m, box.x0, box.x1, box.z0, box.z1)) return true;
        // A level with a goal box is decided by its box alone and never reaches the special cases
        // below.
        return false;
    }
    if (level == 4) {
        // Unlike AiAlive, this ignores health: any zombie not dying that has a bod and stands on a
        // walkable mall surface blocks the win.
        for (const AICharacter* z = g_AiList; z; z = z->next)
            if (z->kind == AI_KIND_ZOMBIE && z->state != AI_DYING && z->bod && LVL_IsWalkableMallSurface(z->bod))
                return false;
        return LVL_AllMallDoorsOpen() != 0;
    }
    if (level == 9) {
        static constexpr AiGoalBox kPens[] = {{9, 935, 1677, 4980, 6313}, {9, 1022, 1727, 12604, 14037}};
        return LVL_HydroGateCheck() && AiZombiesOnlyIn(kPens, 2);
    }
    if (level == 12) {
        static constexpr AiGoalBox kWard[] = {{12, 7001, 7925, 1659, 2877}};
        return LVL_HospitalGas() && AiZombiesOnlyIn(kWard, 1);
    }
    return false;
}

}  // namespace

int AI_InBox(const AICharacter* ai, float x0, float x1, float z0, float z1) {
    // A null character, a missing bod or no character control counts as outside.
    const CharacterControl* c = ai && ai->bod ? BOD_CharacterOf(ai->bod) : nullptr;
    if (!c) return 0;
    const float x = c->transform.m[9], z = c->transform.m[11];
    // The z0 edge is excluded. On level 6, z=4475 gives 0 while z=4475.1 gives 1.
    return x0 <= x && x <= x1 && z0 < z && z <= z1 ? 1 : 0;
}

int AI_LevelFinished() {
    return g_AiLevelFinished;
}

void AI_SetLevelFinished(int value) {
    // Any nonzero value is stored as 1.
    g_AiLevelFinished = value ? 1 : 0;
}

void AI_LevelGoals(int level) {
    // The latch is tested first, so a met goal finishes the level only once, and never in a
    // multiplayer game.
    if (g_AiLevelFinished || APP_IsMultiplayerGame() || !AiGoalMet(level)) return;
    g_AiLevelFinished = 1;
    LVL_FinishLevel(1, level);
}

void AI_LevelLossCheck(int level) {
    if (g_AiLevelFinished || APP_IsMultiplayerGame()) return;
    for (const AICharacter* m = g_AiList; m; m = m->next) {
        // The dying state is not checked here: a member whose health fell below 1 counts even
        // before it dies.
        if (m->kind != AI_KIND_MEMBER || !m->bod || m->health >= 1.0f) continue;
        const CharacterControl* c = BOD_CharacterOf(m->bod);
        if (!c) continue;
        for (int id : kAiKeyCharacters) {
            if (c->playerId != id) continue;
            char line[256];
            std::snprintf(line, sizeof line, "%s %s", AI_DisplayName(id).c_str(), AI_Text(AI_TEXT_DEAD));
            HUD_AddMessage(line);
            // The latch is set before finishing, and the return stops at the first key character
            // found.
            g_AiLevelFinished = 1;
            LVL_FinishLevel(0, level);
            return;
        }
    }
}
