// The team status screen between single-player levels. A left click on a candidate moves it into
// the first free squad place, a left click on a squad place sends it back where it came from, a
// right click shows the character in the information panel; continue keeps the squad in the
// campaign's groups and goes on to the save screen, the level map or the escape level.
#include "ui/fe_team_status.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/calltrace.h"
#include "engine/rnd_bitmap.h"
#include "shell/inp.h"
#include "ui/fe.h"
#include "ui/fe_load_save.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "ui/hud_records.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/txt.h"
#include "world/ai.h"
#include "world/wo_master.h"

// -1 until FE_BuildTeamStatus makes the window; FE_DestroyTeamStatus sets it back, so
// FE_OpenTeamStatus and the destroyer can tell whether a window exists.
int32_t g_TeamStatusWindow = -1;
int32_t g_TeamStatusReturnWindow = -1;
int32_t g_TeamStatusItems[4] = {-1, -1, -1, -1};
// Read only by FE_OpenTeamStatus: 1 makes the screen open in mode 0 (the stored groups), any other
// value in mode 1 (the team that just played).
int32_t g_CampaignSquadSource = 0;
// Starts at 1, so continue goes to the save screen unless this is cleared first.
int32_t g_CampaignSaveRequest = 1;

namespace {

// An index into g_ImgMenuBackgrounds, drawn whole by TsDrawWindow and used by
// FE_WipeRecentPointers to repaint the pointer squares.
constexpr int kTsBackground = 9;  // CHARSEL.BMP among the menu backgrounds
// Indices into g_TeamStatusItems, in the order FE_BuildTeamStatus creates those items.
enum { kTsInfo, kTsUp, kTsDown, kTsContinue };
// Window-relative y of each candidate row; the screen shows either rows 0 and 1 or rows 2 to 4, so
// rows from the two modes may share screen space.
constexpr int kTsRowY[FE_TS_ROWS] = {-140, 0, -190, -90, 10};
constexpr int kTsFixed[3] = {9, 14, 49};
constexpr int kTsWrapRight = 610;
// FE_BuildCharacterInfo lists a type t only when 1 <= t < 150 and its master record carries
// kTsListedFlag.
constexpr int kTsLastListedType = 150;  // carried types 1..149 may be listed
constexpr uint32_t kTsListedFlag = 0x40;

// The campaign groups that continue writes, by the level that was played (-1 ends a list).
constexpr int kTsGroups[17][4] = {
    {0, 1, 2, 3},     {1, 2, 3, -1},   {0, 2, 3, -1},   {0, 1, 3, -1},  {-1, -1, -1, -1}, {5, 6, 7, 8},
    {6, 7, 8, -1},    {5, 7, 8, -1},   {5, 6, 8, -1},   {14, 15, -1, -1}, {10, 11, 12, 13},
    {11, 12, 13, -1}, {14, 15, -1, -1}, {10, 11, 13, -1}, {10, 11, 12, -1}, {14, 15, -1, -1},
    {-1, -1, -1, -1}};
// Candidate rows 3..5 are the stored groups of these levels.
constexpr int kTsStoredGroups[3] = {3, 8, 11};

// A place with the given item and every other field -1; the item is kept so that a cleared squad
// place still has its click item.
TeamStatusPlace TsEmptyPlace(int32_t item) {
    TeamStatusPlace p;
    p.item = item;
    p.character = -1;
    p.health = -1;
    for (int e = 0; e < FE_TS_ENTRIES; ++e)
        p.types[e] = p.values[e] = -1;
    p.origin = -1;
    return p;
}

// Forgets the inspected character, so TsDrawInfo draws nothing and no frame shows as inspected.
void TsClearInfo() {
    TeamStatusState& ts = g_TeamStatus;
    ts.infoCharacter = ts.infoHealth = -1;
    for (int32_t& t : ts.infoTypes)
        t = -1;
}

// The current mode's candidate rows.
int TsFirstRow() {
    // Mode 1 shows rows 0..1 and mode 0 rows 2..4; FE_ClickSquadPlace looks for a squad member's
    // origin only within these rows.
    return g_TeamStatus.mode == 1 ? 0 : 2;
}
int TsLastRow() {
    return g_TeamStatus.mode == 1 ? 1 : 4;
}

// The squad place or the candidate place (row, place) of an item; false for another item.
bool TsFindSquad(int item, int* place) {
    // The item != -1 test keeps a -1 hit from matching a place that has no item yet.
    for (int k = 0; k < FE_TS_PLACES; ++k)
        if (item != -1 && g_TeamStatus.squad[k].item == item) {
            *place = k;
            return true;
        }
    return false;
}
bool TsFindCandidate(int item, int* row, int* place) {
    for (int r = 0; r < FE_TS_ROWS; ++r)
        for (int p = 0; p < g_TeamStatus.rowCount[r]; ++p)
            if (item != -1 && g_TeamStatus.rows[r][p].item == item) {
                *row = r;
                *place = p;
                return true;
            }
    return false;
}

// The item callbacks take no arguments, so each one asks the toolkit for the item last hit and
// maps it back to a place; a miss does nothing.
void TsClickCandidateItem() {
    int r, p;
    if (TsFindCandidate(GUI_GetLastHitItem(), &r, &p))
        FE_MoveCandidate(r, p);
}
void TsInspectCandidateItem() {
    int r, p;
    if (TsFindCandidate(GUI_GetLastHitItem(), &r, &p))
        FE_InspectCandidate(r, p);
}
void TsClickSquadItem() {
    int k;
    if (TsFindSquad(GUI_GetLastHitItem(), &k))
        FE_ClickSquadPlace(k);
}
void TsInspectSquadItem() {
    int k;
    if (TsFindSquad(GUI_GetLastHitItem(), &k))
        FE_InspectSquadPlace(k);
}
// The face sits in a 24 by 28 box centred on the item's screen point, drawn keyed over the frame.
void TsDrawFace(int character, int x, int y) {
    if (ImageHolder* face = IMG_Face(character, 0)) {
        face->redraw = 1;
        IMG_DrawBitmap(face, 0, x - 12, y - 14, x + 12, y + 14, IMG_KEYED);
    }
}

// The frame box runs from 44 left and 43 up to 47 right and 47 down of the item's point, so it is
// not centred on it.
void TsDrawFrame(ImageHolder* frame, int x, int y) {
    frame->redraw = 1;
    IMG_DrawBitmap(frame, 0, x - 44, y - 43, x + 47, y + 47, IMG_OPAQUE);
}

void TsDrawCandidate(int item, int) {
    int r, p;
    if (!TsFindCandidate(item, &r, &p))
        return;
    const TeamStatusPlace& place = g_TeamStatus.rows[r][p];
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    // Icon 1 marks the candidate whose character the panel shows; every other candidate gets icon
    // 0. An empty place is left with only its frame.
    const bool inspected = place.character != -1 && place.character == g_TeamStatus.infoCharacter;
    TsDrawFrame(&g_ImgCharSelIcons[inspected ? 1 : 0], x, y);
    if (place.character != -1)
        TsDrawFace(place.character, x, y);
}

void TsDrawSquad(int item, int) {
    int k;
    if (!TsFindSquad(item, &k))
        return;
    const TeamStatusPlace& place = g_TeamStatus.squad[k];
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    // A squad place gets a frame only while inspected; otherwise the background shows behind the
    // face.
    if (place.character != -1 && place.character == g_TeamStatus.infoCharacter)
        TsDrawFrame(&g_ImgCharSelIcons[1], x, y);
    if (place.character != -1)
        TsDrawFace(place.character, x, y);
}

void TsDrawContinue(int item, int) {
    const bool over = GUI_ItemAtPoint(INP_GetMouseX(), INP_GetMouseY()) == item;
    FNT_DrawText(TXT_Menu(TXT_ts_ok), GUI_ItemScreenX(item), GUI_ItemScreenY(item) + 4, 1, over ? 2 : 1);
}

void TsDrawNothing(int, int) {}

// A character's text is its display name, a line break ('~' in the file, a line feed once
// read), then its description.
const char* TsNameEnd(const char* text) {
    // Gives the end of the name: the first '~' or line feed, or the terminator when there is
    // neither.
    return text + std::strcspn(text, "~\n");
}
void TsCharacterName(int character, char* out, size_t size) {
    const char* text = character >= 0 && character < TXT_CHARACTER_TEXTS ? TXT_Str(g_CharacterTexts[character]) : "";
    // The %.*s precision copies only the name part, cut to fit the buffer. An index outside
    // 0..TXT_CHARACTER_TEXTS-1 gives an empty name.
    std::snprintf(out, size, "%.*s", static_cast<int>(TsNameEnd(text) - text), text);
}
const char* TsCharacterDescription(int character) {
    const char* text = character >= 0 && character < TXT_CHARACTER_TEXTS ? TXT_Str(g_CharacterTexts[character]) : "";
    const char* end = TsNameEnd(text);
    // Skips the one break character; a text with no break is returned whole, so name and
    // description are then the same text.
    return *end ? end + 1 : text;
}

int TsLineHeight() {
    const int h = g_Fonts[FNT_SMALL].height[0];
    // Falls back to 12 pixels when the small font reports no positive height.
    return h > 0 ? h : 12;
}

// The panel: the name, then the information text word by word, wrapped at x 610 and at '~' or a
// line feed, scrolled by g_InfoScroll lines and cut 16 pixels above the panel's bottom.
void TsDrawInfo(int item, int) {
    TeamStatusState& ts = g_TeamStatus;
    // Pointer kind 0 unless the panel is hovered and either scrolled (infoScroll > 0) or cut at
    // the bottom; both set kind 3.
    g_PointerKind = 0;
    if (ts.infoCharacter == -1)
        return;
    const bool over = GUI_ItemAtPoint(INP_GetMouseX(), INP_GetMouseY()) == item;
    if (ts.infoScroll > 0 && over)
        g_PointerKind = 3;
    const int left = GUI_ItemScreenX(item) - GUI_GetItemWidth(item);
    const int top = GUI_ItemScreenY(item) - GUI_GetItemHeight(item);
    const int bottom = GUI_ItemScreenY(item) + GUI_GetItemHeight(item);
    char name[256];
    TsCharacterName(ts.infoCharacter, name, sizeof name);
    FNT_DrawText(name, left + 5, top + 14, 0, 3);
    // Static because the text buffer is FE_TS_INFO_TEXT (12000) bytes; it is rebuilt on every
    // draw, so the panel follows the inspected character at once.
    static char text[FE_TS_INFO_TEXT];
    FE_BuildCharacterInfo(text, sizeof text);
    // infoLines is recounted on every draw, and FE_ScrollInfoDown takes its limit from this count.
    ts.infoLines = 0;
    int x = left + 5, y = top + 30;
    char word[256];
    const char* p = text;
    auto newLine = [&] {
        ++ts.infoLines;
        x = left + 5;
        if (ts.infoLines > ts.infoScroll)
            y += TsLineHeight();
    };
    while (*p) {
        size_t n = 0;
        // A word ends at a space, '~', a line feed or the terminator; one longer than 255
        // characters is split into 255-character pieces.
        while (p[n] && p[n] != ' ' && p[n] != '~' && p[n] != '\n' && n + 1 < sizeof word)
            ++n;
        std::memcpy(word, p, n);
        word[n] = '\0';
        const int w = FNT_TextWidth(word, 3);
        // A word is moved down only when it is not already first on its line, so a word wider than
        // the panel is drawn where it starts instead of wrapping forever.
        if (n > 0 && x + w >= kTsWrapRight && x > left + 5)
            newLine();
        if (n > 0 && ts.infoLines >= ts.infoScroll) {
            if (y < bottom - 16)
                FNT_DrawText(word, x, y, 0, 3);
            else if (over)
                g_PointerKind = 3;
        }
        if (n > 0)
            x += w + FNT_TextWidth(" ", 3);
        p += n;
        // Each '~' ends a line, so the "~~" pairs in FE_BuildCharacterInfo give one empty line
        // between parts.
        if (*p == '~' || *p == '\n')
            newLine();
        if (*p)
            ++p;
    }
}

void TsDrawWindow(int) {
    ImageHolder& back = g_ImgMenuBackgrounds[kTsBackground];
    // The whole background is repainted only while the redraw count is above 0; the pointer
    // squares are wiped every frame.
    if (g_TeamStatus.redraw > 0) {
        back.redraw = 1;
        IMG_DrawBitmap(&back, 0, 0, 0, 640, 480, IMG_OPAQUE);
        --g_TeamStatus.redraw;
    }
    FE_WipeRecentPointers(back.bitmap);
}

void TsDestroyCandidates() {
    for (int r = 0; r < FE_TS_ROWS; ++r) {
        for (int p = 0; p < FE_TS_PLACES; ++p) {
            if (g_TeamStatus.rows[r][p].item != -1)
                GUI_DestroyItem(g_TeamStatus.rows[r][p].item);
            // Every place is reset, not just the counted ones, and the counts drop to 0 so that
            // TsAddCandidate refills from place 0.
            g_TeamStatus.rows[r][p] = TsEmptyPlace(-1);
        }
        g_TeamStatus.rowCount[r] = 0;
    }
}

// A fixed member goes into the first empty squad place, when there is one and the member is not
// there yet (the team and the survivors may both name it).
void TsPlaceFixed(int character, int health, const int32_t* types, const int32_t* values) {
    // When the member is already in the squad, or all four places are taken, the call places
    // nothing.
    for (const TeamStatusPlace& s : g_TeamStatus.squad)
        if (s.character == character)
            return;
    for (TeamStatusPlace& s : g_TeamStatus.squad)
        if (s.character == -1) {
            s.character = character;
            s.health = health;
            for (int e = 0; e < FE_TS_ENTRIES; ++e) {
                s.types[e] = types ? types[e] : -1;
                s.values[e] = values ? values[e] : -1;
            }
            return;
        }
}

// Adds a candidate to a row (at most four), without making its item yet.
void TsAddCandidate(int row, int character, int health, const int32_t* types, const int32_t* values) {
    int& n = g_TeamStatus.rowCount[row];
    // Candidates beyond the fourth of a row are dropped.
    if (n >= FE_TS_PLACES)
        return;
    TeamStatusPlace& p = g_TeamStatus.rows[row][n++];
    p = TsEmptyPlace(-1);
    p.character = character;
    p.health = health;
    for (int e = 0; e < FE_TS_ENTRIES; ++e) {
        p.types[e] = types ? types[e] : -1;
        p.values[e] = values ? values[e] : -1;
    }
}

// Makes the items of a row by the row layout: place j of n at x = -70 - (90n - 10) / 2 + 90j.
bool TsMakeRow(int row) {
    const int n = g_TeamStatus.rowCount[row];
    for (int j = 0; j < n; ++j) {
        // The row is centred on x -70 with 90-pixel steps: n 4 gives -70 - 175 = -245, then -155,
        // -65 and 25, the same x values as the squad row; n 1 gives -110.
        const int x = -70 - (90 * n - 10) / 2 + 90 * j;
        const int item = GUI_CreateClickItem(GUI_ITEM_RECT, g_TeamStatusWindow, x, kTsRowY[row], 40, 40,
                                             TsClickCandidateItem, TsDrawCandidate);
        // Items already made in this row stay recorded, so TsMakeRows can destroy them with the
        // rest.
        if (item == -1)
            return false;
        g_TeamStatus.rows[row][j].item = item;
        GUI_SetItemEventCallback(item, GUI_EVENT_RIGHT, TsInspectCandidateItem);
    }
    return true;
}

int TsMakeRows(int first, int last) {
    for (int r = first; r <= last; ++r)
        if (!TsMakeRow(r)) {
            // One failed row destroys the candidates of every row, including rows made by earlier
            // calls.
            TsDestroyCandidates();
            return 0;
        }
    return 1;
}

// Every place back to state 3, a full repaint, the panel at its top.
void TsStartStep() {
    // Clears every highlight; a click that then inspects sets its own place to state 1 after this.
    FE_ResetRowStates();
    g_TeamStatus.redraw = 3;
    g_TeamStatus.infoScroll = 0;
}

void TsInspect(const TeamStatusPlace& place) {
    FE_ResetRowStates();
    HUD_PlayClick();
    GUI_SetItemState(place.item, 1);
    g_TeamStatus.infoCharacter = place.character;
    g_TeamStatus.infoHealth = place.health;
    for (int e = 0; e < FE_TS_ENTRIES; ++e)
        g_TeamStatus.infoTypes[e] = place.types[e];
}

// Appends formatted text at *used and moves *used to the new end, held at size - 1. With size 10
// and used 5, "Health = " (9 characters) is cut to 4, used becomes 9, and later calls return at
// once.
void TsAppend(char* out, size_t size, size_t* used, const char* format, ...) {
    if (*used + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out + *used, size - *used, format, args);
    va_end(args);
    if (n > 0)
        *used = *used + size_t(n) < size ? *used + size_t(n) : size - 1;
}

TeamStatusState TsInitialState() {
    // Items start at -1 so that the first build and any destroy before it call the toolkit for
    // nothing.
    TeamStatusState ts{};
    for (TeamStatusPlace& s : ts.squad)
        s = TsEmptyPlace(-1);
    for (auto& row : ts.rows)
        for (TeamStatusPlace& p : row)
            p = TsEmptyPlace(-1);
    ts.infoCharacter = ts.infoHealth = -1;
    for (int32_t& t : ts.infoTypes)
        t = -1;
    return ts;
}

}  // namespace

