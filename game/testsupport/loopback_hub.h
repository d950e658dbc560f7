// A loopback hub for message tests: two to eight simulated machines of one network game in one
// process, behind the stand-in transport's test seam. Machine i holds player slot i (changeable)
// and machine 0 hosts. The hub records every packet (sending machine, from slot, to slot, bytes)
// and delivers them on request to the handler that the receiving machine registered for the
// receiving slot, with that machine made current while the handler runs. The machines share the
// game's globals: only the transport's view (local slot, host, handlers) is per machine.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/net.h"

class LoopbackHub {
public:
    struct Packet {
        int machine;  // the sender
        int fromSlot;
        int toSlot;
        std::vector<uint8_t> bytes;
    };

    explicit LoopbackHub(int machines, bool sessions = false);
    ~LoopbackHub();
    LoopbackHub(const LoopbackHub&) = delete;
    LoopbackHub& operator=(const LoopbackHub&) = delete;

    // The NET_ calls act as this machine from now on; g_Match.localSlot follows.
    void Use(int machine);
    int Current() const { return current_; }
    void SetSlot(int machine, int slot);
    void SetHost(int machine);
    static int PlayerIdOfSlot(int slot) { return 1000 + slot; }
    // The transport ids the machines report: PlayerIdOfSlot, or after UseOnlineServiceIds the
    // online service's, which number the players from 1 (slot + 1).
    void UseOnlineServiceIds();
    // The transport reports the online service's mode (3) instead of DirectPlay's.
    void UseOnlineServiceMode() { onlineMode_ = true; }
    int IdOfSlot(int slot) const { return onlineIds_ ? slot + 1 : PlayerIdOfSlot(slot); }
    int SlotOf(int machine) const { return machines_[size_t(machine)].slot; }
    // Called by Use whenever the current machine changes (before the change is made).
    void SetMachineChangeHook(std::function<void(int from, int to)> hook) { changeHook_ = std::move(hook); }
    // Session service settings of a test: the session's listing (a list that empties), a player
    // count that the transport reports instead of the real one (-1 the real one).
    void SetSessionListed(bool listed) { listed_ = listed; }
    void SetReportedPlayerCount(int count) { reportedCount_ = count; }
    // Sessions of other hosts listed after the hub's own ("Other game 1", ...); none can be joined.
    void SetOtherSessions(int count) { otherSessions_ = count; }
    bool SessionOpen() const { return sessionOpen_; }
    const std::string& SessionName() const { return sessionName_; }

    const std::vector<Packet>& Sent() const { return sent_; }
    // Hands every packet not delivered yet to its receiver; packets sent meanwhile follow. The
    // number of packets handed to a handler.
    int Deliver();

private:
    struct Machine {
        int slot;
        NetMessageHandler handlers[NET_MAX_SLOTS] = {};
        bool inSession = false;
        bool sessionsSeen = false;  // this machine enumerated the list since it chose a connection
        std::string name;
    };
    int MachineOfSlot(int slot) const;
    void PublishSlots();

    static int Send(int fromSlot, int toSlot, const uint8_t* bytes, int length);
    static int Broadcast(int fromSlot, const uint8_t* bytes, int length);
    static int SetHandler(int slot, NetMessageHandler handler);
    static int GetLocalSlot();
    static int GetHostSlot();
    static int IsHost();
    static int GetPlayerId(int slot);
    static const char* GetPlayerName(int slot);
    static int GetMode();
    static int EnumConnections();
    static const char* GetConnectionName(int index);
    static int SelectConnection(int index);
    static int HostSession(const char* name);
    static int EnumSessions();
    static int GetMaxSessions();
    static const char* GetSessionName(int index);
    static int JoinSession(int index);
    static int LeaveSession();
    static int CloseSession(int connectionIndex);
    static int CreatePlayer(const char* name);
    static int DestroyPlayer(int slot);
    static int ReloadPlayerList(int sessionIndex);
    static int GetPlayerCount();
    int PlayersInGame() const;

    static LoopbackHub* s_Active;
    std::vector<Machine> machines_;
    int current_ = 0;
    int host_ = 0;
    std::vector<Packet> sent_;
    size_t delivered_ = 0;
    bool sessions_ = false;
    bool onlineIds_ = false;
    bool onlineMode_ = false;
    bool sessionOpen_ = false;
    bool listed_ = true;
    int reportedCount_ = -1;
    int otherSessions_ = 0;
    std::string otherName_;
    std::string sessionName_;
    std::function<void(int, int)> changeHook_;
};
