// The loopback hub of the message tests (see loopback_hub.h).
#include "testsupport/loopback_hub.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/net_test_seam.h"
#include "ui/gui.h"

// The static transport and session callbacks reach the hub only through this pointer, so only one
// hub may be live at a time.
LoopbackHub* LoopbackHub::s_Active = nullptr;

// With sessions, machines start with no slot and get one from CreatePlayer; without, machine i
// owns slot i. The callback tables are static so the installed pointers outlive the constructor,
// and Use(0) makes machine 0 current and sets the local slot.
LoopbackHub::LoopbackHub(int machines, bool sessions) : sessions_(sessions) {
    EXPECT_GE(machines, 2);
    EXPECT_LE(machines, NET_MAX_PLAYERS);
    for (int i = 0; i < machines; ++i) {
        Machine m;
        m.slot = sessions ? -1 : i;
        m.name = "Player " + std::to_string(i);
        machines_.push_back(m);
    }
    s_Active = this;
    static const NetTestTransport transport = {Send,         Broadcast,   SetHandler,  GetLocalSlot,
                                               GetHostSlot,  IsHost,      GetPlayerId, GetPlayerName};
    NET_SetTestTransport(&transport);
    if (sessions) {
        static const NetTestSessions service = {GetMode,        EnumConnections, GetConnectionName, SelectConnection,
                                                HostSession,    EnumSessions,    GetMaxSessions,    GetSessionName,
                                                JoinSession,    LeaveSession,    CloseSession,      CreatePlayer,
                                                DestroyPlayer,  ReloadPlayerList, GetPlayerCount};
        NET_InstallTestSessions(&service);
    }
    PublishSlots();
    Use(0);
}

// The hooks are removed and the slot table and local slot are reset to -1, so later code sees no
// hub.
LoopbackHub::~LoopbackHub() {
    NET_InstallTestSessions(nullptr);
    NET_SetTestTransport(nullptr);
    s_Active = nullptr;
    for (int32_t& id : g_Match.slotNetIds)
        id = -1;
    g_Match.localSlot = -1;
}

// The change hook runs only on a real switch and gets the old and new machine indices; localSlot
// becomes -1 when the machine holds no slot.
void LoopbackHub::Use(int machine) {
    if (changeHook_ && machine != current_)
        changeHook_(current_, machine);
    current_ = machine;
    g_Match.localSlot = machines_[size_t(machine)].slot;
}

// Use(current_) runs again so localSlot follows a change to the current machine's own slot.
void LoopbackHub::SetSlot(int machine, int slot) {
    machines_[size_t(machine)].slot = slot;
    PublishSlots();
    Use(current_);
}

void LoopbackHub::SetHost(int machine) {
    host_ = machine;
}

// The interface's table of which machine owns each slot, as the staging screens fill it.
void LoopbackHub::PublishSlots() {
    // The early return is for session mode.
    if (sessions_)
        return;  // the screens fill the table from the transport
    // For example, machines on slots 0 and 2 fill entries 0 and 2; every other entry stays -1, and
    // slots at or past GUI_MAX_SLOTS are skipped.
    for (int32_t& id : g_Match.slotNetIds)
        id = -1;
    for (const Machine& m : machines_)
        if (m.slot >= 0 && m.slot < GUI_MAX_SLOTS)
            g_Match.slotNetIds[m.slot] = IdOfSlot(m.slot);
}

void LoopbackHub::UseOnlineServiceIds() {
    onlineIds_ = true;
    PublishSlots();
}

// A slot of -1 matches the first machine holding no slot, so callers range-check the slot first.
int LoopbackHub::MachineOfSlot(int slot) const {
    for (size_t i = 0; i < machines_.size(); ++i)
        if (machines_[i].slot == slot)
            return int(i);
    return -1;
}

int LoopbackHub::Deliver() {
    int handed = 0;
    // Packets are taken in send order, and delivered_ advances before the handler runs, so packets
    // sent during delivery are handed over in this same call; the copy survives sent_ growing.
    while (delivered_ < sent_.size()) {
        const Packet packet = sent_[delivered_++];  // a copy: handlers may send more
        // A broadcast recorded for a machine that holds no slot (not joined, or left) reaches
        // nobody.
        const int machine = packet.toSlot >= 0 && packet.toSlot < NET_MAX_SLOTS ? MachineOfSlot(packet.toSlot) : -1;
        if (machine < 0)
            continue;
        NetMessageHandler handler = machines_[size_t(machine)].handlers[packet.toSlot];
        if (!handler)
            continue;
        // The receiver becomes the current machine while its handler runs, so the handler's sends
        // and queries act as that machine; the previous one is then restored. Dropped packets are
        // not counted.
        const int previous = current_;
        Use(machine);
        handler(packet.fromSlot, packet.toSlot, packet.bytes.data(), int(packet.bytes.size()));
        Use(previous);
        ++handed;
    }
    return handed;
}

