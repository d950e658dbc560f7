// The other machine of the tests over the game's real DirectPlay transport and the platform's
// DirectPlay on loopback sockets: a DirectPlay object driven by the test (host or join, a
// player, messages), the game's own transport opened on loopback TCP/IP, and bounded waits on
// real sockets.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

#include "dplay.h"
#include "net/net.h"
#include "net/net_state.h"
#include "registry.h"

namespace {

inline GUID AppGuid() {
    GUID g;
    g.Data1 = kGhouldenGuid.data1;
    g.Data2 = kGhouldenGuid.data2;
    g.Data3 = kGhouldenGuid.data3;
    std::memcpy(g.Data4, kGhouldenGuid.data4, 8);
    return g;
}

// The other machine's DirectPlay object, driven by the test.
struct Peer {
    IDirectPlay3A* dp = nullptr;
    DPID player = 0;
    Peer() {
        IDirectPlayLobby2A* lobby = nullptr;
        DirectPlayLobbyCreateA(nullptr, &lobby, nullptr, nullptr, 0);
        const GUID sp = DPSPGUID_TCPIP;
        const DPCOMPOUNDADDRESSELEMENT elements[] = {{DPAID_ServiceProvider, sizeof sp, &sp}, {DPAID_INet, 10, "127.0.0.1"}};
        DWORD size = 0;
        lobby->CreateCompoundAddress(elements, 2, nullptr, &size);
        std::vector<uint8_t> address(size);
        lobby->CreateCompoundAddress(elements, 2, address.data(), &size);
        lobby->Release();
        DirectPlayCreate(nullptr, &dp, nullptr);
        EXPECT_EQ(dp->InitializeConnection(address.data(), 0), DP_OK);
    }
    ~Peer() { dp->Release(); }
    void Host(const char* name = "Crypt") {
        DPSESSIONDESC2 d{};
        d.dwSize = sizeof d;
        d.dwFlags = DPSESSION_KEEPALIVE;
        d.guidApplication = AppGuid();
        d.dwMaxPlayers = 8;
        d.lpszSessionNameA = const_cast<char*>(name);
        ASSERT_EQ(dp->Open(&d, DPOPEN_CREATE | DPOPEN_RETURNSTATUS), DP_OK);
    }
    void JoinFirst() {
        DPSESSIONDESC2 d{};
        d.dwSize = sizeof d;
        d.guidApplication = AppGuid();
        GUID found{};
        auto pick = [](const DPSESSIONDESC2* s, DWORD*, DWORD flags, void* context) -> BOOL {
            if (flags & DPESC_TIMEDOUT) return FALSE;
            *static_cast<GUID*>(context) = s->guidInstance;
            return FALSE;
        };
        // A listing waits a short window for the host's answer, which a busy machine can miss.
        for (int tries = 0; tries < 100 && found == GUID{}; ++tries)
            ASSERT_EQ(dp->EnumSessions(&d, 0, pick, &found, DPENUMSESSIONS_ALL), DP_OK);
        ASSERT_FALSE(found == GUID{}) << "no session listed";
        d.guidInstance = found;
        ASSERT_EQ(dp->Open(&d, DPOPEN_JOIN), DP_OK);
    }
    // A player of this machine whose player data is `data` (the game reads its slot there).
    DPID Player(const char* name, int32_t data) {
        DPNAME n = {sizeof(DPNAME), 0, const_cast<char*>(name), nullptr};
        DPID id = 0;
        EXPECT_EQ(dp->CreatePlayer(&id, &n, nullptr, &data, 4, 0), DP_OK);
        return id;
    }
    // The player that Broadcast sends from.
    void CreatePlayer(const char* name, int32_t slot) { player = Player(name, slot); }
    void Broadcast(uint8_t type) { dp->Send(player, 0, 0, &type, 1); }
    // Takes every message waiting; true when a system message of type `a` or `b` was among them.
    bool DrainSeeing(DWORD a, DWORD b = 0) {
        bool seen = false;
        for (;;) {
            DPID from = 0, to = 0;
            DWORD size = 0;
            if (dp->Receive(&from, &to, DPRECEIVE_ALL, nullptr, &size) != DPERR_BUFFERTOOSMALL) return seen;
            std::vector<uint8_t> bytes(size);
            dp->Receive(&from, &to, DPRECEIVE_ALL, bytes.data(), &size);
            DWORD got = 0;
            if (from == DPID_SYSMSG && size >= 4) std::memcpy(&got, bytes.data(), 4);
            seen = seen || (from == DPID_SYSMSG && got != 0 && (got == a || got == b));
        }
    }
    // The next game message (system messages skipped), waiting a bounded time.
    bool Next(DPID* from, DPID* to, std::vector<uint8_t>* bytes) {
        for (int i = 0; i < 1500; ++i) {
            DWORD size = 0;
            if (dp->Receive(from, to, DPRECEIVE_ALL, nullptr, &size) == DPERR_BUFFERTOOSMALL) {
                bytes->resize(size);
                dp->Receive(from, to, DPRECEIVE_ALL, bytes->data(), &size);
                if (*from != DPID_SYSMSG) return true;
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Takes the messages that come, for a bounded time or until a game message of type `type`
    // came; the game's (not the system's) go to `got` in arrival order. True when one came.
    bool WaitForGameMessage(uint8_t type, std::vector<std::vector<uint8_t>>* got) {
        for (int i = 0; i < 1500; ++i) {
            for (;;) {
                DPID from = 0, to = 0;
                DWORD size = 0;
                if (dp->Receive(&from, &to, DPRECEIVE_ALL, nullptr, &size) != DPERR_BUFFERTOOSMALL) break;
                std::vector<uint8_t> bytes(size);
                dp->Receive(&from, &to, DPRECEIVE_ALL, bytes.data(), &size);
                if (from == DPID_SYSMSG || bytes.empty()) continue;
                got->push_back(bytes);
                if (bytes[0] == type) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

// The index of the game transport's TCP/IP connection, or -1.
inline int TcpIpIndex() {
    for (int i = 0; i < NET_EnumConnections(); ++i)
        if (std::strstr(NET_GetConnectionName(i), "TCP/IP")) return i;
    return -1;
}

// Opens the game's DirectPlay transport on loopback TCP/IP, as the network screens do, with this
// machine's registry in a new scratch folder (named in `scratch`) and a short session listing.
inline void OpenGameDirectPlayOnLoopback(const char* scratchPrefix, std::string* scratch) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(scratchPrefix) + "-XXXXXX")).string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    *scratch = pattern;
    plat::SetRegistryPath(*scratch + "/registry.ini");
    plat::DpSetEnumWindow(120);
    NET_Shutdown();
    ASSERT_EQ(NET_Init(nullptr, kGhouldenGuid, NET_MODE_DIRECTPLAY, 8), 1);
    const int tcp = TcpIpIndex();
    ASSERT_GE(tcp, 0);
    NET_SetIPAddress("127.0.0.1");
    ASSERT_EQ(NET_InitConnection(tcp), 1);
}

// Closes the transport opened above and puts the registry and the session listing back.
inline void CloseGameDirectPlay(const std::string& scratch) {
    NET_Shutdown();
    plat::DpSetEnumWindow(300);
    plat::SetRegistryPath("");
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
}

// Real sockets: waits, a bounded time, until the game's DirectPlay object holds a message (looked
// at without taking it).
inline bool WaitForMessage() {
    auto* dp = static_cast<IDirectPlay3A*>(g_Net.directPlay);
    for (int i = 0; i < 1500; ++i) {
        DPID from = 0, to = 0;
        DWORD size = 0;
        if (dp && dp->Receive(&from, &to, DPRECEIVE_ALL, nullptr, &size) == DPERR_BUFFERTOOSMALL) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

template <typename Done>
inline bool PumpUntil(Done done) {
    for (int i = 0; i < 1500; ++i) {
        NET_Pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace
