// The network transport's state block and the NET_ operations that dispatch on the mode: start
// and stop, connections, sessions, players and the slot queries. Sending and the pump are in
// net_send.cpp, the traffic meter in net_traffic.cpp; the back ends fill the slot tables.
#include <cstdio>
#include <cstring>

#include "net/net_seam.h"
#include "net/net_state.h"
#include "common/mem.h"

// Holds the single transport state block and the calls that dispatch on its mode. Most public NET_
// calls first hand over to a test seam when one is installed. Otherwise they read g_Net.mode and
// either answer from the slot and list tables here or forward to the back end that
// NET_BackendOfMode gives for that mode. NET_Init resets the whole block and, when started with no
// mode, tries the online back end before falling back to DirectPlay and listing its modems,
// connections and sessions. NET_Shutdown stops the back end and frees every text the tables own,
// ending in mode none.
NetTransport g_Net;

namespace {
// Shown as connection 0 while the online service is the mode; NET_Init stores it in onlineLabel.
constexpr char kOnlineLabel[] = "Internet TCP/IP Connection For Torvane";
constexpr char kOnlineSessionName[] = "using Torvane, no session name available??";

// Nulls the owner's pointer after freeing, so no table keeps a pointer to released text.
void NET_FreeText(char** text) {
    MEM_Free(*text);
    *text = nullptr;
}

// A lastSession of -1 means no session is listed; NET_JoinSession bounds DirectPlay indexes by it.
void NET_ClearLists() {
    for (char*& name : g_Net.connectionName) NET_FreeText(&name);
    g_Net.connectionCount = 0;
    for (int i = 0; i < NET_MAX_SESSIONS; ++i) {
        NET_FreeText(&g_Net.sessionName[i]);
        std::memset(g_Net.sessionInstance[i], 0, sizeof g_Net.sessionInstance[i]);
    }
    g_Net.lastSession = -1;
}

// Id or address -1 marks a slot as unused for every slot query and for NET_SlotOfId.
void NET_ClearSlots() {
    for (int i = 0; i < NET_MAX_SLOTS; ++i) {
        g_Net.dpPlayerId[i] = -1;
        g_Net.dpLocal[i] = 0;
        g_Net.dpPlayerData[i] = -1;
        NET_FreeText(&g_Net.dpName[i]);
        g_Net.onlineAddr[i] = -1;
        NET_FreeText(&g_Net.onlineName[i]);
        g_Net.onlineIsMe[i] = 0;
    }
    g_Net.dpPlayerCount = 0;
    g_Net.onlinePlayerCount = 0;
}

// Frees everything the tables own, modem names and connection parameters included, so NET_Shutdown
// leaves no text behind.
void NET_ReleaseAll() {
    NET_ClearSlots();
    NET_ClearLists();
    for (char*& name : g_Net.modemName) NET_FreeText(&name);
    g_Net.modemCount = 0;
    NET_ReleaseConnectionParams();
}

bool NET_SlotInRange(int slot) {
    return slot >= 0 && slot < NET_MAX_SLOTS;
}

// The first slot in use by the current back end that this machine owns; -1 none.
int NET_LocalSlotOfMode() {
    for (int i = 0; i < NET_MAX_SLOTS; ++i) {
        // Slots are scanned in order, so with two local players the lower slot is the one
        // reported.
        if (g_Net.mode == NET_MODE_DIRECTPLAY && g_Net.dpPlayerId[i] != -1 && g_Net.dpLocal[i]) return i;
        if (g_Net.mode == NET_MODE_ONLINE && g_Net.onlineAddr[i] != -1 && g_Net.onlineIsMe[i]) return i;
    }
    return -1;
}
}  // namespace

const NetBackend* NET_Backend() {
    return NET_BackendOfMode(g_Net.mode);
}

int NET_SlotOfId(int32_t id) {
    // -1 is the empty-slot marker; without this check a lookup of -1 would return the first unused
    // slot.
    if (id == -1) return -1;
    for (int i = 0; i < NET_MAX_SLOTS; ++i) {
        if (g_Net.mode == NET_MODE_DIRECTPLAY && g_Net.dpPlayerId[i] == id) return i;
        if (g_Net.mode == NET_MODE_ONLINE && g_Net.onlineAddr[i] == id) return i;
    }
    return -1;
}