// Set during static initialisation, so the destroyer called at the start of FE_BuildTeamStatus
// finds every handle already at -1.
TeamStatusState g_TeamStatus = TsInitialState();

bool FE_IsFixedMember(int character) {
    for (int f : kTsFixed)
        if (character == f)
            return true;
    return false;
}

void FE_BuildCharacterInfo(char* out, size_t size) {
    if (!out || size == 0)
        return;
    out[0] = '\0';
    size_t used = 0;
    const TeamStatusState& ts = g_TeamStatus;
    // The health, a separator line, one line per listed object and a closing separator when any
    // were listed, then the description; each "~~" becomes a blank line in the panel.
    TsAppend(out, size, &used, "Health = ");
    TsAppend(out, size, &used, "%d ", ts.infoHealth);
    TsAppend(out, size, &used, "~~------ ~~");
    bool listed = false;
    for (int32_t t : ts.infoTypes) {
        if (t < 1 || t >= kTsLastListedType)
            continue;
        const MasterWORecord* record = WO_FindMaster(uint32_t(t));
        if (!record || !(record->woFlags & kTsListedFlag))
            continue;
        // A type at or past TXT_OBJECT_NAMES passes a null pointer to TXT_Str.
        TsAppend(out, size, &used, "%s ~~ ", TXT_Str(t < TXT_OBJECT_NAMES ? g_ObjectNames[t] : nullptr));
        listed = true;
    }
    if (listed)
        TsAppend(out, size, &used, "------ ~~");
    TsAppend(out, size, &used, "%s", TsCharacterDescription(ts.infoCharacter));
}

