// The level start and leave of the interface. HUD_StartLevel resets the in-level windows and
// state, loads the chosen level (the campaign team in single player, every slot's characters in a
// network game), and in a network game holds every machine at the load barrier: each pass
// broadcasts this machine's load, has the host tell strangers to leave, pumps the network (into
// the game's receiver, registered again each pass) and the input and draws the waiting screen,
// until every named machine has loaded; it gives up after 60 seconds, or on a client as soon as its
// host has left, and returns to the main menu, leaving the session (which tells the others).
// HUD_LeaveLevel closes the windows, frees the in-game pictures and leaves the session of a
// network game.
#include <cstdio>

#include "common/app_services.h"
#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/landscape_query.h"
#include "engine/mdl.h"
#include "engine/rnd_bitmap.h"
#include "engine/rnd_clip.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_view.h"
#include "net/msg.h"
#include "net/net.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "ui/chat.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/txt.h"
#include "world/bod.h"
#include "world/ai.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/cam.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/lvl_table.h"

int32_t g_CdTrack = -1;
int32_t g_LoadWaitDots;
int32_t g_LoadWaitScreens;
int32_t g_LoadedCount;

namespace {

constexpr uint8_t kLoadedMessage = 0x01;
constexpr uint8_t kLoadPing = 0x1f;
constexpr uint8_t kLeaveMessage = 0x0e;
constexpr int kSpawnAction = 11;

uint32_t DefaultTicks() {
    return GetTickCount();
}

const HudLoadBarrierHooks kNetHooks = {NET_Pump, NET_GetPlayerCount, DefaultTicks};
const HudLoadBarrierHooks* g_BarrierHooks = &kNetHooks;
void (*g_LevelLoadedHook)() = nullptr;

bool NetworkGame() {
    return g_Match.mpGameRunning != 0;
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < GUI_MAX_SLOTS;
}

void ClosePanelSideWindows() {
    HUD_CloseObjectBox();
    g_ObjectBoxSlot = -1;
    HUD_CloseConfirmWindow();
    if (GUI_CloseWindow(g_SelectorWindow)) {
        g_Match.halted = 0;
        g_RadarZoom = 0;
    }
    HUD_CloseHoverLabel();
}

// The count of slots 0..7 that have a transport name and have loaded.
int CountLoaded() {
    if (ValidSlot(g_Match.localSlot))
        g_Match.slotLoaded[g_Match.localSlot] = 1;
    int n = 0;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        if (NET_GetPlayerName(s) && g_Match.slotLoaded[s])
            ++n;
    return n;
}

// The transport's player count, held at the 8 slots of a game (a larger count could never be
// reached by the slots that are counted).
int PlayerCount() {
    const int n = g_BarrierHooks->playerCount();
    return n > GUI_MAX_SLOTS ? GUI_MAX_SLOTS : n;
}

bool KnownNetId(int id) {
    for (int32_t known : g_Match.slotNetIds)
        if (known != -1 && known == id)
            return true;
    return false;
}

// The game's receiver for every slot. The per-frame update registers it at the start of each
// frame, but a reload of the transport's player list clears the handlers, and the character
// screen reloads it every 50 frames: on a host whose game starts in such a frame the barrier's
// pumps would drop every message, count nobody and give up.
void RegisterReceiver() {
    for (int slot = 0; slot < NET_MAX_SLOTS; ++slot)
        NET_SetHandler(slot, MSG_Receive);
}

// On a client: the host's player (in the slot the transport named as the host's when the wait
// began, whichever slot that is) has left the session (it gave up or quit), so nobody is left to
// start the level with; the in-level frame ends a level on the same sign.
bool HostGone(int hostSlot) {
    return !NET_IsHost() && (!ValidSlot(hostSlot) || !NET_GetPlayerName(hostSlot));
}

void DrawWaitingScreen(int dots) {
    RND_BeginFrame();
    RND_EndScene();
    if (g_ImgLoading.bitmap) {
        DesignPoint at{0.0f, 0.0f};
        DSP_BlitBitmap(g_ImgLoading.bitmap, &at, 640, 480);
    }
    FNT_DrawText("Waiting for everyone to load level", 10, 410, 0, 3);
    for (int i = 0; i < dots; ++i)
        FNT_DrawText(".", 310 + 5 * i, 410, 0, 3);
    RND_Flip();
}

// The single-player team of the chosen level, handed to the level load. A member's record holds
// its nine carried entries as the group keeps them: the types in words 0..8 and their ammunition
// percentages in words 9..17, entry e in word e and 9 + e (entry 0 is the bare hands).
void LoadCampaignLevel(int level) {
    const int group = level == 16 ? LVL_ESCAPE_GROUP : level;
    int32_t ids[8], healths[8], records[4][18];
    for (int i = 0; i < 8; ++i) {
        ids[i] = -1;
        healths[i] = 100;
    }
    for (int m = 0; m < FE_TEAM_MEMBERS; ++m) {
        const CampaignMember* member = group >= 0 && group < FE_CAMPAIGN_LEVELS ? &g_CampaignTeams[group][m] : nullptr;
        ids[m] = member ? member->character : -1;
        if (member && member->status > 0)
            healths[m] = member->status;
        for (int e = 0; e < 9; ++e) {
            records[m][e] = member ? member->items[e] : -1;
            records[m][9 + e] = member ? member->counts[e] : 0;
        }
        g_TeamSlots[m].faceVariant = 0;
    }
    LVL_LoadLevel(level, ids, healths, records);
}

// The AI record of each player character that has one.
template <typename Fn>
void ForEachPlayerAi(Fn fn) {
    for (Bod* bod : g_PlayerBods)
        if (AICharacter* ai = bod ? AI_Of(bod) : nullptr)
            fn(*ai);
}

// Every occupied id of the slot table in slot order, health 100, empty inventories.
void LoadNetworkLevel(int level) {
    int32_t ids[8], healths[8], records[4][18];
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        ids[i] = -1;
        healths[i] = 100;
    }
    for (const auto& slot : g_Match.slotPlayerIds)
        for (int32_t id : slot)
            if (id != -1 && n < 8)
                ids[n++] = id;
    for (auto& record : records)
        for (int32_t& word : record)
            word = -1;
    for (auto& record : records)
        record[0] = record[9] = 0;
    g_Match.matchEnded = 0;
    g_Match.gameOver = 0;
    LVL_LoadLevel(level, ids, healths, records);
    if (g_LevelLoadedHook)
        g_LevelLoadedHook();
    // Every player's record counts as holding its position and status, and no player character
    // walks to a corpse bone.
    for (NetPlayerState& record : g_NetPlayers)
        record.positionReceived = record.statusReceived = 1;
    ForEachPlayerAi([](AICharacter& ai) { ai.feedBone = -1; });
    // This machine's members are steered here; in a humans-against-zombies game a client plays
    // its members and the host's are left to the game.
    if (ValidSlot(g_Match.localSlot)) {
        int32_t flag = 1;
        if (g_Match.settings.gameType == HUD_GAME_TYPE_ZOMBIES)
            flag = NET_IsHost() ? 0 : 1;
        for (int32_t& f : g_Match.slotMemberFlags[g_Match.localSlot])
            f = flag;
    }
    // A member left to the game wears its second skin (the zombie look of a humans-against-zombies
    // game); this machine's such members show their second face.
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        for (int m = 0; m < GUI_MEMBERS_PER_SLOT; ++m) {
            const int32_t id = g_Match.slotPlayerIds[s][m];
            if (id == -1 || g_Match.slotMemberFlags[s][m] != 0)
                continue;
            const int index = MSG_PlayerIdIndex(id);
            CharacterControl* c = index >= 0 && g_PlayerBods[index] ? BOD_CharacterOf(g_PlayerBods[index]) : nullptr;
            if (!c)
                continue;
            if (c->instance && c->altSkin)  // a character without a second skin keeps its own
                c->instance->skin = c->altSkin;
            if (s == g_Match.localSlot)
                g_TeamSlots[m].faceVariant = 1;
        }
}

// Puts every player character on the ground of its surface and starts its spawn action.
void PlaceNetworkPlayers() {
    for (Bod* bod : g_PlayerBods) {
        if (!bod)
            continue;
        CharacterControl* c = BOD_CharacterOf(bod);
        if (!c)
            continue;
        Vec3 p = BOD_PositionOf(c);
        const int32_t surface = LND_LocateSurface(static_cast<int32_t>(c->surface), &p);
        if (surface >= 0) {
            c->surface = static_cast<uint32_t>(surface);
            p.y = static_cast<float>(LND_GetGroundHeight(&p, surface));
            BOD_SetPosition(c, p);
        }
        for (const auto& slot : g_Match.slotPlayerIds)
            for (int32_t id : slot)
                if (id != -1 && id == c->playerId)
                    BOD_SetAction(bod, kSpawnAction);
    }
    APP_BeginDirectControl();
}

}  // namespace

void HUD_SetLoadBarrierHooks(const HudLoadBarrierHooks* hooks) {
    g_BarrierHooks = hooks ? hooks : &kNetHooks;
}

void HUD_SetLevelLoadedHook(void (*hook)()) {
    g_LevelLoadedHook = hook;
}

int HUD_LevelCdTrack(int level) {
    const LevelTableEntry* entry = LVL_TableEntry(level);
    return entry ? entry->cdTrack : -1;
}