int NET_Init(HWND window, NetGuid applicationGuid, int startMode, int maxPlayers) {
    char args[48];
    std::snprintf(args, sizeof args, "%08x,%d,%d", applicationGuid.data1, startMode, maxPlayers);
    // When the observer declines the call, nothing is reset and the start fails with 0.
    if (!NET_ObserveCall("NET_Init", args)) return 0;

    NET_ClearTraffic();
    for (NetMessageHandler& handler : g_Net.handlers) handler = nullptr;
    g_Net.mode = startMode;
    g_Net.maxPlayers = maxPlayers;
    g_Net.window = window;
    g_Net.guid = applicationGuid;
    // The session guid starts equal to the application guid until a back end changes it.
    g_Net.sessionGuid = applicationGuid;
    g_Net.directPlay = nullptr;
    g_Net.selectedConnection = -1;
    g_Net.currentSession = -1;
    g_Net.host = 0;
    NET_ClearSlots();
    NET_ClearLists();
    g_Net.onlineLabel = kOnlineLabel;
    g_Net.joinState = -1;
    g_Net.joinLeave.store(0);
    g_Net.gulp = 0;
    // From here the state is clean. The rest only picks and starts a back end.
    NET_ResetConnectionParams();

    // No mode asked for: the online back end is tried first. A successful online start switches
    // the mode itself. A 0 result without that switch is a failure. Any other result, or no online
    // back end at all (result 1), falls through to DirectPlay.
    if (g_Net.mode == NET_MODE_NONE) {
        const NetBackend* online = NET_BackendOfMode(NET_MODE_ONLINE);
        const int result = online ? online->start() : 1;
        if (g_Net.mode == NET_MODE_ONLINE) return 1;
        if (!result) return 0;
        // The mode is put back to none before the DirectPlay start and forced to DirectPlay after
        // it, whatever that start returned.
        g_Net.mode = NET_MODE_NONE;
        const NetBackend* directPlay = NET_BackendOfMode(NET_MODE_DIRECTPLAY);
        if (directPlay) directPlay->start();
        g_Net.mode = NET_MODE_DIRECTPLAY;
        // A lobby launch is already in its session: nothing is enumerated.
        if (g_Net.selectedConnection == NET_LOBBY_CONNECTION) return 1;
    }
    // Every start that ends on DirectPlay (the plain start, or one whose online start or lobby
    // launch did not come about) lists the modems and the connections afresh.
    if (g_Net.mode == NET_MODE_DIRECTPLAY) {
        NET_ClearLists();
        NET_EnumModems();
        NET_EnumConnections();
        // With the selection still at -1 from the reset, this returns 0 without reaching the back
        // end. Only a start that left a valid selection initialises one here.
        NET_InitConnection(g_Net.selectedConnection);
        NET_EnumSessions();
    }
    return 1;
}

int NET_Shutdown() {
    // The observer's answer is ignored here: a stop always goes through.
    NET_ObserveCall("NET_Shutdown", nullptr);
    const NetBackend* backend = NET_Backend();
    if (backend) backend->shutdown();
    // The texts and lists are released whichever back end ran, so that nothing is left on the
    // tracked heap after a stop.
    NET_ReleaseAll();
    g_Net.directPlay = nullptr;
    g_Net.selectedConnection = -1;
    g_Net.currentSession = -1;
    g_Net.host = 0;
    // Leaves the block as NET_Init expects to find it for the next start.
    g_Net.mode = NET_MODE_NONE;
    return 1;
}

int NET_EnumConnections() {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->enumConnections();
    switch (g_Net.mode) {
    case NET_MODE_DIRECTPLAY: {
        const NetBackend* backend = NET_Backend();
        return backend ? backend->enumConnections() : g_Net.connectionCount;
    }
    // Online mode lists one entry more, the online label at index 0. Example: 3 DirectPlay
    // connections give 4, with connection 0 of the table at index 1.
    case NET_MODE_ONLINE: return g_Net.connectionCount + 1;
    case NET_MODE_NONE: return g_Net.connectionCount;
    default: return -1;
    }
}

const char* NET_GetConnectionName(int index) {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->getConnectionName(index);
    if (g_Net.mode == NET_MODE_ONLINE) {
        if (index == 0) return g_Net.onlineLabel;
        // Online indexes are shifted down by one. Index 1 reads connectionName[0].
        --index;
    }
    if (index < 0 || index >= g_Net.connectionCount || index >= NET_MAX_CONNECTIONS) return nullptr;
    return g_Net.connectionName[index];
}