void FE_ResetRowStates() {
    for (const TeamStatusPlace& s : g_TeamStatus.squad)
        GUI_SetItemState(s.item, 3);
    for (int r = 0; r < FE_TS_ROWS; ++r)
        for (int p = 0; p < g_TeamStatus.rowCount[r]; ++p)
            GUI_SetItemState(g_TeamStatus.rows[r][p].item, 3);
}

int FE_FillTeamRows() {
    for (const TeamSlot& slot : g_TeamSlots) {
        // Slots that are blocked, have no character or have health below 1 are not offered.
        if (slot.blocked || slot.health < 1 || slot.characterId == -1)
            continue;
        if (FE_IsFixedMember(slot.characterId))
            TsPlaceFixed(slot.characterId, slot.health, slot.carriedTypes, slot.carriedValues);
        else
            TsAddCandidate(0, slot.characterId, slot.health, slot.carriedTypes, slot.carriedValues);
    }
    int32_t id = -1, percent = 0;
    // The row holds four: further survivors are not read.
    for (int more = AI_FirstSurvivor(&id, &percent); more && g_TeamStatus.rowCount[1] < FE_TS_PLACES;
         more = AI_NextSurvivor(&id, &percent)) {
        // Fixed members found among the survivors go into the squad and do not take a place in row
        // 1, so the loop reads on past them.
        if (FE_IsFixedMember(id))
            TsPlaceFixed(id, percent, nullptr, nullptr);
        else
            TsAddCandidate(1, id, percent, nullptr, nullptr);
    }
    return TsMakeRows(0, 1);
}