int LoopbackHub::Send(int fromSlot, int toSlot, const uint8_t* bytes, int length) {
    LoopbackHub& hub = *s_Active;
    // Nothing is sent here: the packet is only queued until Deliver. Null or empty data, or a
    // destination no machine holds, gives 0.
    if (!bytes || length <= 0 || hub.MachineOfSlot(toSlot) < 0)
        return 0;
    hub.sent_.push_back(Packet{hub.current_, fromSlot, toSlot, std::vector<uint8_t>(bytes, bytes + length)});
    return 1;
}

int LoopbackHub::Broadcast(int fromSlot, const uint8_t* bytes, int length) {
    LoopbackHub& hub = *s_Active;
    if (!bytes || length <= 0)
        return 0;
    // One copy is queued per other machine, addressed to that machine's slot at this moment, even
    // -1. The result is 1 even when no other machine exists.
    for (size_t i = 0; i < hub.machines_.size(); ++i)
        if (int(i) != hub.current_)
            hub.sent_.push_back(Packet{hub.current_, fromSlot, hub.machines_[i].slot,
                                       std::vector<uint8_t>(bytes, bytes + length)});
    return 1;
}

int LoopbackHub::SetHandler(int slot, NetMessageHandler handler) {
    LoopbackHub& hub = *s_Active;
    // A null handler or out-of-range slot is ignored but still gives 1, leaving any earlier
    // handler in place.
    if (handler && slot >= 0 && slot < NET_MAX_SLOTS)
        hub.machines_[size_t(hub.current_)].handlers[slot] = handler;
    return 1;
}

int LoopbackHub::GetLocalSlot() {
    return s_Active->machines_[size_t(s_Active->current_)].slot;
}

int LoopbackHub::GetHostSlot() {
    return s_Active->machines_[size_t(s_Active->host_)].slot;
}

// Compares machine indices, not slots.
int LoopbackHub::IsHost() {
    return s_Active->current_ == s_Active->host_ ? 1 : 0;
}

int LoopbackHub::GetPlayerId(int slot) {
    return (slot >= 0 && slot < NET_MAX_SLOTS && s_Active->MachineOfSlot(slot) >= 0) ? s_Active->IdOfSlot(slot) : -1;
}

const char* LoopbackHub::GetPlayerName(int slot) {
    // There is one stored name per slot, so a returned pointer stays valid until the next call for
    // the same slot. Without sessions, the name comes from the slot: slot 3 gives Player 3.
    static std::string names[NET_MAX_SLOTS];
    if (slot < 0 || slot >= NET_MAX_SLOTS)
        return nullptr;
    const int machine = s_Active->MachineOfSlot(slot);
    if (machine < 0)
        return nullptr;
    names[slot] = s_Active->sessions_ ? s_Active->machines_[size_t(machine)].name : "Player " + std::to_string(slot);
    return names[slot].c_str();
}

// ---- The session service ----

namespace {
const char* const kHubConnections[2] = {"IPX Connection For DirectPlay", "Internet TCP/IP Connection For DirectPlay"};
}

int LoopbackHub::GetMode() {
    return s_Active->onlineMode_ ? NET_MODE_ONLINE : NET_MODE_DIRECTPLAY;
}

int LoopbackHub::EnumConnections() {
    return 2;
}

const char* LoopbackHub::GetConnectionName(int index) {
    return index >= 0 && index < 2 ? kHubConnections[index] : nullptr;
}

// A machine knows the names of the sessions only from its own enumeration, as with DirectPlay:
// choosing a connection starts an empty list.
int LoopbackHub::SelectConnection(int index) {
    if (index < 0 || index >= 2)
        return 0;
    // Clearing this makes GetSessionName give null on this machine until it calls EnumSessions.
    s_Active->machines_[size_t(s_Active->current_)].sessionsSeen = false;
    return 1;
}

