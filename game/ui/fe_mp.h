// The network game's front-end screens: the multiplayer menu, the host's game set-up screen, the
// joining player's staging screen with its session browser, and the character and team selection
// that every machine shows before the level. Their state records, the click and draw steps that
// the toolkit calls (named here so that tests drive them as the toolkit would), and the state they
// share: whether this machine hosts an open session, the last used connection and the session
// result of a service game (g_LobbyJoinState, -1 until the one session was joined).
#pragma once
#include <cstdint>

#include "common/match.h"

constexpr int FE_ROSTER_CHARACTERS = 54;
constexpr int FE_CS_TEAM_SLOTS = 4;
constexpr int FE_MP_NAME_CHARS = 255;   // a listed name or a session line, terminator included
constexpr int FE_MP_REFRESH_MS = 5000;  // the player lists refresh this often
constexpr int FE_LOST_FRAMES = 500;     // the staging screen's disconnected state lasts this long
constexpr int FE_LEVEL_COUNT = 15;      // levels 0..14 may be chosen, but not 3, 8 and 11
// The last session line of an opened staging screen: an empty session list then counts as a
// session that vanished, once.
inline constexpr char FE_SESSION_SENTINEL[] = "anyoldnametostopitserverdyinginstantly";
// A connection whose name starts with these 29 characters is the preferred one.
inline constexpr char FE_PREFERRED_CONNECTION[] = "IPX Connection For DirectPlay";

extern int32_t g_HostSessionOpen;   // 1 while this machine has created its session and player
extern int32_t g_LastConnection;    // the connection last closed, -1 none

// A value that may come from the network is a legal setting or roster index.
bool FE_IsRosterCharacter(int character);
bool FE_IsPlayerSlot(int slot);
bool FE_IsChoosableLevel(int level);
bool FE_IsGameType(int type);

// Shared by the screens: the 32 x 32 pointer rectangle (or the whole picture while the redraw
// counter runs) of a menu background, the default connection of the transport's list, a name
// copied with a bound, and the six chat log lines emptied.
void FE_MpDrawBackground(int background, int32_t* redraw);
int FE_MpDefaultConnection();
// The name of a connection of the list: null unless 0 <= index < the number of connections.
const char* FE_MpConnectionName(int index);
void FE_MpCopyName(char* out, const char* name);
void FE_MpClearChatLog();
// The chat log item and the chat input line item of the set-up and staging screens.
void FE_MpDrawChatLog(int item, int window);
void FE_MpDrawChatInput(int item, int background, bool active);
// Sends message 14 to every occupied slot counted beyond the player count field + 1.
void FE_MpKickSurplus();
// Message 0 of the current settings: broadcast (toSlot -1) or to one slot.
void FE_MpSendSettings(int toSlot);

// ---- Multiplayer menu ----
extern int32_t g_MultiMenuButtons[3];  // host, join, back
extern int32_t g_MultiMenuRedraw;
void FE_MultiMenuHost();
void FE_MultiMenuJoin();
void FE_MultiMenuBack();
// The character selection's bookkeeping back to no player and every character free.
void FE_ResetCharacterBookkeeping();

// ---- Game set-up ----
constexpr int FE_SETUP_ITEMS = 27;
struct GameSetupState {
    int32_t items[FE_SETUP_ITEMS];
    int32_t connection;
    int32_t returnWindow;
    int32_t refreshMs;
    int32_t welcomeDue;  // the refresh of this frame may greet newcomers
    int32_t blinkMs;
    char names[GUI_MAX_SLOTS][FE_MP_NAME_CHARS];
    int32_t knownIds[GUI_MAX_SLOTS];
};
extern GameSetupState g_GameSetup;
int FE_OpenGameSetup();
void FE_SetupTypeUp();
void FE_SetupTypeDown();
void FE_SetupLevelUp();
void FE_SetupLevelDown();
void FE_SetupFragUp();
void FE_SetupFragDown();
void FE_SetupTimeUp();
void FE_SetupTimeDown();
void FE_SetupTrapsToggle();
void FE_SetupStart();
void FE_SetupLeave();
// The game-type rule of every frame and the player list step (refresh, welcome, kick).
void FE_SetupApplyTypeRule();
void FE_SetupPlayerListStep(int elapsedMs);

// ---- Staging ----
constexpr int FE_STAGING_ITEMS = 11;
struct StagingState {
    int32_t items[FE_STAGING_ITEMS];
    int32_t connection;
    int32_t returnWindow;
    int32_t browsing;
    int32_t joined;
    int32_t lost;
    int32_t lostReason;
    int32_t lostMessage;
    int32_t lostCountdown;
    int32_t hostSlot;
    int32_t session;       // the selected session
    int32_t sessionCount;  // NET_EnumSessions' last value, -1 none
    int32_t listed;        // 1 once the session list was fetched since the screen opened
    int32_t refreshMs;
    int32_t playerCount;
    char names[GUI_MAX_SLOTS][FE_MP_NAME_CHARS];
    char lastLine[FE_MP_NAME_CHARS];
    char line[FE_MP_NAME_CHARS];  // the session line of this frame
};
extern StagingState g_Staging;
void FE_EnterLostState();
void FE_StagingSessionLineStep();
void FE_StagingPlayerListStep(int elapsedMs);
void FE_StagingJoinLeave();
void FE_StagingPrevious();
void FE_StagingNext();
void FE_StagingLeave();
// The text the session line item shows now (a menu text, the session line, or "").
const char* FE_StagingLineText();

// ---- Character selection ----
constexpr int FE_CS_FRAMES_PER_CHECK = 50;
struct CharacterSelectState {
    int32_t back;
    int32_t portraits[FE_ROSTER_CHARACTERS];
    int32_t infoBox, scrollUp, scrollDown;
    int32_t teamItems[FE_CS_TEAM_SLOTS];
    int32_t teamBox, ready;
    int32_t roster[FE_ROSTER_CHARACTERS];   // c while free, -1 taken
    int32_t takenBy[FE_ROSTER_CHARACTERS];  // transport id of the taker, -1 free
    int32_t team[FE_CS_TEAM_SLOTS];         // characters of this machine's team slots
    int32_t readyFlags[GUI_MAX_SLOTS];
    int32_t info;  // the character in the information box, -1 none
    int32_t scrollLine, scrollLimit;
    int32_t teamFlag;
    int32_t frame;
    int32_t knownCount;
    int32_t knownIds[GUI_MAX_SLOTS];
    int32_t returnWindow;
    int32_t hostSlot;
    int32_t lobbyMs;
};
extern CharacterSelectState g_CharSelect;
// Side 0 characters may not be taken by the host of a game of type 6.
int FE_CharacterSide(int character);
void FE_CharSelectTake(int character);
void FE_CharSelectRelease(int teamSlot);
void FE_CharSelectShowInfo(int character);
void FE_CharSelectReady();
void FE_CharSelectBack();
void FE_CharSelectFrameStep(int elapsedMs);
// The host's record of the players that the settings it just broadcast reached: its character
// screen's counts send the settings to every player that comes after.
void FE_CharSelectRememberPlayers();