int HUD_RunLoadBarrier() {
    g_LoadWaitDots = 0;
    g_LoadWaitScreens = 0;
    if (g_Match.settings.settingsSet == 0)
        return 1;
    const uint8_t loaded[1] = {kLoadedMessage};
    const uint8_t ping[1] = {kLoadPing};
    const uint8_t leave[2] = {kLeaveMessage, 1};
    g_Match.awaitingLoad = 1;
    // The players are steered from the first frame: the AI lets go of them.
    ForEachPlayerAi([](AICharacter& ai) { ai.aiDrives = 0; });
    g_LoadedCount = CountLoaded();
    const uint32_t start = g_BarrierHooks->ticks();
    const int hostSlot = NET_GetHostSlot();
    int dots = 0;
    int result = 1;
    while (g_LoadedCount < PlayerCount()) {
        // A machine that stays listed but never loads must not hold the others for ever; a
        // client whose host has gone waits for nobody.
        if (g_BarrierHooks->ticks() - start >= HUD_LOAD_TIMEOUT_MS || HostGone(hostSlot)) {
            result = 0;
            break;
        }
        NET_Broadcast(g_Match.localSlot, ping, 1);
        if (NET_IsHost())
            for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
                const int id = NET_GetPlayerId(s);
                if (id != -1 && !KnownNetId(id))
                    NET_Send(g_Match.localSlot, s, leave, 2);
            }
        NET_Broadcast(g_Match.localSlot, loaded, 1);
        RegisterReceiver();
        g_BarrierHooks->pump();
        INP_Poll();
        if (HostGone(hostSlot)) {
            result = 0;
            break;
        }
        g_LoadedCount = CountLoaded();
        if (g_LoadedCount < PlayerCount()) {
            DrawWaitingScreen(dots);
            g_LoadWaitDots = dots;
            ++g_LoadWaitScreens;
            dots = dots >= 9 ? 0 : dots + 1;
            Sleep(10);
        }
    }
    g_Match.awaitingLoad = 0;
    return result;
}

