// The team status screen as it opens after a won level, for the tests that draw or click it: the
// team that played is 20 and the fixed member 14 with empty hands, and three survivors (30, 31,
// 32) wait to be taken; the survivors' row has three places, the team's row one after 14 went
// into the squad. Leaves the main menu closed and the survivor count cleared, as the campaign does.
#pragma once
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/fe_team_status.h"
#include "ui/gui.h"
#include "ui/hud_records.h"
#include "world/ai.h"

// The team that played a won level: 20 and the fixed member 14 with empty hands, the other slots
// empty and unblocked; three survivors (30, 31, 32).
inline void SetTheWonLevelsTeam() {
    for (TeamSlot& t : g_TeamSlots) {
        t.characterId = -1;
        t.blocked = 0;
        for (int e = 0; e < 9; ++e)
            t.carriedTypes[e] = t.carriedValues[e] = -1;
    }
    g_TeamSlots[0].characterId = 20;
    g_TeamSlots[0].health = 75;
    g_TeamSlots[1].characterId = 14;
    g_TeamSlots[1].health = 100;
    g_AiSurvivorCount = 3;
    for (int i = 0; i < 3; ++i)
        g_AiSurvivors[i] = {30 + i, 64};
}

inline void OpenTeamStatusAfterAWin() {
    SetTheWonLevelsTeam();
    GUI_CloseWindow(g_MainMenuWindow);
    g_CampaignSquadSource = 0;
    FE_OpenTeamStatus();
    g_AiSurvivorCount = 0;
}
