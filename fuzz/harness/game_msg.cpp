// The game-message receiver: each input is a run of messages, each a sender slot byte, a 16-bit
// length and its bytes (cut at the input's end), handed to MSG_Receive on a fresh harness world of
// eight players, two NPCs (0 and 19) and objects lying about and carried (ids 5, 127, 200; 7, 8, 9
// in player 1's entries), inside a level, on a client or (odd first byte) the host. The cases read
// every byte their layout names; nothing may read past a message or index outside a table.
#include <algorithm>
#include <vector>

#include "common/calltrace.h"
#include "common/match.h"
#include "fuzz_support.h"
#include "net/msg.h"
#include "ui/fe.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world_harness.h"

namespace {

// A roster message starts the network level; here the start is taken as made without loading a
// level (there is no install), so the rest of the start runs on the harness world.
int StartWithoutLoading() { return 1; }

Bod* Object(uint8_t id, uint32_t type, Vec3 at) {
    Bod* bod = WH_MakeObject(BOD_CLASS_OBJECT, type, at);
    WorldObjectControl* object = WH_Object(bod);
    object->netId = id;
    object->where = WO_IN_WORLD;
    object->ammoFor = WO_NO_TYPE;
    object->ammoMax = 10;
    return bod;
}

void BuildWorld(bool host) {
    g_Match = MatchState{};
    WH_Reset();
    TRC_TraceEnable(false);
    WH_SetNetworkGame(host, 0, 8);
    WH_AddModel(WH_Skinned("graphics\\models\\male.qkm", {"root", "head", "arm"}));
    Bod* players[8];
    for (int i = 0; i < 8; ++i) {
        players[i] = WH_MakeCharacter(BOD_CLASS_PLAYER, {float(100 * i), 0, 0}, 0.0f, 64.0f);
        WH_SetPlayer(i, players[i], i);
        WOClearInventory(players[i]);
    }
    WH_GiveModel(players[1], "graphics\\models\\male.qkm");
    WH_SetNpc(0, WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 500}, 0.0f, 64.0f));
    WH_SetNpc(19, WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 600}, 0.0f, 64.0f));
    Object(5, 20, {10, 0, 10});
    Object(127, 21, {20, 0, 20});
    Object(200, 22, {30, 0, 30});
    for (int e = 1; e <= 3; ++e) {
        Bod* bod = Object(uint8_t(6 + e), uint32_t(30 + e), {0, 0, 0});
        WorldObjectControl* object = WH_Object(bod);
        object->where = WO_CARRIED;
        object->holder = players[1];
        object->isAmmo = e == 2;
        object->ammoFor = e == 2 ? 31 : WO_NO_TYPE;
        WH_Character(players[1])->items[e] = {uint32_t(30 + e), bod, 0};
    }
    WH_EnterLevel(2);
    g_Match.settings.gameType = 5;
    g_Match.awaitingLoad = 1;
    MSG_RebuildFrameCache();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fz::Scratch(), FE_SetMultiplayerLevelStart(StartWithoutLoading), true);
    (void)ready;
    fz::Input in{data, size};
    BuildWorld(in.U8() & 1);
    while (in.size > 0) {
        const int sender = in.U8() % 101;
        const size_t length = std::min<size_t>(in.U16(), in.size);
        // A copy of exactly the message's length, so that a read past it is a report.
        std::vector<uint8_t> message(in.data, in.data + length);
        in.data += length;
        in.size -= length;
        MSG_Receive(sender == 100 ? -1 : sender, 0, message.empty() ? nullptr : message.data(), int(length));
    }
    WH_Release();
    return 0;
}