int HUD_StartLevel() {
    TRC_Trace("HUD_StartLevel");
    const int level = g_ChosenLevel;
    // 1. Pointer, camera, outcome and tint.
    g_PointerLife = 0;
    CAM_SetMode(1);
    g_Match.levelFailed = g_Match.levelWon = g_Match.levelEndTime = 0;
    g_FrameLight.active = 0;
    const float grey = g_Options.worldLighting ? 1.0f : 0.95f;
    g_FogColour[0] = g_FogColour[1] = g_FogColour[2] = grey;
    HUD_ResetFrameState();
    // The level starts with the whole 3D view, as its shrink count of 0 says. A view shrunk in the
    // last level would otherwise stay: the level's end and the start of this one switch to the
    // mode already set, which sets nothing again, so the small viewport would be kept under a
    // projection fitted to the whole mode (the centre of a whole-screen picture drawn in the small
    // view) while the count and the panel take the view for whole.
    RND_SetWholeView();

    // 2. Windows.
    GUI_CloseWindow(g_EyeballWindow);
    GUI_OpenWindow(g_RadarWindow);
    if (g_PanelWindow != -1) {
        g_PanelRedraw = 3;
        RND_SetClipRect(0, 0, 640, 425);
        GUI_OpenWindow(g_PanelWindow);
    }
    for (int32_t face : g_FaceItems)
        GUI_SetItemState(face, 3);
    ClosePanelSideWindows();

    // 3. Team slots and control.
    for (TeamSlot& t : g_TeamSlots) {
        t.health = 100;
        t.selected = 0;
        t.currentEntry = 0;
        t.blocked = 0;
        t.zeroHealthCount = 0;
        t.status.healthPercent = 100;
    }
    g_DirectControlSlot = -1;
    g_DirectControl = 0;
    g_TeamSlots[0].selected = 1;
    g_Match.halted = 0;
    g_RadarZoom = 0;
    INP_SetMouseButton(0);
    APP_ResetLevelFrameCount();
    INP_SetMouseX(320);
    INP_SetMouseY(240);

    // 4. The level load.
    if (!NetworkGame()) {
        LoadCampaignLevel(level);
    } else {
        g_CdTrack = HUD_LevelCdTrack(level);
        LoadNetworkLevel(level);
    }

    // 5. Match clock and the team's characters.
    g_MatchClock.lastRead = g_GameClock.nowMs;
    g_MatchClock.start = -1;
    g_MatchClock.minutes = 0;
    for (int m = 0; m < HUD_TEAM_SLOTS; ++m) {
        if (!NetworkGame()) {
            const int group = level == 16 ? LVL_ESCAPE_GROUP : level;
            g_TeamSlots[m].characterId =
                group >= 0 && group < FE_CAMPAIGN_LEVELS ? g_CampaignTeams[group][m].character : -1;
        } else {
            g_TeamSlots[m].characterId =
                ValidSlot(g_Match.localSlot) ? g_Match.slotPlayerIds[g_Match.localSlot][m] : -1;
        }
    }

    // 6. In-game pictures.
    IMG_LoadIngameWindows(level);
    g_LoadedCount = 0;

    if (!NetworkGame()) {
        // 7.
        APP_BeginDirectControl();
    } else {
        // 8. Announce the load, name the slots and wait for everyone.
        g_LoadedCount = 1;
        const uint8_t loaded[1] = {kLoadedMessage};
        NET_Broadcast(g_Match.localSlot, loaded, 1);
        for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
            const int id = g_Match.slotNetIds[s];
            const char* name = id == -1 ? nullptr : NET_GetPlayerNameById(id);
            std::snprintf(g_Match.slotNames[s], GUI_NAME_CHARS, "%s", TXT_Str(name));
        }
        if (!HUD_RunLoadBarrier()) {
            HUD_DropToMainMenu();
            return 0;
        }
        if (g_Options.cdMusic && g_CdTrack != -1)
            CDA_PlayTrack(g_CdTrack, 1);
        APP_BeginDirectControl();
        if (g_ControlButton != -1) {
            INP_SetMouseX(GUI_ItemScreenX(g_ControlButton));
            INP_SetMouseY(GUI_ItemScreenY(g_ControlButton));
        }
    }

    // 9. Carried entries and the first exchange.
    for (TeamSlot& t : g_TeamSlots) {
        t.carriedTypes[0] = 0;
        for (int e = 1; e < 9; ++e)
            t.carriedTypes[e] = -1;
    }
    // No player starts above full health (64).
    ForEachPlayerAi([](AICharacter& ai) {
        if (ai.health > 63.0f)
            ai.health = 64.0f;
    });
    APP_ResetLevelFrameCount();
    HUD_UpdateFromGame();

    // 10. Network players on the ground.
    if (NetworkGame())
        PlaceNetworkPlayers();

    // 11. Messages, counters, chat.
    for (int i = 0; i < HUD_MESSAGE_LINES; ++i) {
        g_HudMessages.text[i][0] = '\0';
        g_HudMessages.life[i] = -1;
    }
    APP_ResetLevelFrameCount();
    g_MatchEndRequest = 0;
    g_ViewShrinkSteps = g_ViewShrunk = 0;
    g_ViewBorderRedraw = 0;
    NET_ResetTrafficCounters();
    std::remove("muftemp.bmp");
    IMG_DeleteExtractedPicture();
    g_ChatTyping = 0;
    return 1;
}

int HUD_LeaveLevel() {
    TRC_Trace("HUD_LeaveLevel");
    GUI_CloseWindow(g_EyeballWindow);
    GUI_CloseWindow(g_RadarWindow);
    GUI_CloseWindow(g_PanelWindow);
    g_HoverLabelWanted = 0;
    for (int32_t face : g_FaceItems)
        GUI_SetItemState(face, 3);
    ClosePanelSideWindows();
    g_Match.levelFailed = 0;
    g_Match.levelEndTime = 0;
    g_FogColour[0] = g_FogColour[1] = g_FogColour[2] = 1.0f;
    RND_SetFogColour(g_FogColour);
    IMG_FreeIngameWindows();
    if (g_Match.mpGameRunning == 1 && !g_LevelEndNext) {
        NET_DestroyPlayer(g_Match.localSlot);
        NET_LeaveSession();
        NET_CloseSession(0);
        CHAT_Reset();
        g_Match.mpGameRunning = 0;
    }
    INP_SetMouseButton(0);
    return 1;
}

void HUD_DropToMainMenu() {
    TRC_Trace("HUD_DropToMainMenu");
    g_Match.awaitingLoad = 0;
    g_LevelEndNext = 0;
    HUD_LeaveLevel();
    LVL_UnloadLevel();
    HUD_RestoreMenuDisplay();
    g_Match.inLevel = 0;
    CHAT_ReceiveLine(TXT_Menu(TXT_mt_dc), -1);
    FE_EnterMainMenu();
}