int LoopbackHub::HostSession(const char* name) {
    LoopbackHub& hub = *s_Active;
    // Only one hosted session may be open at a time; the host is in it but gets a slot only from
    // CreatePlayer.
    if (hub.sessionOpen_)
        return -1;
    hub.sessionOpen_ = true;
    hub.listed_ = true;
    hub.sessionName_ = name ? name : "";
    hub.host_ = hub.current_;
    hub.machines_[size_t(hub.current_)].inSession = true;
    return 0;
}

int LoopbackHub::EnumSessions() {
    LoopbackHub& hub = *s_Active;
    hub.machines_[size_t(hub.current_)].sessionsSeen = true;
    // The result is the last session index, or -1 when there is none. For example, an open session
    // with two others gives 2; no open session with two others gives 1.
    if (!hub.listed_)
        return -1;
    return (hub.sessionOpen_ ? 0 : -1) + hub.otherSessions_;
}

int LoopbackHub::GetMaxSessions() {
    return 4;
}

const char* LoopbackHub::GetSessionName(int index) {
    LoopbackHub& hub = *s_Active;
    const bool seen = hub.machines_[size_t(hub.current_)].sessionsSeen;
    if (!seen || !hub.listed_ || index < 0)
        return nullptr;
    if (hub.sessionOpen_ && index == 0)
        return hub.sessionName_.c_str();
    // For example, with the session open and two others, index 1 gives Other game 1, index 2 gives
    // Other game 2, and index 3 gives null. The name buffer is reused on each call.
    const int other = index - (hub.sessionOpen_ ? 1 : 0) + 1;
    if (other > hub.otherSessions_)
        return nullptr;
    hub.otherName_ = "Other game " + std::to_string(other);
    return hub.otherName_.c_str();
}

int LoopbackHub::JoinSession(int index) {
    LoopbackHub& hub = *s_Active;
    // Only index 0 joins, and only while the hosted session is open and listed; joining gives no
    // slot.
    if (index != 0 || !hub.sessionOpen_ || !hub.listed_)
        return 0;
    hub.machines_[size_t(hub.current_)].inSession = true;
    return 1;
}

int LoopbackHub::LeaveSession() {
    LoopbackHub& hub = *s_Active;
    Machine& m = hub.machines_[size_t(hub.current_)];
    // The slot is freed but the slot table is not republished.
    m.inSession = false;
    m.slot = -1;
    g_Match.localSlot = -1;
    return 1;
}

int LoopbackHub::CloseSession(int) {
    LoopbackHub& hub = *s_Active;
    // Only the host that is in the session closes it; listed_ stays set, so later listings show
    // only the other sessions. Every caller then leaves.
    if (hub.current_ == hub.host_ && hub.machines_[size_t(hub.current_)].inSession)
        hub.sessionOpen_ = false;
    return LeaveSession();
}

int LoopbackHub::CreatePlayer(const char* name) {
    LoopbackHub& hub = *s_Active;
    Machine& m = hub.machines_[size_t(hub.current_)];
    if (!m.inSession)
        return -1;
    // The lowest free slot is taken: with 0 and 1 held, the result is 2. A machine that already
    // holds a slot skips its own and moves to the next free one.
    for (int slot = 0; slot < GUI_MAX_SLOTS; ++slot) {
        if (hub.MachineOfSlot(slot) >= 0)
            continue;
        m.slot = slot;
        m.name = name ? name : "";
        return slot;
    }
    return -1;
}

int LoopbackHub::DestroyPlayer(int slot) {
    LoopbackHub& hub = *s_Active;
    const int machine = hub.MachineOfSlot(slot);
    // The slot < 0 check stops -1 from matching a machine that holds no slot.
    if (slot < 0 || machine < 0)
        return 0;
    hub.machines_[size_t(machine)].slot = -1;
    return 1;
}

int LoopbackHub::PlayersInGame() const {
    int n = 0;
    for (const Machine& m : machines_)
        n += m.slot >= 0 ? 1 : 0;
    return n;
}

int LoopbackHub::ReloadPlayerList(int) {
    return GetPlayerCount();
}

int LoopbackHub::GetPlayerCount() {
    LoopbackHub& hub = *s_Active;
    // A reportedCount_ of 0 or more replaces the real count of machines holding a slot.
    return hub.reportedCount_ >= 0 ? hub.reportedCount_ : hub.PlayersInGame();
}