int FE_FillStoredRows() {
    for (int g = 0; g < 3; ++g)
        for (const CampaignMember& m : g_CampaignTeams[kTsStoredGroups[g]]) {
            if (m.character == -1)
                continue;
            if (FE_IsFixedMember(m.character))
                TsPlaceFixed(m.character, m.status, m.items, m.counts);
            else
                TsAddCandidate(2 + g, m.character, m.status, m.items, m.counts);
        }
    return TsMakeRows(2, 4);
}

void FE_MoveCandidate(int row, int place) {
    if (row < 0 || row >= FE_TS_ROWS || place < 0 || place >= g_TeamStatus.rowCount[row])
        return;
    // The highlights and repaint are reset even when the place is empty or the squad is full,
    // though nothing then moves.
    TsStartStep();
    TeamStatusPlace& from = g_TeamStatus.rows[row][place];
    if (from.character == -1)
        return;
    for (TeamStatusPlace& s : g_TeamStatus.squad) {
        if (s.character != -1)
            continue;
        HUD_PlayClick();
        TsClearInfo();
        s.character = from.character;
        s.health = from.health;
        for (int e = 0; e < FE_TS_ENTRIES; ++e) {
            s.types[e] = from.types[e];
            s.values[e] = from.values[e];
        }
        // The candidate's item is remembered so that a later click on the squad place can return
        // the character to this place.
        s.origin = from.item;
        // Only the character and health are cleared; the carried entries stay in the candidate
        // place.
        from.character = from.health = -1;
        return;
    }
}

