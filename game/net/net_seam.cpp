// The transport's observation and test points (see net_seam.h); all off in a program run.
#include "net/net_seam.h"

#include "net/net_state.h"
#include "win32.h"

namespace {
const NetTestTransport* g_NetTestTransport = nullptr;
const NetTestSessions* g_NetTestSessions = nullptr;
NetCallObserver g_NetObserver = nullptr;
// Indexed by the mode value itself; only the DirectPlay and online entries are ever written, and a
// null entry means the built-in back end applies.
const NetBackend* g_NetBackendOverride[4] = {};
uint32_t (*g_NetTicks)() = nullptr;
}  // namespace

void NET_InstallTestTransport(const NetTestTransport* transport) {
    g_NetTestTransport = transport;
}

void NET_InstallTestSessions(const NetTestSessions* sessions) {
    g_NetTestSessions = sessions;
}

const NetTestSessions* NET_TestSessions() {
    return g_NetTestSessions;
}

const NetTestTransport* NET_TestTransport() {
    return g_NetTestTransport;
}

void NET_SetCallObserver(NetCallObserver observer) {
    g_NetObserver = observer;
}

int NET_ObserveCall(const char* call, const char* args) {
    // With no observer installed every call is allowed, so the answer 1 never makes NET_Init
    // refuse a start.
    return g_NetObserver ? g_NetObserver(call, args) : 1;
}

void NET_SetBackend(int mode, const NetBackend* backend) {
    // Any other mode is ignored, which also keeps the index inside the four-entry table.
    if (mode == NET_MODE_DIRECTPLAY || mode == NET_MODE_ONLINE) g_NetBackendOverride[mode] = backend;
}

const NetBackend* NET_BackendOfMode(int mode) {
    if (mode != NET_MODE_DIRECTPLAY && mode != NET_MODE_ONLINE) return nullptr;
    // A null override falls through to the built-in back end, which is how installing null
    // restores it.
    if (g_NetBackendOverride[mode]) return g_NetBackendOverride[mode];
    return mode == NET_MODE_DIRECTPLAY ? &g_NetDirectPlay : &g_NetOnline;
}

void NET_SetTickSource(uint32_t (*ticks)()) {
    g_NetTicks = ticks;
}

uint32_t NET_Ticks() {
    // Without an installed source the meter reads the system's GetTickCount.
    return g_NetTicks ? g_NetTicks() : GetTickCount();
}
