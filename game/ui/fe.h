// The front end as the shell and the world see it: the level-select map, the start of the chosen
// level, the team screen between levels and the network session of the staging screen; and the
// campaign progress that the level-select map keeps.
#pragma once
#include <cstdint>

// Puts the level-select map's location buttons back into state 3.
void FE_ResetMapButtons();
// Starts the single-player level chosen on the level-select map (the escape level once reached).
void FE_StartSelectedLevel();
// Opens the between-levels team screen with its selection lists reset.
void FE_OpenTeamStatus();
// Creates or joins the staging screen's network session and registers the message receiver for
// the session's slot; 1, or 0 when the screen was never built.
int FE_CreateOrJoinSession();

// Campaign progress, stored in map-location order: locations 0..15 hold the levels below and
// location 16 the escape-reached flag. Code that works by level id goes through the table.
constexpr int FE_MAP_LOCATIONS = 17;
constexpr int FE_LOCATION_LEVELS[16] = {5, 6, 7, 10, 15, 12, 0, 13, 14, 9, 3, 11, 2, 8, 4, 1};
struct CampaignProgress {
    int32_t location[FE_MAP_LOCATIONS];
};
extern CampaignProgress g_CampaignProgress;

// The campaign's team of each level 0..15: four member places, each with its character number,
// a status word and nine carried items with their counts (-1 / 0 when empty).
constexpr int FE_CAMPAIGN_LEVELS = 16;
constexpr int FE_TEAM_MEMBERS = 4;
struct CampaignMember {
    int32_t character;  // -1 none
    int32_t status;
    int32_t items[9];
    int32_t counts[9];
};
extern CampaignMember g_CampaignTeams[FE_CAMPAIGN_LEVELS][FE_TEAM_MEMBERS];

// The multiplayer screens as the game-message receiver drives them.
// The set-up screen's close: no hosting left open, the character screen's team flag 1; 1, or 0
// when the screen was never built.
int FE_CloseGameSetup();
// The staging screen's close: no network game running; 1, or 0 when the screen was never built.
int FE_CloseStaging();
// Character selection: its state back to the start (every roster character free, no selection,
// returning to the staging screen), open (recording the host slot), closed. Opening and closing
// clear the pointer's button press and answer 1, or 0 when the screen was never built.
void FE_ResetCharacterSelect();
int FE_OpenCharacterSelect();
int FE_CloseCharacterSelect();
// Starts the level of a network game on this machine: closes every front-end screen, sets the
// display up again, starts the level (waiting for every machine to load), then resets the
// player flags, the message layer's per-player records and tables and the team's faces.
void FE_StartMultiplayerGame();
// The level start FE_StartMultiplayerGame calls: HUD_StartLevel, or the one a test puts in its
// place (null restores HUD_StartLevel).
void FE_SetMultiplayerLevelStart(int (*start)());
// The level start FE_StartSelectedLevel calls: HUD_StartLevel, or the one a test puts in its
// place (null restores HUD_StartLevel).
void FE_SetLevelStart(int (*start)());
// Closes every front-end screen that is built, each close clearing the pointer's button press.
void FE_CloseEveryScreen();
// Ready marks of a slot 0..7 and the roster characters 0..53 taken and freed (each redraws).
void FE_SetPlayerReady(int slot);
void FE_ClearPlayerReady(int slot);
void FE_MarkCharacterFree(int character);
void FE_MarkCharacterTaken(int character, int slot);
// A ready's team as the holder's own word: each of its characters 0..53 this machine shows taken
// is held by the transport id; on a ready of the host's (hostReady 1), a character held here as
// the host's that the team does not name was the host's re-announcement of another player's,
// whose holder this machine does not know (-1, still taken). The host itself heard every take
// from its taker and changes nothing.
void FE_MarkTeamHeld(int32_t id, const int32_t* team, int hostReady);
// The staging screen's dropped state after a kick: dropped by the host for 500 frames (its session
// line reads so whatever reason the kick carried), browsing, its text lines emptied.
void FE_EnterDroppedState();