void FE_ClickSquadPlace(int k) {
    if (k < 0 || k >= FE_TS_PLACES)
        return;
    TsStartStep();
    TeamStatusPlace& s = g_TeamStatus.squad[k];
    // Fixed members cannot leave the squad. An empty place has origin -1 and matches nothing.
    if (FE_IsFixedMember(s.character))
        return;
    // The origin is looked for only among the rows the screen shows now.
    for (int r = TsFirstRow(); r <= TsLastRow(); ++r)
        for (int p = 0; p < g_TeamStatus.rowCount[r]; ++p) {
            TeamStatusPlace& to = g_TeamStatus.rows[r][p];
            if (s.origin == -1 || to.item != s.origin)
                continue;
            HUD_PlayClick();
            // Only character and health go back; the carried entries left behind by
            // FE_MoveCandidate are still in the candidate place.
            to.character = s.character;
            to.health = s.health;
            s.character = s.health = s.origin = -1;
            TsClearInfo();
            return;
        }
}

void FE_InspectCandidate(int row, int place) {
    if (row < 0 || row >= FE_TS_ROWS || place < 0 || place >= g_TeamStatus.rowCount[row])
        return;
    if (g_TeamStatus.rows[row][place].character != -1)
        TsInspect(g_TeamStatus.rows[row][place]);
}

