// A small network-game world for the receiver's tests: eight players (player index = slot = id,
// this machine in slot 0), NPCs 0 and 19, three world objects lying about (ids 5, 127 and 200)
// and three carried by player 1 (ids 7, 8, 9 in entries 1..3); player 1 has a skinned model of
// three bones. Messages go into MSG_Receive; the fixture reads back the calls they made and a
// fingerprint of every global and world field a message can change.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/match.h"
#include "net/msg.h"
#include "ui/fe.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world_harness.h"

class MsgWorldTest : public ::testing::Test {
public:
    static constexpr int kSender = 1;
    static constexpr int kReceiver = 0;

protected:

    void SetUp() override {
        g_Match = MatchState{};
        WH_Reset();
        ResetRecords();
        // The roster starts the game without loading a level: the level start only reports.
        FE_SetMultiplayerLevelStart([] {
            TRC_Trace("HUD_StartLevel");
            return 1;
        });
        WH_SetNetworkGame(false, 0, 8);
        WH_AddModel(WH_Skinned("graphics\\models\\male.qkm", {"root", "head", "arm"}));
        for (int i = 0; i < 8; ++i) {
            players[i] = WH_MakeCharacter(BOD_CLASS_PLAYER, {float(100 * i), 0, 0}, 0.0f, 64.0f);
            WH_SetPlayer(i, players[i], i);
            WOClearInventory(players[i]);
        }
        WH_GiveModel(players[1], "graphics\\models\\male.qkm");
        npcs[0] = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 500}, 0.0f, 64.0f);
        npcs[1] = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 600}, 0.0f, 64.0f);
        WH_SetNpc(0, npcs[0]);
        WH_SetNpc(19, npcs[1]);
        lying = Object(5, 20, {10, 0, 10});
        lying127 = Object(127, 21, {20, 0, 20});
        lying200 = Object(200, 22, {30, 0, 30});
        for (int e = 1; e <= 3; ++e) {
            carried[e - 1] = Object(uint8_t(6 + e), uint32_t(30 + e), {0, 0, 0});
            WorldObjectControl* object = WH_Object(carried[e - 1]);
            object->where = WO_CARRIED;
            object->holder = players[1];
            WH_Character(players[1])->items[e] = {uint32_t(30 + e), carried[e - 1], 0};
        }
        WH_EnterLevel(2);
        MSG_RebuildFrameCache();
        TRC_TraceClear();
        WH_ClearMessages();
    }
    void TearDown() override {
        FE_SetMultiplayerLevelStart(nullptr);
        // A level end that a test's frames asked for is not left to the next test's frames.
        g_MatchEndRequest = 0;
        WH_Release();
        ResetRecords();
        g_Match = MatchState{};
    }
    static void ResetRecords() {
        for (NetPlayerState& p : g_NetPlayers)
            p = NetPlayerState{};
        for (int32_t& flag : g_MsgPlayerFlags)
            flag = 0;
        for (int32_t& count : g_ObjectCountNow)
            count = 0;
        g_MatchClock = MatchClock{};
        g_WOAnnounce = 1;
    }

    Bod* Object(uint8_t id, uint32_t type, Vec3 at) {
        Bod* bod = WH_MakeObject(BOD_CLASS_OBJECT, type, at);
        WorldObjectControl* object = WH_Object(bod);
        object->netId = id;
        object->where = WO_IN_WORLD;
        object->ammoFor = WO_NO_TYPE;
        return bod;
    }

    // The calls a message made through the modules that report them.
    std::vector<std::string> Receive(const std::vector<uint8_t>& bytes, int length = -1, int sender = kSender) {
        TRC_TraceClear();
        MSG_Receive(sender, kReceiver, bytes.data(), length < 0 ? int(bytes.size()) : length);
        return TRC_TraceLog();
    }

    // Every global and world field that a received message can change.
    static std::string Fingerprint() {
        std::string s;
        // Room for the whole record at once: growing it append by append costs more than the
        // message it is taken around (the receiver fuzz test takes two per message).
        s.reserve(sizeof g_Match + sizeof g_MatchClock + sizeof g_MsgPlayerFlags + sizeof g_ObjectCountNow +
                  sizeof g_NetPlayers + 4096);
        auto add = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
        add(&g_Match, sizeof g_Match);
        add(&g_MatchClock, sizeof g_MatchClock);
        add(g_MsgPlayerFlags, sizeof g_MsgPlayerFlags);
        add(g_ObjectCountNow, sizeof g_ObjectCountNow);
        add(g_NetPlayers, sizeof g_NetPlayers);
        add(&g_WOAnnounce, sizeof g_WOAnnounce);
        for (const Bod* b = g_WorldBods.head; b; b = b->next) {
            add(&b->active, sizeof b->active);
            add(&b->flags, sizeof b->flags);
            if (const WorldObjectControl* o = BOD_ObjectOf(b)) {
                add(&o->transform, sizeof o->transform);
                add(&o->surface, sizeof o->surface);
                add(&o->ammo, sizeof o->ammo);
                add(&o->holder, sizeof o->holder);
                add(&o->where, sizeof o->where);
            }
            if (const CharacterControl* c = BOD_CharacterOf(b))
                add(c->items, sizeof c->items);
        }
        s += std::to_string(WH_Messages().size());
        return s;
    }

    Bod* players[8] = {};
    Bod* npcs[2] = {};
    Bod* lying = nullptr;
    Bod* lying127 = nullptr;
    Bod* lying200 = nullptr;
    Bod* carried[3] = {};
};

// Message building: bytes, then little-endian words and floats.
struct MsgBytes {
    std::vector<uint8_t> bytes;
    explicit MsgBytes(std::initializer_list<uint8_t> head) : bytes(head) {}
    MsgBytes& u32(uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(uint8_t(v >> (8 * k)));
        return *this;
    }
    MsgBytes& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    MsgBytes& vec(float x, float y, float z) { return f32(x).f32(y).f32(z); }
    MsgBytes& pad(size_t total) {
        bytes.resize(total, 0);
        return *this;
    }
    operator std::vector<uint8_t>() const { return bytes; }
};
