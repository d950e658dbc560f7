// The interface's globals and records that the shell, the world and the message layer share:
// the player name, the team slots, the HUD state
// and the campaign progress. Their initial values are those of a fresh start.
#include "ui/fe.h"
#include "ui/gui.h"
#include "ui/hud.h"

char g_PlayerName[GUI_NAME_CHARS] = "Player";

int32_t g_GameSetupRedraw = 0;
int32_t g_StagingRedraw = 0;
int32_t g_CharacterSelectRedraw = 0;
GameSetupCopies g_GameSetupCopies = {};

// GUI_Init gives them their start values.
TeamSlot g_TeamSlots[HUD_TEAM_SLOTS] = {};
HudState g_HudState = {};
// The radar's scale: its map window shows 110 x 110 pixels of the location map in its 110 x 110
// rectangle, so a position scaled by width / view size stays in the level's map units.
float g_RadarScale[4] = {110.0f, 110.0f, 110.0f, 110.0f};

CampaignProgress g_CampaignProgress = {};

const char* g_HudStatusText = "no message";