void FE_InspectSquadPlace(int k) {
    if (k < 0 || k >= FE_TS_PLACES)
        return;
    const TeamStatusPlace& s = g_TeamStatus.squad[k];
    // Fixed members cannot be inspected from the squad row.
    if (s.character != -1 && !FE_IsFixedMember(s.character))
        TsInspect(s);
}

void FE_ScrollInfoUp() {
    g_TeamStatus.redraw = 3;
    // Going from 1 to 0 plays no click, and a press at 0 stays at 0.
    if (--g_TeamStatus.infoScroll > 0)
        HUD_PlayClick();
    else
        g_TeamStatus.infoScroll = 0;
}

void FE_ScrollInfoDown() {
    g_TeamStatus.redraw = 3;
    // (2 * 165 - 24) / 16 is 19 by integer division, so the limit is infoLines - 18: 25 lines give
    // a limit of 7, and a press at 7 keeps the panel at 7.
    const int limit = g_TeamStatus.infoLines - (2 * 165 - 24) / 16 + 1;
    if (g_TeamStatus.infoScroll + 1 <= limit) {
        ++g_TeamStatus.infoScroll;
        HUD_PlayClick();
    } else {
        // A text shorter than the panel gives a limit below 0: the panel stays at its top.
        g_TeamStatus.infoScroll = limit > 0 ? limit : 0;
    }
}