int NET_InitConnection(int index) {
    // Only DirectPlay has connections to initialise; an out-of-range index or any other mode gives
    // 0.
    if (index < 0 || index >= g_Net.connectionCount || g_Net.mode != NET_MODE_DIRECTPLAY) return 0;
    const NetBackend* backend = NET_Backend();
    return backend ? backend->initConnection(index) : 0;
}

int NET_SelectConnection(int index) {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->selectConnection(index);
    // Outside online mode the index names a DirectPlay connection directly.
    if (g_Net.mode != NET_MODE_ONLINE) return NET_InitConnection(index);
    // Index 0 is the online service, which is already running.
    if (index == 0) return 1;
    // Online indexes run 1..connectionCount, matching the shifted list of NET_GetConnectionName.
    if (index < 0 || index > g_Net.connectionCount) return 0;
    // Copied into locals first, because the restart below goes through a full shutdown and
    // NET_Init.
    const HWND window = g_Net.window;
    const NetGuid guid = g_Net.guid;
    const int maxPlayers = g_Net.maxPlayers;
    NET_Shutdown();
    NET_Init(window, guid, NET_MODE_DIRECTPLAY, maxPlayers);
    // The restart in DirectPlay lists the connections afresh, and index - 1 names an entry of that
    // fresh list.
    return NET_InitConnection(index - 1);
}

int NET_CloseSession(int connectionIndex) {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->closeSession(connectionIndex);
    const NetBackend* backend = NET_Backend();
    switch (g_Net.mode) {
    case NET_MODE_DIRECTPLAY: return backend ? backend->closeSession() : 0;
    case NET_MODE_ONLINE:
        // Another index names a DirectPlay connection, and there is no DirectPlay object while
        // the online service is in use: nothing to close, but the screen has left the game, so
        // this machine hosts nothing any more.
        if (connectionIndex != 0) {
            g_Net.host = 0;
            return 1;
        }
        return backend ? backend->closeSession() : 0;
    default: return 0;
    }
}

int NET_LeaveSession() {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->leaveSession();
    const NetBackend* backend = NET_Backend();
    // Leaving a session is the back end's close for both modes; mode none has nothing to leave.
    if (g_Net.mode != NET_MODE_DIRECTPLAY && g_Net.mode != NET_MODE_ONLINE) return 0;
    return backend ? backend->closeSession() : 0;
}

int NET_ReloadPlayerList(int sessionIndex) {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->reloadPlayerList(sessionIndex);
    const NetBackend* backend = NET_Backend();
    // Without a back end, online mode answers 0 players and any other mode -1 for failure.
    if (!backend) return g_Net.mode == NET_MODE_ONLINE ? 0 : -1;
    return backend->reloadPlayerList(sessionIndex);
}

int NET_CreatePlayer(const char* name) {
    // A null name reaches the seam or back end as an empty string, so neither sees null.
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->createPlayer(name ? name : "");
    const NetBackend* backend = NET_Backend();
    return backend ? backend->createPlayer(name ? name : "") : -1;
}

int NET_DestroyPlayer(int slot) {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->destroyPlayer(slot);
    const NetBackend* backend = NET_Backend();
    if (!backend || !NET_SlotInRange(slot)) return 0;
    // Online, only this machine's own player may be destroyed; any other slot gives 0.
    if (g_Net.mode == NET_MODE_ONLINE && slot != NET_LocalSlotOfMode()) return 0;
    return backend->destroyPlayer(slot);
}

int NET_EnumSessions() {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->enumSessions();
    // Online mode keeps no session list, so there is nothing to enumerate.
    if (g_Net.mode == NET_MODE_ONLINE) return 0;
    const NetBackend* backend = NET_Backend();
    return backend ? backend->enumSessions() : -1;
}

int NET_GetMaxSessions() {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->getMaxSessions();
    switch (g_Net.mode) {
    case NET_MODE_DIRECTPLAY: return NET_MAX_SESSIONS;
    case NET_MODE_ONLINE: return 1;
    default: return 0;
    }
}

int NET_JoinSession(int sessionIndex) {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->joinSession(sessionIndex);
    const NetBackend* backend = NET_Backend();
    if (!backend) return 0;
    // DirectPlay joins are bounded by the listed sessions 0..lastSession. Online indexes go to the
    // back end unchecked.
    if (g_Net.mode == NET_MODE_DIRECTPLAY && (sessionIndex < 0 || sessionIndex > g_Net.lastSession)) return 0;
    return backend->joinSession(sessionIndex);
}

