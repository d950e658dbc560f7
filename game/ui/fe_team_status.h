// The team status screen between single-player levels: candidate rows of portraits (the team that
// just played and the level's survivors, or the three stored groups), the squad row of four that
// the next level starts with, and an information panel on the character last inspected.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int FE_TS_PLACES = 4;      // places of a row
constexpr int FE_TS_ROWS = 5;        // candidate rows 1..5 (index 0..4)
constexpr int FE_TS_ENTRIES = 9;     // carried entries of a character
constexpr int FE_TS_INFO_TEXT = 12000;

// A candidate or squad place: its item, the character (-1 none), the health in percent and the
// carried object types and values; a squad place also keeps the item of the candidate place its
// character came from (-1 none).
struct TeamStatusPlace {
    int32_t item;
    int32_t character;
    int32_t health;
    int32_t types[FE_TS_ENTRIES];
    int32_t values[FE_TS_ENTRIES];
    int32_t origin;
};

struct TeamStatusState {
    int32_t redraw;  // full repaints still to do
    int32_t mode;    // 1 the team that just played (rows 1, 2), 0 the stored groups (rows 3..5)
    TeamStatusPlace squad[FE_TS_PLACES];
    TeamStatusPlace rows[FE_TS_ROWS][FE_TS_PLACES];
    int32_t rowCount[FE_TS_ROWS];
    int32_t infoCharacter;  // the inspected character, -1 none
    int32_t infoHealth;
    int32_t infoTypes[FE_TS_ENTRIES];
    int32_t infoScroll;  // the first text line shown
    int32_t infoLines;   // lines counted by the last draw
};
extern TeamStatusState g_TeamStatus;
// The fixed items: information panel, scroll up, scroll down, continue.
extern int32_t g_TeamStatusItems[4];

// The campaign's say over the screen: 1 in the squad source shows the three stored groups instead
// of the team that just played; the save request opens the save screen after continue.
extern int32_t g_CampaignSquadSource;
extern int32_t g_CampaignSaveRequest;

// Fills the candidate rows of the team that just played (row 1 from the team slots, row 2 from the
// level's survivors, at most four) or of the stored groups of levels 3, 8 and 11 (rows 3..5); the
// fixed members 9, 14 and 49 go into the squad row instead. 0 when a place cannot be made (every
// candidate place is then destroyed).
int FE_FillTeamRows();
int FE_FillStoredRows();
// Every candidate and squad place back to state 3.
void FE_ResetRowStates();
// The steps of the screen's buttons: a candidate place (row 0..4, place 0..3) moved into the
// squad, a squad place returned to its origin, either inspected, the panel scrolled, continue.
void FE_MoveCandidate(int row, int place);
void FE_ClickSquadPlace(int place);
void FE_InspectCandidate(int row, int place);
void FE_InspectSquadPlace(int place);
void FE_ScrollInfoUp();
void FE_ScrollInfoDown();
void FE_TeamStatusContinue();
// The information text of the inspected character (health, listed objects, description) into a
// buffer of the given size (always terminated).
void FE_BuildCharacterInfo(char* out, size_t size);
// 1 for the characters that are always in the squad.
bool FE_IsFixedMember(int character);