void FE_TeamStatusContinue() {
    // Continue is refused while all four squad places are empty.
    bool any = false;
    for (const TeamStatusPlace& s : g_TeamStatus.squad)
        any = any || s.character != -1;
    if (!any) {
        HUD_PlayRefusal();
        return;
    }
    HUD_PlayClick();
    const int level = g_CurrentLevel;
    // The squad is copied place by place into every group that kTsGroups lists for the level
    // played: level 1 writes groups 1, 2 and 3, and levels 4 and 16 write none. Empty places are
    // copied as -1 too.
    if (level >= 0 && level < 17)
        for (int group : kTsGroups[level]) {
            if (group < 0 || group >= FE_CAMPAIGN_LEVELS)
                continue;
            for (int k = 0; k < FE_TS_PLACES; ++k) {
                const TeamStatusPlace& s = g_TeamStatus.squad[k];
                CampaignMember& m = g_CampaignTeams[group][k];
                m.character = s.character;
                m.status = s.health;
                for (int e = 0; e < FE_TS_ENTRIES; ++e) {
                    m.items[e] = s.types[e];
                    m.counts[e] = s.values[e];
                }
            }
        }
    GUI_CloseWindow(g_TeamStatusWindow);
    // Clears the press before the next window opens.
    INP_SetMouseButton(0);
    // The save screen opens in mode 0 and returns to the level map; without a save request the
    // level map or escape step runs, but only when the level map window exists.
    if (g_CampaignSaveRequest) {
        g_LoadSaveMode = 0;
        g_LoadSaveReturnWindow = g_LevelMapWindow;
        FE_OpenLoadSave();
    } else if (g_LevelMapWindow != -1) {
        FE_OpenLevelMapOrEscape();
    }
}