int NET_HostSession(const char* name) {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->hostSession(name ? name : "");
    if (g_Net.mode == NET_MODE_ONLINE) {
        // Hosting online only marks the join state; no back end call is made.
        g_Net.joinState = 1;
        return 1;
    }
    const NetBackend* backend = NET_Backend();
    return backend ? backend->hostSession(name ? name : "") : -1;
}

const char* NET_GetSessionName(int sessionIndex) {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->getSessionName(sessionIndex);
    // Online mode has its single session under a fixed name.
    if (g_Net.mode == NET_MODE_ONLINE) return kOnlineSessionName;
    if (g_Net.mode != NET_MODE_DIRECTPLAY || sessionIndex < 0 || sessionIndex >= NET_MAX_SESSIONS) return nullptr;
    return g_Net.sessionName[sessionIndex];
}

int NET_GetPlayerCount() {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->getPlayerCount();
    switch (g_Net.mode) {
    case NET_MODE_DIRECTPLAY: return g_Net.dpPlayerCount;
    case NET_MODE_ONLINE: return g_Net.onlinePlayerCount;
    default: return 0;
    }
}

int NET_GetLocalSlot() {
    if (const NetTestTransport* seam = NET_TestTransport()) return seam->getLocalSlot();
    return NET_LocalSlotOfMode();
}

int NET_IsHost() {
    if (const NetTestTransport* seam = NET_TestTransport()) return seam->isHost();
    // Online, the host flag is worked out again on every call. It is 1 only when this machine's
    // slot holds address 1. Example: local slot 2 with onlineAddr[2] == 1 gives 1.
    if (g_Net.mode == NET_MODE_ONLINE) {
        g_Net.host = 0;
        const int local = NET_LocalSlotOfMode();
        if (local >= 0 && g_Net.onlineAddr[local] == 1) g_Net.host = 1;
    }
    return g_Net.host;
}

int NET_GetHostSlot() {
    if (const NetTestTransport* seam = NET_TestTransport()) return seam->getHostSlot();
    // The online host is whichever slot holds address 1, local or not.
    if (g_Net.mode == NET_MODE_ONLINE) return NET_SlotOfId(1);
    if (g_Net.mode != NET_MODE_DIRECTPLAY) return -1;
    // In DirectPlay a host reports its own slot. Otherwise the first remote player in slot order
    // is taken as the host.
    if (g_Net.host) return NET_LocalSlotOfMode();
    for (int i = 0; i < NET_MAX_SLOTS; ++i)
        if (g_Net.dpPlayerId[i] != -1 && !g_Net.dpLocal[i]) return i;
    return -1;
}

int NET_GetMode() {
    if (const NetTestSessions* seam = NET_TestSessions()) return seam->getMode();
    return g_Net.mode;
}

int NET_GetPlayerId(int slot) {
    if (const NetTestTransport* seam = NET_TestTransport()) return seam->getPlayerId(slot);
    if (!NET_SlotInRange(slot)) return -1;
    if (g_Net.mode == NET_MODE_DIRECTPLAY) return g_Net.dpPlayerId[slot];
    if (g_Net.mode == NET_MODE_ONLINE) return g_Net.onlineAddr[slot];
    return -1;
}

const char* NET_GetPlayerName(int slot) {
    if (const NetTestTransport* seam = NET_TestTransport()) return seam->getPlayerName(slot);
    if (!NET_SlotInRange(slot)) return nullptr;
    if (g_Net.mode == NET_MODE_DIRECTPLAY) return g_Net.dpName[slot];
    if (g_Net.mode == NET_MODE_ONLINE) return g_Net.onlineName[slot];
    return nullptr;
}

const char* NET_GetPlayerNameById(int id) {
    if (const NetTestTransport* seam = NET_TestTransport()) {
        // The test transport knows its players by slot: the id's slot is the one reporting it.
        if (id == -1 || !seam->getPlayerId || !seam->getPlayerName) return nullptr;
        for (int slot = 0; slot < NET_MAX_SLOTS; ++slot)
            if (seam->getPlayerId(slot) == id) return seam->getPlayerName(slot);
        return nullptr;
    }
    const int slot = NET_SlotOfId(id);
    // Goes through NET_GetPlayerName, so the mode's own name table answers.
    return slot < 0 ? nullptr : NET_GetPlayerName(slot);
}
