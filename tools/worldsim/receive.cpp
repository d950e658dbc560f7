// worldsim's received game messages (see receive.h).
#include "receive.h"

#include <cstdio>

#include "common/calltrace.h"
#include "common/match.h"
#include "net/msg.h"
#include "net/msg_catalogue.h"
#include "scenario.h"
#include "ui/hud.h"
#include "world/bod.h"
#include "world/wo.h"
#include "world_harness.h"

namespace {
// At most 1024 message bytes, so at most 2048 hex digits in a receive event.
constexpr size_t kMaxBytes = 1024;

// Returns -1 for any character that is not a hex digit. SimReadReceiveEvent rejects such text, so
// the decoder never meets a -1.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Builds "name v0 v1 ..." from count values. The two overloads differ only in whether the array is
// signed or unsigned.
std::string NetNumbers(const char* name, const int32_t* values, int count) {
    std::string line = name;
    for (int i = 0; i < count; ++i)
        line += " " + std::to_string(values[i]);
    return line;
}
std::string NetNumbers(const char* name, const uint32_t* values, int count) {
    std::string line = name;
    for (int i = 0; i < count; ++i)
        line += " " + std::to_string(values[i]);
    return line;
}

// The network values a received message can change, one line each, in a fixed order.
std::vector<std::string> NetState(const std::map<std::string, Bod*>& bods) {
    // The number of lines is fixed except for the per-bod object lines. SimReceiveEvent compares
    // two snapshots line by line, so the order here must stay stable.
    const MatchState& m = g_Match;
    const MpGameSettings& s = m.settings;
    char line[200];
    std::vector<std::string> state;
    std::snprintf(line, sizeof line, "settings type %d level %d players %d teams %d %d frags %d minutes %d traps %d",
                  s.gameType, s.level, s.playerCount, s.modeA, s.modeB, s.fragLimit, s.timeLimit, s.traps);
    state.push_back(line);
    std::snprintf(line, sizeof line, "running %u halted %u local slot %d", m.mpGameRunning, m.halted, m.localSlot);
    state.push_back(line);
    state.push_back(NetNumbers("frags", m.slotFrags, GUI_MAX_SLOTS));
    state.push_back(NetNumbers("loaded", m.slotLoaded, GUI_MAX_SLOTS));
    state.push_back(NetNumbers("game end acks", m.gameEndAcks, GUI_MAX_SLOTS) + " seen " + std::to_string(m.gameEndSeen));
    state.push_back(NetNumbers("lobby", m.lobbyPresent, GUI_MAX_SLOTS) + " all " + std::to_string(m.lobbyAllPresent));
    // Match over is printed as 1 when either matchEnded or gameOver is set.
    std::snprintf(line, sizeof line, "match over %d result %d frag limit %d time limit %d clock %d:%02d",
                  m.matchEnded || m.gameOver ? 1 : 0,
                  m.gameResult, m.fragLimitReached, m.timeLimitReached, g_MatchClock.minutes, g_MatchClock.seconds);
    state.push_back(line);
    state.push_back(NetNumbers("direct control", g_MsgPlayerFlags, MSG_PLAYERS));
    // One line per slot, with that slot's member ids followed by its member flags.
    for (int s2 = 0; s2 < GUI_MAX_SLOTS; ++s2)
        state.push_back("slot " + std::to_string(s2) + NetNumbers(" ids", m.slotPlayerIds[s2], GUI_MEMBERS_PER_SLOT) +
                        NetNumbers(" flags", m.slotMemberFlags[s2], GUI_MEMBERS_PER_SLOT));
    // Only named bods that have an object control and the object class mask get lines. The counted
    // line is added only when the object's network number is below MSG_OBJECT_COUNTS.
    for (const auto& [name, bod] : bods) {
        const WorldObjectControl* o = BOD_ObjectOf(bod);
        if (!o || !(bod->classMask & BOD_CLASS_OBJECT))
            continue;
        std::snprintf(line, sizeof line, "%s number %d count %d of %d active %u%s", name.c_str(), o->netId, o->ammo,
                      o->ammoMax, bod->active, (bod->flags & BOD_FLAG_REMOVE) ? " removed" : "");
        state.push_back(line);
        if (o->netId < MSG_OBJECT_COUNTS)
            state.push_back(name + " counted " + std::to_string(g_ObjectCountNow[o->netId]));
    }
    return state;
}
}  // namespace

// These are the two event words read and run by the functions below.
bool SimIsReceiveEvent(const std::string& what) {
    return what == "receive" || what == "role";
}

// A role event must be exactly host or client. A receive event needs slot 0..99 and a non-empty,
// even-length hex string of at most 2048 digits, with nothing after it. The slot is kept as
// numbers[0] and the hex as field.
bool SimReadReceiveEvent(ScenarioEvent* event, std::istringstream& words) {
    std::string rest;
    if (event->what == "role")
        return words >> event->who && (event->who == "host" || event->who == "client") && !(words >> rest);
    int slot = 0;
    std::string hex;
    if (!(words >> slot >> hex) || slot < 0 || slot >= 100 || hex.size() % 2 || hex.empty() ||
        hex.size() > 2 * kMaxBytes || words >> rest)
        return false;
    // Every digit is checked here, so that decoding later cannot produce a negative nibble.
    for (char c : hex)
        if (HexDigit(c) < 0)
            return false;
    event->numbers = {float(slot)};
    event->field = hex;
    return true;
}

void SimReceiveEvent(const ScenarioEvent& e, const std::map<std::string, Bod*>& bods, int localSlot,
                     std::vector<std::string>* lines) {
    if (e.what == "role") {
        WH_SetHostRole(e.who == "host");
        lines->push_back("role " + e.who);
        return;
    }
    std::vector<uint8_t> bytes;
    // Decodes two digits per byte; for example, "0aFF" gives 0x0A, 0xFF. The reader guarantees at
    // least one byte, so bytes[0] below exists.
    for (size_t i = 0; i + 1 < e.field.size(); i += 2)
        bytes.push_back(uint8_t(HexDigit(e.field[i]) * 16 + HexDigit(e.field[i + 1])));
    const int slot = int(e.numbers[0]);
    // The catalogue name is used when the type byte is inside the catalogue and its name is
    // non-empty. Otherwise the line shows "type N".
    const std::string name = bytes[0] < MSG_TYPE_COUNT && kMsgCatalogue[bytes[0]].name[0]
                                 ? kMsgCatalogue[bytes[0]].name
                                 : "type " + std::to_string(bytes[0]);
    lines->push_back("receive " + std::to_string(slot) + " " + name + " (" + std::to_string(bytes.size()) + " bytes)");
    // The network frame rebuilds the character cache before it pumps the transport.
    MSG_RebuildFrameCache();
    // A snapshot is taken and a trace mark set before the receiver runs, so every "got" line and
    // "state" line belongs to this message alone.
    const std::vector<std::string> before = NetState(bods);
    const size_t mark = WH_TraceMark();
    MSG_Receive(slot, localSlot, bytes.data(), int(bytes.size()));
    for (const std::string& call : WH_TraceSince(mark))
        lines->push_back("got " + call);
    const std::vector<std::string> after = NetState(bods);
    // Lines are compared by position. Any changed line is printed, and so is any line past the end
    // of the earlier snapshot.
    for (size_t i = 0; i < after.size(); ++i)
        if (i >= before.size() || after[i] != before[i])
            lines->push_back("state " + after[i]);
}