int FE_BuildTeamStatus() {
    // The old window and items are destroyed first, so a rebuild does not keep the old handles.
    FE_DestroyTeamStatus();
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_TeamStatusWindow = w;
    // The window is centred on a 640 by 480 screen with half-extents 319 and 239; item positions
    // are relative to its centre and item sizes are half-extents too, which is how TsDrawInfo
    // finds the panel's edges.
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 319, 239);
    GUI_ShowWindow(w);
    GUI_SetWindowDrawCallback(w, TsDrawWindow);
    g_TeamStatusItems[kTsInfo] = GUI_CreateClickItem(GUI_ITEM_RECT, w, 205, 0, 95, 165, GUI_NullCallback, TsDrawInfo);
    // The scroll items are thin invisible strips at the right edge of the panel, one above and one
    // below its centre.
    g_TeamStatusItems[kTsUp] = GUI_CreateClickItem(GUI_ITEM_RECT, w, 305, -82, 5, 82, FE_ScrollInfoUp, TsDrawNothing);
    g_TeamStatusItems[kTsDown] = GUI_CreateClickItem(GUI_ITEM_RECT, w, 305, 82, 5, 82, FE_ScrollInfoDown, TsDrawNothing);
    g_TeamStatusItems[kTsContinue] =
        GUI_CreateClickItem(GUI_ITEM_RECT, w, 0, 210, 70, 20, FE_TeamStatusContinue, TsDrawContinue);
    bool ok = true;
    for (int32_t it : g_TeamStatusItems)
        ok = ok && it != -1;
    for (int k = 0; k < FE_TS_PLACES && ok; ++k) {
        // The squad row sits at y 140 with the same x values as a full candidate row; a failure of
        // the item or of its right-click callback stops the loop.
        const int item = GUI_CreateClickItem(GUI_ITEM_RECT, w, -245 + 90 * k, 140, 40, 40, TsClickSquadItem, TsDrawSquad);
        g_TeamStatus.squad[k] = TsEmptyPlace(item);
        ok = item != -1 && GUI_SetItemEventCallback(item, GUI_EVENT_RIGHT, TsInspectSquadItem);
    }
    if (!ok) {
        // A partial build is undone completely, leaving every handle at -1.
        FE_DestroyTeamStatus();
        return 0;
    }
    return 1;
}

void FE_DestroyTeamStatus() {
    TsDestroyCandidates();
    for (TeamStatusPlace& s : g_TeamStatus.squad) {
        if (s.item != -1)
            GUI_DestroyItem(s.item);
        s = TsEmptyPlace(-1);
    }
    for (int32_t& it : g_TeamStatusItems) {
        if (it != -1)
            GUI_DestroyItem(it);
        it = -1;
    }
    // Every handle ends at -1, so a second call destroys nothing.
    if (g_TeamStatusWindow != -1)
        GUI_DestroyWindow(g_TeamStatusWindow);
    g_TeamStatusWindow = -1;
}

void FE_OpenTeamStatus() {
    TRC_Trace("FE_OpenTeamStatus");
    INP_SetMouseButton(0);
    if (g_TeamStatusWindow == -1)
        return;
    TeamStatusState& ts = g_TeamStatus;
    TsClearInfo();
    ts.redraw = 3;
    ts.infoScroll = 0;
    ts.mode = g_CampaignSquadSource == 1 ? 0 : 1;
    // Team health is held at 100 before the rows copy it.
    for (TeamSlot& slot : g_TeamSlots)
        if (slot.health > 100)
            slot.health = 100;
    // Squad places keep their click items but lose their characters; health is set to 100 while
    // the character is -1.
    for (TeamStatusPlace& s : ts.squad) {
        const int32_t item = s.item;
        s = TsEmptyPlace(item);
        s.health = 100;
    }
    // The candidate rows are rebuilt on every open from the mode chosen above; the items of the
    // previous open are destroyed first.
    TsDestroyCandidates();
    if (ts.mode == 1)
        FE_FillTeamRows();
    else
        FE_FillStoredRows();
    GUI_OpenWindow(g_TeamStatusWindow);
}
