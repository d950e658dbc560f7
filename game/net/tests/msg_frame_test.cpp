// The per-frame update over scripted harness frames with the recording transport: every frame's
// sends are written as hex lines ("f0003 all 68 00 ...", "to" the receiving slot or "all" for a
// broadcast) and compared with the golden files in golden/ beside this file. A differing run is
// written to the build folder. Each scenario also checks the rule it shows; the selection scenario
// plays two machines over the loopback hub.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "common/game_clock.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/mdl.h"
#include "msg_world_fixture.h"
#include "net/msg_cases.h"
#include "net/msg_frame.h"
#include "net/net_seam.h"
#include "net/net_state.h"
#include "testsupport/loopback_hub.h"
#include "shell/inp.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_records.h"
#include "ui/hud_windows.h"
#include "ui/keymap.h"
#include "world/act.h"
#include "world/act_attack.h"
#include "world/act_support.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod_record.h"
#include "world/wo_create.h"
#include "world/wo_slots.h"
#include "world/game_frame.h"
#include "world/game_state.h"

namespace {

std::string FrameHexLine(int frame, const WhMessage& m) {
    char head[32];
    std::snprintf(head, sizeof head, "f%04d %s", frame, m.to < 0 ? "all" : ("to" + std::to_string(m.to)).c_str());
    std::string line = head;
    for (uint8_t b : m.bytes) {
        char part[4];
        std::snprintf(part, sizeof part, " %02x", b);
        line += part;
    }
    return line;
}

// The status words a scripted frame hands the per-frame update (by player index).
PlayerStatus g_FrameScriptedStatus[MSG_PLAYERS];
int FrameScriptedStatus(int index, PlayerStatus* status) {
    if (index < 0 || index >= MSG_PLAYERS)
        return 0;
    *status = g_FrameScriptedStatus[index];
    return 1;
}

class FrameUpdateTest : public MsgWorldTest {
protected:
    void SetUp() override {
        MsgWorldTest::SetUp();
        MSG_ResetFrameStateForTests();
        MSG_ResetNetState();
        for (PlayerStatus& s : g_FrameScriptedStatus)
            s = PlayerStatus{};
        for (int i = 0; i < MSG_PLAYERS; ++i) {
            g_NetPlayers[i].respawnArmed = 1;
            g_NetPlayersLast[i] = g_NetPlayers[i];
            g_FrameScriptedStatus[i].bod = players[i];
        }
        for (TeamSlot& slot : g_TeamSlots)
            slot.characterId = -1;
        ACT_SetPlayerStatusSourceForTests(&FrameScriptedStatus);
        g_GameClock.previousMs = 1000;
        g_GameClock.nowMs = 1000;
    }
    void TearDown() override {
        ACT_SetPlayerStatusSourceForTests(nullptr);
        MSG_ResetFrameStateForTests();
        MsgWorldTest::TearDown();
    }

    // Runs frames first..last (numbered from 1), calling script(frame) before each; records the
    // sends of the frames from `from` on.
    void Run(int frames, const std::function<void(int)>& script = {}, int from = 1) {
        for (int f = 1; f <= frames; ++f) {
            g_GameClock.previousMs = g_GameClock.nowMs;
            g_GameClock.nowMs += 20;
            if (script)
                script(f);
            WH_ClearMessages();
            MSG_FrameUpdate();
            sends[f] = WH_Messages();
            if (f >= from)
                for (const WhMessage& m : WH_Messages())
                    lines.push_back(FrameHexLine(f, m));
        }
    }
    // A level in play, with the panel open on this machine's own player (index `own`, the team's
    // only member, selected) under direct control, every key up, every record's respawn armed and
    // its health 64. The caller sets its key words and the character's action.
    void PanelOnOwnPlayer(int own) {
        g_Match.inLevel = 1;
        g_LevelFrameCount = 100;
        GUI_Reset();
        HUD_ForgetWindows();
        ASSERT_EQ(HUD_BuildPanelWindow(), 1);
        GUI_OpenWindow(g_PanelWindow);
        for (TeamSlot& slot : g_TeamSlots)
            slot = TeamSlot{};
        g_TeamSlots[0].characterId = own;
        g_TeamSlots[0].health = 100;
        g_TeamSlots[0].selected = 1;
        for (int k = 1; k < HUD_TEAM_SLOTS; ++k)
            g_TeamSlots[k].characterId = -1;
        for (int k = 0; k < INP_KEY_COUNT; ++k)
            INP_SetKeyState(k, 0);
        g_KeyLatch = 0;
        g_ActiveSlot = own;
        g_DirectControl = 1;
        g_DirectControlSlot = 0;
        g_MsgPlayerFlags[own] = 1;
        WH_Character(players[own])->directControl = 0;
        for (int i = 0; i < MSG_PLAYERS; ++i) {
            g_NetPlayers[i].respawnArmed = g_NetPlayersLast[i].respawnArmed = 1;
            g_NetPlayers[i].health = g_NetPlayersLast[i].health = 64.0f;
        }
    }
    std::set<int> Types(int frame) {
        std::set<int> types;
        for (const WhMessage& m : sends[frame])
            types.insert(m.bytes[0]);
        return types;
    }
    void ExpectGolden(const std::string& name) {
        std::string actual;
        for (const std::string& line : lines)
            actual += line + "\n";
        std::ifstream in(std::string(MSG_GOLDEN_DIR) + "/" + name);
        std::stringstream golden;
        golden << in.rdbuf();
        if (golden.str() == actual)
            return;
        const std::string written = std::string(MSG_ACTUAL_DIR) + "/" + name;
        std::ofstream(written) << actual;
        ADD_FAILURE() << "the sends differ from golden/" << name << " (this run: " << written << ")";
    }

    std::map<int, std::vector<WhMessage>> sends;
    std::vector<std::string> lines;
};

TEST_F(FrameUpdateTest, AHostWithNoChangeSendsOnlyItsPeriodicMessages) {
    WH_SetNetworkGame(true, 0, 8);
    Run(104);
    // The first frame sends what differs from the reset records; then only the schedules run.
    for (int f = 2; f <= 104; ++f) {
        SCOPED_TRACE(f);
        std::set<int> expected;
        if (f % 2 == 0)
            expected.insert(0x68);  // both NPCs' headings, as singles
        if (f % 51 == 0)
            expected.insert(0x1a);
        if (f % 46 == 0)
            expected.insert(0x66);  // the refresh of positions: 0x67 carries all three coordinates
        if (f % 46 == 0)
            expected.insert(0x62);
        if (f % 46 == 0)
            expected.insert(0x64);
        EXPECT_EQ(Types(f), expected);
    }
    for (const WhMessage& m : sends[102]) {
        if (m.bytes[0] == 0x1a) {
            EXPECT_EQ(m.bytes.size(), 20u);
        }
    }
    ExpectGolden("frame_host_idle.txt");
}

TEST_F(FrameUpdateTest, ThreeChangedValuesGoAsTheAllFormTwoAsSingles) {
    WH_SetNetworkGame(true, 0, 8);
    Run(4,
        [](int f) {
            if (f == 2)
                for (int i : {1, 4, 6})
                    g_FrameScriptedStatus[i].spareCommand = 3;
            if (f == 3)
                for (int i : {4, 6})
                    g_FrameScriptedStatus[i].spareCommand = 1;
        },
        2);
    std::vector<std::vector<uint8_t>> wordFour[5];
    for (int f = 2; f <= 4; ++f)
        for (const WhMessage& m : sends[f])
            if (m.bytes[0] == 0x36 || m.bytes[0] == 0x37)
                wordFour[f].push_back(m.bytes);
    ASSERT_EQ(wordFour[2].size(), 1u);
    EXPECT_EQ(wordFour[2][0], (std::vector<uint8_t>{0x37, 0xff, 3, 0xff, 0xff, 3, 0xff, 3, 0xff}));
    ASSERT_EQ(wordFour[3].size(), 2u);
    EXPECT_EQ(wordFour[3][0], (std::vector<uint8_t>{0x36, 4, 1}));
    EXPECT_EQ(wordFour[3][1], (std::vector<uint8_t>{0x36, 6, 1}));
    EXPECT_TRUE(wordFour[4].empty());
    ExpectGolden("frame_pairs.txt");
}

TEST_F(FrameUpdateTest, AClientSendsOnlyTheNpcDownMessagesOfTheNpcTypes) {
    WH_SetNetworkGame(false, 1, 8);
    Run(50,
        [this](int f) {
            CharacterControl* npc = WH_Character(npcs[0]);
            npc->transform.m[9] += 8.0f;  // walking
            npc->heading += 0.1f;
            WH_Ai(npcs[0])->state = AI_TURN;
            if (f == 3) {
                WH_Character(npcs[1])->dead = 1;
                npcs[1]->active = 0;
            }
            WH_Character(players[1])->transform.m[11] = float(10 * f);  // this machine's player walks
        },
        2);
    int downs = 0;
    for (const auto& [frame, messages] : sends)
        for (const WhMessage& m : messages) {
            EXPECT_EQ(m.to, 0) << "a client sends to the host";
            const int type = m.bytes[0];
            if (type >= 0x5c && type <= 0x75) {
                EXPECT_TRUE(type == 0x5e || type == 0x5f) << "frame " << frame << " type " << type;
            }
            downs += type == 0x5e ? 1 : 0;
        }
    EXPECT_EQ(downs, 1);
    std::set<int> positions;
    for (const WhMessage& m : sends[5])
        positions.insert(m.bytes[0]);
    EXPECT_TRUE(positions.count(0x32)) << "its own player's position goes to the host";
    ExpectGolden("frame_client.txt");
}

TEST_F(FrameUpdateTest, TheFullHealthRefreshFrameSendsTheAllForm) {
    WH_SetNetworkGame(true, 0, 8);
    Run(502, {}, 500);
    const std::vector<WhMessage>& refresh = sends[501];
    int healthAll = 0;
    for (const WhMessage& m : refresh) {
        EXPECT_NE(m.bytes[0], 0x3c);
        if (m.bytes[0] == 0x3d) {
            ++healthAll;
            EXPECT_EQ(m.bytes.size(), 36u);
        }
    }
    EXPECT_EQ(healthAll, 1);
    EXPECT_FALSE(Types(500).count(0x3d));
    EXPECT_FALSE(Types(502).count(0x3d));
    ExpectGolden("frame_health_refresh.txt");

    // A client sends nothing of the pair in that frame.
    TearDown();
    SetUp();
    WH_SetNetworkGame(false, 1, 8);
    Run(501);
    EXPECT_FALSE(Types(501).count(0x3d));
    EXPECT_FALSE(Types(501).count(0x3c));
}
}  // namespace

namespace {
TEST_F(FrameUpdateTest, ObjectCountsAreKeptOnlyForIdsWithASlot) {
    WH_SetNetworkGame(true, 0, 8);
    Run(3, [this](int f) {
        if (f == 3) {
            WH_Object(lying)->ammo = 7;
            WH_Object(lying200)->ammo = 9;  // id 200 has no count slot
        }
    });
    std::vector<std::vector<uint8_t>> counts;
    for (const WhMessage& m : sends[3])
        if (m.bytes[0] == 0x25)
            counts.push_back(m.bytes);
    EXPECT_EQ(counts, (std::vector<std::vector<uint8_t>>{{0x25, 5, 7}}));
    EXPECT_EQ(g_ObjectCountNow[5], 7);
}

// A revived NPC is placed with its animation word, and the receiver reads back what was sent.
TEST_F(FrameUpdateTest, TheNpcPlaceCarriesTheAnimationWordTheReceiverReads) {
    WH_SetNetworkGame(true, 0, 8);
    WH_GiveModel(npcs[0], "graphics\\models\\male.qkm");
    MSG_RebuildFrameCache();
    CharacterControl* npc = WH_Character(npcs[0]);
    Run(3, [&](int f) {
        npc->dead = f < 3 ? 1 : 0;
        npc->instance->startTime = 4321;
        npc->transform.m[9] = 77.0f;
    });
    std::vector<uint8_t> place;
    for (const WhMessage& m : sends[3])
        if (m.bytes[0] == 0x5c)
            place = m.bytes;
    ASSERT_EQ(place.size(), 24u);
    uint32_t word;
    std::memcpy(&word, &place[20], 4);
    EXPECT_EQ(word, 4321u);

    WH_SetNetworkGame(false, 1, 8);
    npc->instance->startTime = 0;
    npc->transform.m[9] = 0.0f;
    MSG_RebuildFrameCache();
    Receive(place);
    EXPECT_EQ(npc->instance->startTime, 4321);
    EXPECT_EQ(npc->transform.m[9], 77.0f);
}
}  // namespace

namespace {
// Humans against zombies: on a client an NPC that fell more than 50 units below its floor is
// killed on the spot; one above that depth, or off every floor, is left alone.
TEST_F(FrameUpdateTest, AClientKillsNpcsThatFellThroughTheirFloor) {
    WH_BuildLandscape({{-1000.0f, -1000.0f, 1000.0f, 1000.0f, 0.0f}}, {});
    WH_SetNetworkGame(false, 1, 8);
    g_Match.settings.gameType = 6;
    WH_Character(npcs[0])->transform.m[10] = -60.0f;
    WH_Character(npcs[1])->transform.m[10] = -40.0f;
    Run(1);
    EXPECT_EQ(WH_Character(npcs[0])->dead, 1u);
    EXPECT_EQ(npcs[0]->active, 0u);
    EXPECT_EQ(WH_Ai(npcs[0])->health, 0.0f);
    EXPECT_EQ(WH_Character(npcs[1])->dead, 0u);
    EXPECT_EQ(npcs[1]->active, 1u);
}
}  // namespace

namespace {
// The update moves every player with an AI record once a frame, on the host and on a client. The
// AI record keeps its walk speed while a player steers the character, so the move must not walk a
// player who stands idle (action 18): over many frames it stays where it stands on every machine,
// while this machine's walking player still goes forward by the speed. (Another machine's player
// is not walked here at all: see the next test.)
TEST_F(FrameUpdateTest, AnIdlePlayerStandsStillOnEveryMachine) {
    struct Case {
        const char* name;
        bool host;
        int index;
        int32_t action;
        bool moves;
    } cases[] = {
        {"host, idle", true, 1, ACTION_PLAYER_IDLE, false},
        {"client, idle", false, 1, ACTION_PLAYER_IDLE, false},
        {"host, own player walking", true, 0, ACTION_WALK, true},
    };
    WH_BuildLandscape({{-1000.0f, -1000.0f, 1000.0f, 1000.0f, 0.0f}}, {});
    WH_GiveModel(players[0], "graphics\\models\\male.qkm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WH_SetNetworkGame(c.host, 0, 8);
        CharacterControl* control = WH_Character(players[c.index]);
        Vec3 start{100.0f * float(c.index) + 50.0f, 0.0f, -400.0f};  // clear of the others
        BOD_SetPosition(control, start);
        control->surface = uint32_t(LND_LocateSurface(0, &start));
        ASSERT_NE(control->surface, 0u);
        control->head.action = c.action;
        AICharacter* ai = WH_Ai(players[c.index]);
        ai->walkSpeed = ai->speed = 1.0f;
        ai->lastMoveTime = g_GameClock.nowMs;
        MSG_RebuildFrameCache();
        Run(50);
        const Vec3 end = BOD_PositionOf(control);
        EXPECT_EQ(control->head.action, c.action);
        EXPECT_FLOAT_EQ(end.x, start.x);
        if (c.moves)
            EXPECT_NEAR(end.z - start.z, 50 * 1.0f * 0.02f * 25.6f, 0.01f) << "the walk speed, 25.6 units a second";
        else
            EXPECT_EQ(end.z, start.z);
    }
}

// A player that another machine steers follows that machine's position and heading messages only.
// The owner sends a value when it changes and never again once its character stands, so a copy
// that its own walk, run, step-back or turning action carried on for a frame past the owner's last
// message would stay off for good (on a third machine, of the host's player, whose actions the
// host does not announce, for many frames). Here the copy of player 1 gets its owner's last
// position and heading, then its movement handler and the update run for ten frames: it stays
// where the messages put it, on the host and on a client, while this machine's own player still
// walks and turns by the same handlers.
TEST_F(FrameUpdateTest, AnotherMachinesPlayerStaysWhereItsOwnerPutIt) {
    struct Case {
        const char* name;
        bool host;
        int index;
        void (*handler)(Bod*, CharacterControl*);
        bool moves;
        bool turns;
    } cases[] = {
        {"host, walk", true, 1, ACT_Walk, false, false},
        {"client, walk", false, 1, ACT_Walk, false, false},
        {"host, run", true, 1, ACT_Run, false, false},
        {"client, step back", false, 1, ACT_StepBack, false, false},
        {"host, turning right", true, 1, ACT_RotateRight, false, false},
        {"client, turning left", false, 1, ACT_RotateLeft, false, false},
        {"host, own player walking", true, 0, ACT_Walk, true, false},
        {"client, own player turning", false, 0, ACT_RotateRight, false, true},
    };
    WH_BuildLandscape({{-1000.0f, -1000.0f, 1000.0f, 1000.0f, 0.0f}}, {});
    WH_GiveModel(players[0], "graphics\\models\\male.qkm");
    float ownerX = 300.0f;  // a new place for each case: a position already held is not applied
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WH_SetNetworkGame(c.host, 0, 8);
        CharacterControl* control = WH_Character(players[c.index]);
        Vec3 start{100.0f, 0.0f, 400.0f};
        BOD_SetPosition(control, start);
        control->surface = uint32_t(LND_LocateSurface(0, &start));
        ASSERT_NE(control->surface, 0u);
        control->heading = 0.0f;
        AICharacter* ai = WH_Ai(players[c.index]);
        ai->walkSpeed = ai->speed = 1.0f;
        ai->lastMoveTime = g_GameClock.nowMs;
        MSG_RebuildFrameCache();
        if (c.index != 0) {
            // The owner's last position and heading.
            MsgBytes position({0x32, uint8_t(c.index)});
            position.bytes.resize(12, 0);
            ownerX += 64.0f;
            const uint16_t x = MSG_PackFloat16(ownerX), z = MSG_PackFloat16(500.0f);
            position.bytes[2] = uint8_t(x);
            position.bytes[3] = uint8_t(x >> 8);
            position.bytes[4] = uint8_t(z);
            position.bytes[5] = uint8_t(z >> 8);
            Receive(position.bytes);
            Receive(MsgBytes({0x38, uint8_t(c.index), 0, 0}).f32(1.5f + ownerX / 1000.0f).bytes);
            ASSERT_EQ(BOD_PositionOf(control).x, MSG_UnpackFloat16(x));
            ASSERT_EQ(control->heading, 1.5f + ownerX / 1000.0f);
        }
        const Vec3 put = BOD_PositionOf(control);
        const float heading = control->heading;
        Run(10, [&](int) {
            // As the bod update does, the active slot is the player's while its handler runs.
            g_ActiveSlot = c.index;
            c.handler(players[c.index], control);
            g_ActiveSlot = 0;
        });
        const Vec3 end = BOD_PositionOf(control);
        if (c.moves) {
            EXPECT_GT(end.z, put.z + 1.0f);
        } else if (c.turns) {
            EXPECT_GT(control->heading, heading + 0.5f);
        } else {
            EXPECT_EQ(end.x, put.x);
            EXPECT_EQ(end.y, put.y);
            EXPECT_EQ(end.z, put.z);
            EXPECT_EQ(control->heading, heading);
        }
    }
}
}  // namespace

namespace {
// The packed float of the position messages carries 0.5 up to just below 2^31. A coordinate
// outside (the landscape's edge, a runaway value) goes out as the nearest value it carries, never
// as the wrapped exponent's (0.3 would arrive as about 1e9, 0.0 as 2.0).
TEST_F(FrameUpdateTest, PositionsOutsideThePackedRangeGoOutAsItsNearestValue) {
    struct Case {
        float x, z;
        float sentX, sentZ;
    } cases[] = {
        {0.3f, 700.0f, 0.5f, 700.0f},
        {0.0f, 0.49f, 0.5f, 0.5f},  // z above 0: not put back, sent
        {-20.0f, 300.0f, 0.5f, 300.0f},
        {3.0e9f, 1.0f, 2146959360.0f, 1.0f},
        {1234.5678f, 0.5f, 1234.5f, 0.5f},  // in range: the low mantissa bits dropped as ever
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        TearDown();
        SetUp();
        WH_SetNetworkGame(true, 0, 8);
        CharacterControl* control = WH_Character(players[1]);
        Run(2, [&](int f) {
            if (f == 2) {
                control->transform.m[9] = c.x;
                control->transform.m[11] = c.z;
            }
        });
        std::vector<uint8_t> position;
        for (const WhMessage& m : sends[2])
            if (m.bytes[0] == 0x32 && m.bytes[1] == 1)
                position = m.bytes;
        ASSERT_EQ(position.size(), 12u);
        EXPECT_EQ(MSG_UnpackFloat16(uint16_t(position[2] | position[3] << 8)), c.sentX);
        EXPECT_EQ(MSG_UnpackFloat16(uint16_t(position[4] | position[5] << 8)), c.sentZ);
    }
}
}  // namespace

namespace {
// A client walks its copy of a walking NPC itself, towards the target the host sends. When the
// host's NPC stops walking (here it turns to attack), the host says so at once with the target
// -1.0, and the client's copy stops walking instead of going on while the host's positions come in.
TEST_F(FrameUpdateTest, TheEndOfAnNpcsWalkGoesOut) {
    WH_SetNetworkGame(true, 0, 8);
    AICharacter* ai = WH_Ai(npcs[0]);
    Run(4, [&](int f) {
        ai->state = f < 3 ? AI_WALK : AI_ATTACK;
        ai->steerX = 300.0f;
        ai->steerZ = 400.0f;
    });
    auto moveTo = [&](int f) {
        std::vector<std::vector<uint8_t>> out;
        for (const WhMessage& m : sends[f])
            if (m.bytes[0] == 0x71 && m.bytes[1] == 0)
                out.push_back(m.bytes);
        return out;
    };
    ASSERT_EQ(moveTo(3).size(), 1u);
    float x;
    std::memcpy(&x, &moveTo(3)[0][4], 4);
    EXPECT_EQ(x, -1.0f);
    EXPECT_TRUE(moveTo(4).empty()) << "once only";

    // The client that receives it stops walking.
    WH_SetNetworkGame(false, 1, 8);
    MSG_RebuildFrameCache();
    ai->state = AI_WALK;
    Receive(moveTo(3)[0]);
    EXPECT_EQ(ai->state, uint32_t(AI_IDLE));
}
}  // namespace

namespace {
// A host tells the clients where a moving NPC is while it walks to a place (AI state 2) and while
// it attacks (state 5), on the online service as over DirectPlay: a client does not walk the
// host's attackers itself, so without the position they stood still until the next refresh.
int FrameNothingReceived(uint8_t**, int*, int*, int32_t*, int32_t*) {
    return 0;
}

TEST_F(FrameUpdateTest, AMovingAttackerIsSentOnEveryService) {
    // The online back end's pump finds nothing (the test transport carries the sends).
    NetBackend quiet{};
    quiet.receive = &FrameNothingReceived;
    NET_SetBackend(NET_MODE_ONLINE, &quiet);
    const int modeBefore = g_Net.mode;
    for (const int mode : {NET_MODE_DIRECTPLAY, NET_MODE_ONLINE}) {
        for (const uint32_t state : {uint32_t(2), uint32_t(AI_ATTACK)}) {
            SCOPED_TRACE(std::to_string(mode) + " state " + std::to_string(state));
            MSG_ResetFrameStateForTests();
            WH_SetNetworkGame(true, 0, 8);
            g_Net.mode = mode;
            CharacterControl* npc = WH_Character(npcs[0]);
            WH_Ai(npcs[0])->state = state;
            MSG_RebuildFrameCache();
            Run(2, [&](int f) { npc->transform.m[9] = f == 1 ? 100.0f : 120.0f; });
            bool sent = false;
            for (const WhMessage& m : sends[2])
                sent = sent || ((m.bytes[0] == 0x62 || m.bytes[0] == 0x66) && m.bytes[1] == 0);
            EXPECT_TRUE(sent) << "the move of frame 2 goes out";
        }
    }
    g_Net.mode = modeBefore;
    NET_SetBackend(NET_MODE_ONLINE, nullptr);
}
}  // namespace

namespace {
// Every frame of a network game starts with the interface's status text at "no message", and an
// end-of-game flag that holds anything but 1 (the handshake's only value) back at 0.
TEST_F(FrameUpdateTest, EachFrameResetsTheStatusTextAndAStrayEndOfGameFlag) {
    struct Case {
        bool host;
        uint32_t endFlag;
        uint32_t after;
    } cases[] = {{true, 0, 0}, {true, 1, 1}, {true, 2, 0}, {false, 7, 0}, {false, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.host) + " " + std::to_string(c.endFlag));
        WH_SetNetworkGame(c.host, c.host ? 0 : 1, 8);
        g_HudStatusText = "a message of the last frame";
        g_Match.gameEndSeen = c.endFlag;
        Run(1);
        EXPECT_STREQ(g_HudStatusText, "no message");
        EXPECT_EQ(g_Match.gameEndSeen, c.after);
    }
}

// A character whose firing sequence ends (actions 20 to 22) waits for its animation to end; a
// loop word left set (as the owner's animation message can leave it) is cleared so that the
// animation ends. Other actions keep their loop.
TEST_F(FrameUpdateTest, TheEndOfAFiringSequenceLetsItsAnimationEnd) {
    struct Case {
        int32_t action;
        int32_t loopAfter;
    } cases[] = {{20, 0}, {21, 0}, {22, 0}, {19, 1}, {1, 1}};
    WH_SetNetworkGame(true, 0, 8);
    CharacterControl* control = WH_Character(players[1]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        control->head.action = c.action;
        control->instance->loopMode = 1;
        control->instance->frameMs = 40;
        Run(1);
        EXPECT_EQ(control->instance->loopMode, c.loopAfter);
    }
}

// A copy that the owner's messages put into the uzi's repeat animation while it still steers the
// start of the burst (84) goes on as the burst does on its owner's machine: the repeat action
// 86, the repeat's 50 ms frames and the loop end on the animation's last frame. Put into it at the
// end of the burst (22), it stands (11). Any other action is left alone.
TEST_F(FrameUpdateTest, ACopyInTheUziRepeatFollowsItsAnimation) {
    WhModel gunner = WH_Skinned("graphics\\models\\gunner.qkm", {"root", "head", "arm"});
    gunner.animations = {"stand", "walk", "repeat uzi shoot"};
    WH_AddModel(gunner);
    struct Case {
        bool host;
        int32_t action;
        int32_t actionAfter;
        bool loopEnd;
    } cases[] = {
        {true, 84, 86, true},
        {false, 84, 86, true},
        {true, 22, 11, false},
        {false, 22, 11, false},
        {true, 19, 19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.host) + " action " + std::to_string(c.action));
        WH_SetNetworkGame(c.host, c.host ? 0 : 1, 8);
        WH_GiveModel(players[0], "graphics\\models\\gunner.qkm");
        WH_GiveModel(players[2], "graphics\\models\\gunner.qkm");
        CharacterControl* control = WH_Character(players[2]);
        ACT_Play(control, "repeat uzi shoot", 1);
        control->instance->frameMs = 30;
        control->head.action = c.action;
        control->netEcho = 0;
        control->timer = g_GameClock.nowMs + 20;  // the burst's last loop end is recent
        MSG_RebuildFrameCache();
        Run(1);
        EXPECT_EQ(control->head.action, c.actionAfter);
        const ModelAnimation& repeat = control->instance->model.skinned->animations[2];
        ASSERT_STREQ(repeat.name, "repeat uzi shoot");
        EXPECT_EQ(control->instance->frameCallbacks[repeat.lastFrame] == &ACT_UziLoopEnd, c.loopEnd);
        if (c.loopEnd) {
            EXPECT_EQ(control->instance->frameMs, 50);
            EXPECT_EQ(control->instance->frameCallbackData[repeat.lastFrame], reinterpret_cast<uintptr_t>(players[2]));
        }
    }
}
}  // namespace

namespace {
// Three machines. The player of machine 1 (a client) carries two stacks of one kind of
// ammunition; one goes into the other. Its machine tells every other machine, not the host alone,
// that the merged stack is gone: the host and machine 2 both drop it from their copy of the
// player's inventory and remove it from the world.
TEST_F(FrameUpdateTest, AMergedStackIsDroppedOnEveryMachine) {
    constexpr uint32_t kAmmoKind = 40;
    CharacterControl* player = WH_Character(players[1]);
    auto carryBoth = [&] {
        WOClearInventory(players[1]);
        for (int e = 0; e < 2; ++e) {
            WorldObjectControl* ammo = WH_Object(carried[e]);
            ammo->isAmmo = 1;
            ammo->ammo = e == 0 ? 5 : 3;
            ammo->where = WO_CARRIED;
            ammo->holder = players[1];
            carried[e]->flags = 0;
            player->items[1 + e] = {kAmmoKind, carried[e], 0};
        }
    };
    const uint8_t mergedId = WH_Object(carried[1])->netId;

    WH_SetNetworkGame(false, 1, 3);
    carryBoth();
    MSG_RebuildFrameCache();
    Run(2, [&](int f) {
        if (f == 2) {
            // The second stack goes into the first.
            WH_Object(carried[0])->ammo += WH_Object(carried[1])->ammo;
            WORemoveFromSlots(players[1], carried[1]);
        }
    });
    std::vector<WhMessage> removes;
    for (const WhMessage& m : sends[2])
        if (m.bytes[0] == 0x21)
            removes.push_back(m);
    ASSERT_EQ(removes.size(), 1u);
    EXPECT_EQ(removes[0].bytes, (std::vector<uint8_t>{0x21, mergedId}));
    EXPECT_EQ(removes[0].to, -1) << "broadcast to every machine";

    // Each other machine, its copy of the player still carrying both stacks, receives it.
    for (const int machine : {0, 2}) {
        SCOPED_TRACE(machine);
        WH_SetNetworkGame(machine == 0, machine, 3);
        carryBoth();
        MSG_RebuildFrameCache();
        Receive(removes[0].bytes);
        EXPECT_NE(carried[1]->flags & BOD_FLAG_REMOVE, 0u);
        for (const CharacterItem& item : player->items)
            EXPECT_NE(item.itemBod, carried[1]);
        EXPECT_EQ(player->items[1].itemBod, carried[0]);
    }
}
}  // namespace

namespace {
// Five players' marks change in one frame: the builder sends the all form of the player-down
// pair, which lists each of them by its own index and has 0xff for the rest; the receiving machine
// puts down exactly the listed players (player 0 too, whose byte is 0) and leaves the others be.
TEST_F(FrameUpdateTest, TheAllFormOfPlayerDownPutsDownTheListedPlayersOnly) {
    WH_SetNetworkGame(true, 0, 8);
    MSG_RebuildFrameCache();
    const std::set<int> down = {0, 2, 3, 5, 6};
    for (int i : down)
        g_NetPlayers[i].teamMark = 1;
    WH_ClearMessages();
    MSG_BuildAndSend(false);
    std::vector<uint8_t> all;
    for (const WhMessage& m : WH_Messages()) {
        EXPECT_NE(m.bytes[0], 0x4d) << "five entries go as the all form";
        if (m.bytes[0] == 0x4e)
            all = m.bytes;
    }
    ASSERT_EQ(all, (std::vector<uint8_t>{0x4e, 0, 0xff, 2, 3, 0xff, 5, 6, 0xff}));

    WH_SetNetworkGame(false, 1, 8);
    MSG_RebuildFrameCache();
    Receive(all);
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        SCOPED_TRACE(i);
        const bool listed = down.count(i) != 0;
        EXPECT_EQ(WH_Character(players[i])->dead, listed ? 1u : 0u);
        EXPECT_EQ(players[i]->active, listed ? 0u : 1u);
    }
}

// Two machines over the loopback hub. The client's player (index 1) selects the object it carries
// in entry 1, then puts it away. Each change goes to the host as a selection message; the host's
// copy of the player takes the selection, then gives it up: a player whose selection goes to none
// shows no object on the other machines either.
TEST_F(FrameUpdateTest, ASelectionThatGoesToNoneReachesTheHost) {
    WH_SetNetworkGame(false, 1, 2);
    LoopbackHub hub(2);  // machine 0 hosts, machine 1 holds slot 1 and steers player 1
    CharacterControl* copy = WH_Character(players[1]);
    const uint8_t kind = uint8_t(WH_Object(carried[0])->head.firstWord);
    const uint8_t id = WH_Object(carried[0])->netId;
    hub.Use(0);
    MSG_FrameUpdate();  // the host takes its handlers
    hub.Deliver();
    struct Step {
        const char* what;
        int32_t entry;  // the entry the player's status selects
        std::vector<uint8_t> sent;
        uint32_t hostSelects;
    } steps[] = {
        {"selects entry 1", 1, {0x2c, 1, kind, id}, 1},
        {"selects nothing", 0, {0x2c, 1, 0, 0xff}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        g_FrameScriptedStatus[1].selectedEntry = s.entry;
        const size_t before = hub.Sent().size();
        hub.Use(1);
        MSG_FrameUpdate();
        std::vector<LoopbackHub::Packet> selections;
        for (size_t k = before; k < hub.Sent().size(); ++k)
            if (hub.Sent()[k].bytes[0] == 0x2c)
                selections.push_back(hub.Sent()[k]);
        ASSERT_EQ(selections.size(), 1u);
        EXPECT_EQ(selections[0].bytes, s.sent);
        EXPECT_EQ(selections[0].toSlot, 0) << "to the host";
        hub.Use(0);
        hub.Deliver();
        EXPECT_EQ(copy->selectedSlot, s.hostSelects);
        EXPECT_EQ(g_NetPlayers[1].selectedEntry, int32_t(s.hostSelects));
        EXPECT_EQ(g_NetPlayers[1].status.selectedEntry, int32_t(s.hostSelects));
    }
}
}  // namespace

namespace {
// Two machines over the loopback hub. The player of machine 1 (a client) drops everything it
// carries, or takes a health object: its machine plays the drop sounds and tells the host. The
// host's copy of the player does the same (the objects lie in the world there too) without a
// sound: the sounds belong to the machine where the player did it.
TEST_F(FrameUpdateTest, AReceivedDropPlaysNoSoundOnTheReceivingMachine) {
    constexpr uint32_t kCrowbar = 17;
    WH_SetNetworkGame(false, 1, 2);
    LoopbackHub hub(2);  // machine 0 hosts, machine 1 holds slot 1 and steers player 1
    CharacterControl* player = WH_Character(players[1]);
    Bod* crowbars[2] = {};
    for (int k = 0; k < 2; ++k) {
        const Vec3 at{0, 0, 0};
        WorldObjectControl* object = nullptr;
        crowbars[k] = WOCreateAt(&at, 0, kCrowbar, nullptr, &object);
        ASSERT_NE(crowbars[k], nullptr);
        object->netId = uint8_t(40 + k);
    }
    // Both machines' copies of the player carry the two crowbars in entries 1 and 2.
    auto carry = [&] {
        WOClearInventory(players[1]);
        for (int k = 0; k < 2; ++k) {
            WorldObjectControl* object = WH_Object(crowbars[k]);
            object->where = WO_CARRIED;
            object->holder = players[1];
            crowbars[k]->active = 0;
            player->items[1 + k] = {kCrowbar, crowbars[k], 0};
        }
        WH_Ai(players[1])->health = 20.0f;
    };
    struct Case {
        const char* what;
        std::function<void()> act;  // on machine 1
        uint8_t type;
        size_t senderDrops;
    } cases[] = {
        {"drops everything", [&] { ACT_DropAllItems(players[1], 0); }, 0x55, 2},
        {"takes a health object", [&] { WOPickupHealth(players[1], crowbars[0], 0); }, 0x3e, 0},
    };
    const std::string drop = "SND_PlayAt(0x10008,90)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        carry();
        hub.Use(0);
        MSG_FrameUpdate();  // the host takes its handlers
        hub.Deliver();
        hub.Use(1);
        const size_t before = hub.Sent().size();
        size_t mark = WH_TraceMark();
        c.act();
        const std::vector<std::string> senderSounds = WH_Sounds(WH_TraceSince(mark));
        EXPECT_EQ(size_t(std::count(senderSounds.begin(), senderSounds.end(), drop)), c.senderDrops);
        bool told = false;
        for (size_t k = before; k < hub.Sent().size(); ++k)
            told = told || hub.Sent()[k].bytes[0] == c.type;
        ASSERT_TRUE(told);

        carry();  // the host's copy still carries both
        MSG_RebuildFrameCache();
        hub.Use(0);
        mark = WH_TraceMark();
        hub.Deliver();
        for (const std::string& sound : WH_Sounds(WH_TraceSince(mark)))
            EXPECT_TRUE(sound.find("0x10007") == std::string::npos && sound.find("0x10008") == std::string::npos &&
                        sound.find("0x10009") == std::string::npos)
                << sound;
        // The host's copy did drop: the first crowbar lies in the world.
        EXPECT_EQ(WH_Object(crowbars[0])->where, uint32_t(WO_IN_WORLD));
        EXPECT_EQ(player->items[1].itemBod == crowbars[0], false);
    }
}
}  // namespace

namespace {
// A frame leaves each player record pointing at its character's model instance. The reset of the
// message state stops that animation (index, frame duration and loop mode 0) and leaves the other
// records' empty pointers be. The character walks: its animation is not the first of its model.
TEST_F(FrameUpdateTest, TheResetStopsTheAnimationThatARecordShows) {
    WH_SetNetworkGame(true, 0, 8);
    WhModel walker = WH_Skinned("graphics\\models\\walker.qkm", {"root", "head", "arm"});
    walker.animations = {"stand", "walk"};
    WH_AddModel(walker);
    WH_GiveModel(players[1], "graphics\\models\\walker.qkm");
    ModelInstance* instance = WH_Character(players[1])->instance;
    ASSERT_NE(instance, nullptr);
    Run(1);
    ASSERT_EQ(g_NetPlayers[1].animState, instance);
    ANM_SetByName(instance, "walk", 1);
    ASSERT_NE(instance->animation, 0);
    instance->frameMs = 40;
    instance->loopMode = 1;
    MSG_ResetNetState();
    EXPECT_EQ(instance->animation, 0);
    EXPECT_EQ(instance->frameMs, 0);
    EXPECT_EQ(instance->loopMode, 0);
    EXPECT_EQ(g_NetPlayers[1].animState, instance);
    EXPECT_EQ(g_NetPlayers[0].animState, nullptr);
}
}  // namespace

namespace {
// Two machines over the loopback hub: machine 0 hosts and steers player 0, machine 1 steers
// player 1. A status stored for a player reaches its character at the frame's application of the
// status, whenever it was stored before it: on a client, a health message of the host's that the
// pump at the start of the frame took (delivered here before the frame); on the host, the
// clearing of a player that may not act at the end of the last frame. The status that the frame
// reads from player 0 asks it to run; player 1 is down and stands, its walk order cleared.
TEST_F(FrameUpdateTest, AStoredStatusReachesTheCharacterInTheFrameThatReadsIt) {
    WH_SetNetworkGame(false, 1, 2);
    LoopbackHub hub(2);
    g_LevelFrameCount = 50;
    g_FrameScriptedStatus[0].runFlag = 1;
    CharacterControl* runner = WH_Character(players[0]);
    CharacterControl* down = WH_Character(players[1]);
    hub.Use(0);
    MSG_FrameUpdate();  // the machines take their handlers
    hub.Use(1);
    MSG_FrameUpdate();
    hub.Deliver();

    // The client's pump takes the host's health of player 0 before the frame's copy.
    runner->gait = 1;
    hub.Use(0);
    const std::vector<uint8_t> health = MsgBytes({0x3c, 0, 0, 0}).f32(40.0f);
    NET_Broadcast(0, health.data(), int(health.size()));
    hub.Use(1);
    hub.Deliver();
    ASSERT_EQ(g_NetPlayers[0].statusReceived, 1);
    MSG_FrameUpdate();
    EXPECT_EQ(runner->gait, 2) << "the client's copy of player 0 runs";
    EXPECT_EQ(g_NetPlayers[0].statusReceived, 0) << "spent";

    // On the host, player 1 goes down: the end of the frame clears its record; the next frame
    // hands the cleared status to the character, whose walk order the owner's message had set.
    hub.Use(0);
    hub.Deliver();
    WH_Ai(players[1])->health = 0.0f;
    MSG_FrameUpdate();
    ASSERT_EQ(g_NetPlayers[1].statusReceived, 1);
    down->moveCommand = 3;
    MSG_FrameUpdate();
    EXPECT_EQ(down->moveCommand, 0) << "the host's copy of player 1 no longer walks";
}
}  // namespace

namespace {
// Two machines over the loopback hub, with the status read from the characters as in a game.
// Machine 1, a client, steers player 1: in a frame in which the host's messages set the status
// flag of its player (a health change) and of the host's player 0 (its spare request), the
// client's player keeps what its own input gave it that frame (walk, attack, kick, run), and the
// host's request reaches the client's copy of player 0.
TEST_F(FrameUpdateTest, AClientKeepsItsOwnInputWhileAReceivedStatusArrives) {
    ACT_SetPlayerStatusSourceForTests(nullptr);
    WH_SetNetworkGame(false, 1, 2);
    LoopbackHub hub(2);
    g_LevelFrameCount = 50;
    CharacterControl* hostPlayer = WH_Character(players[0]);
    CharacterControl* own = WH_Character(players[1]);
    hub.Use(0);
    MSG_FrameUpdate();  // the machines take their handlers
    hub.Use(1);
    MSG_FrameUpdate();
    hub.Deliver();
    ASSERT_TRUE(MSG_IsOwnedHere(1));

    hub.Use(0);
    const std::vector<uint8_t> health = MsgBytes({0x3c, 1, 0, 0}).f32(40.0f);
    NET_Broadcast(0, health.data(), int(health.size()));
    const std::vector<uint8_t> spare = MsgBytes({0x36, 0, 3});
    NET_Broadcast(0, spare.data(), int(spare.size()));
    hub.Use(1);
    hub.Deliver();
    ASSERT_EQ(g_NetPlayers[1].statusReceived, 1);
    ASSERT_EQ(g_NetPlayers[0].statusReceived, 1);
    // This frame's input of the client's player, as the interface hands it to the character.
    own->turnCommand = 1;
    own->moveCommand = 3;
    own->attackCommand = 1;
    own->kickCommand = 1;
    own->gait = 2;
    MSG_FrameUpdate();
    EXPECT_EQ(own->turnCommand, 1);
    EXPECT_EQ(own->moveCommand, 3) << "the client's player still walks";
    EXPECT_EQ(own->attackCommand, 1u) << "its attack of the frame stands";
    EXPECT_EQ(own->kickCommand, 1u);
    EXPECT_EQ(own->gait, 2) << "it still runs";
    EXPECT_EQ(WH_Ai(players[1])->health, 40.0f);
    EXPECT_EQ(hostPlayer->commandWord, 3u) << "the host's request reaches its player's copy";
    EXPECT_EQ(g_NetPlayers[0].statusReceived, 0);
    EXPECT_EQ(g_NetPlayers[1].statusReceived, 0);
}
}  // namespace

namespace {
// The records of what each machine last sent and received (g_NetPlayers, g_NetPlayersLast), one
// set per machine of a loopback hub, swapped in with the machine; the machines share the world.
class MachineRecords {
public:
    explicit MachineRecords(LoopbackHub& hub) : sets_(2) {
        for (Set& set : sets_)
            Save(set);
        hub.SetMachineChangeHook([this](int from, int to) {
            Save(sets_[size_t(from)]);
            Load(sets_[size_t(to)]);
        });
    }

private:
    struct Set {
        NetPlayerState now[MSG_PLAYERS];
        NetPlayerState last[MSG_PLAYERS];
    };
    static void Save(Set& set) {
        std::copy(std::begin(g_NetPlayers), std::end(g_NetPlayers), set.now);
        std::copy(std::begin(g_NetPlayersLast), std::end(g_NetPlayersLast), set.last);
    }
    static void Load(const Set& set) {
        std::copy(std::begin(set.now), std::end(set.now), g_NetPlayers);
        std::copy(std::begin(set.last), std::end(set.last), g_NetPlayersLast);
    }
    std::vector<Set> sets_;
};

// Two machines over the loopback hub: machine 0 hosts and owns player 0, machine 1 draws its copy.
// The player lay dead on both; its owner's machine brings it back: the player's stand goes out
// (0x3f) in one frame and the health that brings it back (0x3c) in a later one. The copy on
// machine 1 still lies dead (health 0, a death animation) when the stand arrives, and keeps its
// death pose while it is dead; once its health is back it stands, as its owner draws it: the owner
// sends its animation only when it changes, so a stand dropped there would leave the copy lying
// where it died for good.
TEST_F(FrameUpdateTest, ACopyThatLayDeadTakesItsOwnersStandOnceItLives) {
    WH_SetNetworkGame(true, 0, 2);
    LoopbackHub hub(2);
    MachineRecords records(hub);
    g_LevelFrameCount = 50;
    WhModel model = WH_Skinned("graphics\\models\\rising.qkm", {"root", "head"});
    model.animations = {"walk", "stand", "die"};
    WH_AddModel(model);
    WH_GiveModel(players[0], "graphics\\models\\rising.qkm");
    ModelInstance* instance = WH_Character(players[0])->instance;
    AICharacter* ai = WH_Ai(players[0]);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(ai, nullptr);
    constexpr int32_t kStand = 1, kDie = 2;
    // Each machine's view of player 0 before it plays a frame (the machines share one world).
    auto view = [&](int32_t anim, float health) {
        if (instance->animation != anim)
            ANM_SetByIndex(instance, anim, 1);
        ai->health = health;
        MSG_RebuildFrameCache();
    };
    auto frame = [&](int machine, int32_t anim, float health) {
        hub.Use(machine);
        view(anim, health);
        hub.Deliver();
        MSG_FrameUpdate();
    };
    // Both lie dead; every machine takes its handlers.
    frame(0, kDie, 0.0f);
    frame(1, kDie, 0.0f);
    frame(0, kDie, 0.0f);
    struct Step {
        const char* what;
        float ownerHealth;     // the owner's player in the owner's frame (it stands)
        float copyHealth;      // the copy before the owner's messages reach it
        int32_t copyDraws;     // the copy's animation after its frame
    } steps[] = {
        {"the stand comes while the copy lies dead", 0.0f, 0.0f, kDie},
        {"the copy lives again", 64.0f, 0.0f, kStand},
        {"the copy lives on", 64.0f, 64.0f, kStand},
    };
    int32_t copyAnim = kDie;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        frame(0, kStand, s.ownerHealth);
        frame(1, copyAnim, s.copyHealth);
        EXPECT_EQ(instance->animation, s.copyDraws);
        copyAnim = instance->animation;
    }
}
}  // namespace

namespace {
// Two machines over the loopback hub: machine 0 hosts, machine 1 owns and steers player 1. The
// player turns on machine 1, which tells the host. The host's copy stands for a moment (its own
// step) and turns again, and the host tells both; machine 1, still turning, takes the stand for
// its model but not the turning. Then machine 1's player stands: it must tell the host so, for the
// host's copy turns. A machine that kept the host's stand as what the host's copy plays left the
// host drawing its player turning for good, while it stood on its own machine.
TEST_F(FrameUpdateTest, AnOwnerTellsTheHostItsStandThatTheHostToldItToo) {
    WH_SetNetworkGame(false, 1, 2);
    LoopbackHub hub(2);
    MachineRecords records(hub);
    g_LevelFrameCount = 50;
    WhModel model = WH_Skinned("graphics\\models\\turner.qkm", {"root", "head"});
    model.animations = {"walk", "stand", "die", "rotate right"};
    WH_AddModel(model);
    WH_GiveModel(players[1], "graphics\\models\\turner.qkm");
    CharacterControl* player = WH_Character(players[1]);
    ModelInstance* instance = player->instance;
    ASSERT_NE(instance, nullptr);
    WH_Ai(players[1])->health = 64.0f;
    g_MsgPlayerFlags[1] = 1;  // under direct control: steered on machine 1
    constexpr int32_t kWalk = 0, kStand = 1, kRotate = 3;
    // Each machine's view of player 1 before it plays a frame (the machines share one world).
    auto view = [&](int machine, int32_t anim) {
        hub.Use(machine);
        if (instance->animation != anim)
            ANM_SetByIndex(instance, anim, 1);
        player->head.action = 11;
        MSG_RebuildFrameCache();
    };
    auto told = [&](size_t from, int32_t anim) {
        for (size_t k = from; k < hub.Sent().size(); ++k) {
            const std::vector<uint8_t>& b = hub.Sent()[k].bytes;
            if (hub.Sent()[k].machine == 1 && b[0] == 0x3f && b[1] == 1 && b[4] == uint8_t(anim))
                return true;
        }
        return false;
    };
    // Every machine takes its handlers; the player walks on both.
    for (int machine : {0, 1, 0}) {
        view(machine, kWalk);
        MSG_FrameUpdate();
    }
    hub.Deliver();
    // Machine 1's player turns, and machine 1 tells the host, whose copy takes it.
    size_t mark = hub.Sent().size();
    view(1, kRotate);
    MSG_FrameUpdate();
    ASSERT_TRUE(told(mark, kRotate));
    view(0, kWalk);
    hub.Deliver();
    ASSERT_EQ(instance->animation, kRotate);
    // The host's copy stands for a frame, then turns again; the host tells each.
    view(0, kStand);
    MSG_FrameUpdate();
    view(0, kRotate);
    MSG_FrameUpdate();
    // Machine 1, still turning, takes the host's stand (not its turning).
    view(1, kRotate);
    hub.Deliver();
    ASSERT_EQ(instance->animation, kStand) << "machine 1 took the host's stand";
    // Machine 1's player stands, and the host must hear it.
    mark = hub.Sent().size();
    MSG_FrameUpdate();
    EXPECT_TRUE(told(mark, kStand));
    view(0, kRotate);
    hub.Deliver();
    EXPECT_EQ(instance->animation, kStand) << "the host's copy stands as its owner does";
    g_MsgPlayerFlags[1] = 0;
}
}  // namespace

namespace {
// Two machines over the loopback hub: machine 0 hosts, machine 1 owns and steers player 1. The
// player lay dead on both (killed on the host, as a zombie kills); the host brings it back, and its
// owner then walks. The host's stand reaches the owner either with the health that brings it back
// or a frame ahead of it; in the second case the owner, still dead for that frame, holds the stand.
// Meanwhile it must not tell the host its death pose as what it plays: the host's copy, which
// already lives, took that pose and lay on the ground while its owner stood (and told the pose
// back to the owner, which takes a death from the host as its own). The host's copy must stand
// from the moment it rose, and each machine end up drawing the player walking, its health back.
TEST_F(FrameUpdateTest, AnOwnerThatRoseAgainIsDrawnStandingAndWalkingByTheHost) {
    WH_SetNetworkGame(false, 1, 2);
    g_LevelFrameCount = 50;
    WhModel model = WH_Skinned("graphics\\models\\riser.qkm", {"root", "head"});
    model.animations = {"walk", "stand", "collapse"};
    WH_AddModel(model);
    WH_GiveModel(players[1], "graphics\\models\\riser.qkm");
    CharacterControl* player = WH_Character(players[1]);
    ModelInstance* instance = player->instance;
    AICharacter* ai = WH_Ai(players[1]);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(ai, nullptr);
    g_MsgPlayerFlags[1] = 1;  // under direct control: steered on machine 1
    constexpr int32_t kWalk = 0, kStand = 1, kCollapse = 2;
    struct Case {
        const char* what;
        bool healthWithStand;  // the host's health comes in the stand's frame, else a frame later
    } cases[] = {
        {"the health comes with the stand", true},
        {"the stand comes a frame ahead of the health", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackHub hub(2);
        MachineRecords records(hub);
        // Each machine's own view of player 1 (the machines share one world): what its model plays
        // and its health, kept from one of its frames to the next.
        struct View {
            int32_t anim;
            float health;
        } views[2] = {{kCollapse, 0.0f}, {kCollapse, 0.0f}};
        auto frame = [&](int machine) {
            hub.Use(machine);
            if (instance->animation != views[machine].anim)
                ANM_SetByIndex(instance, views[machine].anim, 1);
            ai->health = views[machine].health;
            player->head.action = 11;
            MSG_RebuildFrameCache();
            hub.Deliver();
            MSG_FrameUpdate();
            views[machine] = {instance->animation, ai->health};
        };
        // Both draw the player lying dead; every machine takes its handlers.
        for (int machine : {0, 1, 0, 1})
            frame(machine);
        ASSERT_EQ(views[0].anim, kCollapse);
        ASSERT_EQ(views[1].anim, kCollapse);
        // The host brings the player back: its copy stands, its health back now or a frame later.
        views[0] = {kStand, c.healthWithStand ? 64.0f : 0.0f};
        frame(0);
        frame(1);
        views[0].health = 64.0f;
        frame(0);
        EXPECT_EQ(views[0].anim, kStand) << "the host's copy stays up once it rose";
        frame(1);
        frame(0);
        frame(1);
        EXPECT_EQ(views[1].anim, kStand) << "the owner stands";
        EXPECT_EQ(views[1].health, 64.0f) << "the owner lives";
        // The owner walks on; the messages go back and forth for a while.
        views[1].anim = kWalk;
        for (int round = 0; round < 4; ++round) {
            frame(0);
            frame(1);
        }
        frame(0);
        EXPECT_EQ(views[1].anim, kWalk) << "the owner walks";
        EXPECT_EQ(views[1].health, 64.0f) << "the owner lives";
        EXPECT_EQ(views[0].anim, kWalk) << "the host draws the owner walking";
        EXPECT_EQ(views[0].health, 64.0f) << "the host's copy lives";
    }
    g_MsgPlayerFlags[1] = 0;
}
}  // namespace

namespace {
// A client that leaves the level start's wait late: on a busy machine the host's level may run,
// and a one-minute match that the host's clock starts late end, before this machine has read the
// host's load. The host's match end (sent once) then comes while this machine still waits, and
// must end the match of the level that then runs here, as the held level messages reach it:
// applied at once, the level start's reset of the match took it back, and the client played on
// alone while the host stood on its end screen.
TEST_F(FrameUpdateTest, AMatchEndThatComesWhileTheLevelStartWaitsEndsTheMatchThere) {
    WH_SetNetworkGame(false, 1, 2);
    // The character screen (no level runs) starts the game; the level is loaded and waits.
    g_Match.inLevel = 0;
    FE_SetMultiplayerLevelStart([] {
        g_Match.awaitingLoad = 1;
        // The host said that it loaded the level before it began to play it.
        const uint8_t loaded[1] = {0x01};
        MSG_Receive(0, 1, loaded, 1);
        const uint8_t end[4] = {0x0f, 0, 0, 1};
        MSG_Receive(0, 1, end, 4);
        g_Match.awaitingLoad = 0;
        return 1;
    });
    FE_StartMultiplayerGame();
    Run(2);
    EXPECT_EQ(g_Match.matchEnded, 1) << "the host's match end reached the level";
    EXPECT_EQ(g_Match.timeLimitReached, 1);
    EXPECT_EQ(g_Match.gameResult, 0);
}
}  // namespace

namespace {
// The next match on the host: the level before left every record as a level leaves it (the
// respawn armed, the last commands stored: the client's player 1 walked, turned and attacked),
// and the new level's start took direct control of the host's player 0. The first frame hands no
// command of the last level to the copy of player 1, and once the respawn is armed the host's
// player walks and turns with what its input gives it each frame.
TEST_F(FrameUpdateTest, ALaterLevelsPlayersTakeNoCommandOfTheLevelBefore) {
    ACT_SetPlayerStatusSourceForTests(nullptr);
    WH_SetNetworkGame(true, 0, 2);
    g_LevelFrameCount = 50;
    for (int i = 0; i < 2; ++i) {
        PlayerStatus& s = g_NetPlayers[i].status;
        s.moveCommand = 3;
        s.turnCommand = 1;
        s.attackCommand = 1;
        g_NetPlayers[i].respawnArmed = g_NetPlayersLast[i].respawnArmed = 1;
    }
    FE_SetMultiplayerLevelStart([] {
        g_ActiveSlot = 0;
        ACT_TakeDirectControl();
        return 1;
    });
    FE_StartMultiplayerGame();
    CharacterControl* own = WH_Character(players[0]);
    CharacterControl* copy = WH_Character(players[1]);
    ASSERT_EQ(own->directControl, 1u) << "the level start steers the host's player";
    Run(1);
    EXPECT_EQ(copy->moveCommand, 0) << "the copy does not walk on with the last level's command";
    EXPECT_EQ(copy->turnCommand, 0);
    EXPECT_EQ(copy->attackCommand, 0u);
    // More than the respawn's two seconds, then a frame of the player's walk and turn.
    Run(110);
    Run(1, [&](int) {
        own->moveCommand = 3;
        own->turnCommand = 2;
    });
    EXPECT_EQ(own->moveCommand, 3) << "the host's player walks";
    EXPECT_EQ(own->turnCommand, 2);
}
}  // namespace

namespace {
// A machine that leaves the level start's wait later than another already plays the level when
// the other's first frames go out, and the first frame of a level sends every field that differs
// from the last sent (a player's place and the heading its machine gave it) once only. What comes
// while this machine still waits (its level not yet running) reaches the level's characters at its
// first frame, in the order it came, on host and client alike; a late message is never lost, and
// the frame's own fill does not write over it.
TEST_F(FrameUpdateTest, WhatArrivesWhileTheLevelStartWaitsReachesTheLevel) {
    for (const bool host : {false, true}) {
        SCOPED_TRACE(host ? "host" : "client");
        WH_SetNetworkGame(host, 0, 8);
        CharacterControl* control = WH_Character(players[1]);
        control->heading = 0.5f;
        BOD_SetPosition(control, Vec3{100.0f, 0.0f, 0.0f});
        // The level is loaded and this machine waits for the others. The other machine (slot 1)
        // said that it loaded the level before it began to play it.
        g_Match.inLevel = 0;
        g_Match.awaitingLoad = 1;
        g_Match.slotLoaded[1] = 0;
        Receive({0x01});
        // A new place for each case: a position already held is not applied.
        const float placeX = host ? 896.0f : 640.0f;
        const uint16_t x = MSG_PackFloat16(placeX), z = MSG_PackFloat16(712.0f);
        MsgBytes position({0x32, 1});
        position.bytes.resize(12, 0);
        position.bytes[2] = uint8_t(x);
        position.bytes[3] = uint8_t(x >> 8);
        position.bytes[4] = uint8_t(z);
        position.bytes[5] = uint8_t(z >> 8);
        Receive(MsgBytes({0x38, 1, 0, 0}).f32(2.0f).bytes);
        Receive(MsgBytes({0x38, 1, 0, 0}).f32(4.0f).bytes);
        Receive(position.bytes);
        // A load ping is the wait's own: a machine that waits never answers it (nor later).
        Receive({0x1f});
        EXPECT_EQ(control->heading, 0.5f) << "nothing applies before the level runs";
        g_Match.awaitingLoad = 0;
        g_Match.inLevel = 1;
        Run(2);
        EXPECT_EQ(control->heading, 4.0f) << "the last heading that came";
        EXPECT_EQ(g_NetPlayers[1].heading, 4.0f);
        EXPECT_EQ(BOD_PositionOf(control).x, placeX);
        EXPECT_EQ(BOD_PositionOf(control).z, 712.0f);
        bool announced = false;
        for (const auto& [frame, messages] : sends)
            for (const WhMessage& m : messages) {
                EXPECT_NE(m.bytes[0], 0x20) << "frame " << frame << " answered a ping of the wait";
                announced = announced || (m.bytes[0] == 0x32 && m.bytes[1] == 1) || m.bytes[0] == 0x33;
            }
        // The host passes on what its pump brings, the held messages too: online, a third machine
        // learns the place only from it.
        EXPECT_EQ(announced, host);
        sends.clear();
    }
}
}  // namespace

namespace {
// A client drops the host's correction of the character it steers (within 60 units for the
// single form, 15 for the all form), and the host then holds that character at the dropped place:
// after a grab the host puts its victim back where it was taken, while the victim's own machine
// has it where the grab left it. The owner's place goes out only when it changes, so a character
// that stands still would stay apart for good; a dropped place that is not the character's own
// now makes the client send its own place in that frame. The host's echo of the character's own
// place (packed as it travelled) sends nothing.
TEST_F(FrameUpdateTest, AClientAnswersADroppedCorrectionOfItsOwnCharacterWithItsPlace) {
    struct Case {
        const char* name;
        bool allForm;
        float hostX;  // the host's place for the client's character, which stands at x 300.5
        bool sends;
    } cases[] = {
        {"single form, 2 units off", false, 298.5f, true},
        {"all form, 2 units off", true, 302.5f, true},
        {"single form, its own place echoed", false, 300.5f, false},
    };
    WH_SetNetworkGame(false, 0, 8);
    g_MsgPlayerFlags[0] = 1;  // this machine steers its player 0
    CharacterControl* control = WH_Character(players[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BOD_SetPosition(control, Vec3{300.5f, 0.0f, 400.0f});
        Run(2);
        ASSERT_TRUE(MSG_IsSteeredHere(0));
        sends.clear();
        const uint16_t x = MSG_PackFloat16(c.hostX), z = MSG_PackFloat16(400.0f);
        std::vector<uint8_t> bytes;
        if (c.allForm) {
            bytes.assign(68, 0);
            bytes[0] = 0x33;
            for (int i = 0; i < 8; ++i) {
                const Vec3 at = BOD_PositionOf(WH_Character(players[i]));
                const uint16_t px = i == 0 ? x : MSG_PackFloat16(at.x), pz = i == 0 ? z : MSG_PackFloat16(at.z);
                bytes[2 + 2 * i] = uint8_t(px);
                bytes[3 + 2 * i] = uint8_t(px >> 8);
                bytes[18 + 2 * i] = uint8_t(pz);
                bytes[19 + 2 * i] = uint8_t(pz >> 8);
                std::memcpy(&bytes[36 + 4 * i], &at.y, 4);
            }
        } else {
            bytes = {0x32, 0, uint8_t(x), uint8_t(x >> 8), uint8_t(z), uint8_t(z >> 8), 0, 0, 0, 0, 0, 0};
        }
        Receive(bytes);
        EXPECT_EQ(BOD_PositionOf(control).x, 300.5f) << "the client keeps its character where it is";
        Run(1);
        bool sent = false;
        for (const WhMessage& m : sends[1])
            if (m.bytes[0] == 0x32 && m.bytes[1] == 0) {
                sent = true;
                EXPECT_EQ(MSG_UnpackFloat16(uint16_t(m.bytes[2] | m.bytes[3] << 8)), MSG_UnpackFloat16(MSG_PackFloat16(300.5f)));
            }
        EXPECT_EQ(sent, c.sends);
        sends.clear();
    }
}
}  // namespace

namespace {
// Another machine's player changes its height and goes back (a reaction after a hit stands it 4
// units higher for a moment); the host relays each change of its record once. A machine that
// lags takes both places in one pump. The second is the place the copy held in the frame before,
// and the copy must take it all the same: dropped as nothing new, it left the copy 4 units up for
// good on that machine, as the host sends a place only when its own record changes ("y 16, host
// 12"). On a client from the host, in the single and in the all form, and on the host from the
// player's owner.
TEST_F(FrameUpdateTest, ACopyTakesEachPlaceOfOnePumpEvenOneItHeldBefore) {
    struct Case {
        const char* name;
        bool host;
        bool allForm;
    } cases[] = {
        {"client, single form", false, false},
        {"client, all form", false, true},
        {"host, single form", true, false},
    };
    constexpr int kCopy = 2;
    constexpr float kX = 199.875f, kZ = 481.875f, kGround = 12.0f, kRaised = 16.0f;
    auto place = [&](bool allForm, float y) {
        const uint16_t x = MSG_PackFloat16(kX), z = MSG_PackFloat16(kZ);
        std::vector<uint8_t> bytes;
        if (!allForm) {
            bytes = {0x32, uint8_t(kCopy), uint8_t(x), uint8_t(x >> 8), uint8_t(z), uint8_t(z >> 8), 0, 0};
            bytes.resize(12, 0);
            std::memcpy(&bytes[8], &y, 4);
            return bytes;
        }
        bytes.assign(68, 0);
        bytes[0] = 0x33;
        for (int i = 0; i < 8; ++i) {
            const Vec3 at = BOD_PositionOf(WH_Character(players[i]));
            const uint16_t px = i == kCopy ? x : MSG_PackFloat16(at.x), pz = i == kCopy ? z : MSG_PackFloat16(at.z);
            const float py = i == kCopy ? y : at.y;
            bytes[2 + 2 * i] = uint8_t(px);
            bytes[3 + 2 * i] = uint8_t(px >> 8);
            bytes[18 + 2 * i] = uint8_t(pz);
            bytes[19 + 2 * i] = uint8_t(pz >> 8);
            std::memcpy(&bytes[36 + 4 * i], &py, 4);
        }
        return bytes;
    };
    CharacterControl* copy = WH_Character(players[kCopy]);
    ASSERT_EQ(MSG_UnpackFloat16(MSG_PackFloat16(kX)), kX);
    ASSERT_EQ(MSG_UnpackFloat16(MSG_PackFloat16(kZ)), kZ);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WH_SetNetworkGame(c.host, 0, 8);
        BOD_SetPosition(copy, Vec3{kX, kGround, kZ});
        MSG_RebuildFrameCache();
        Run(2);
        ASSERT_FALSE(MSG_IsOwnedHere(kCopy));
        ASSERT_EQ(g_NetPlayers[kCopy].position[1], kGround);
        // One pump: the raised place, then the ground's again.
        Receive(place(c.allForm, kRaised), -1, c.host ? kCopy : 1);
        EXPECT_EQ(BOD_PositionOf(copy).y, kRaised);
        Receive(place(c.allForm, kGround), -1, c.host ? kCopy : 1);
        Run(3);
        EXPECT_EQ(BOD_PositionOf(copy).y, kGround) << "the copy stands where its owner stands";
        EXPECT_EQ(g_NetPlayers[kCopy].position[1], kGround);
        sends.clear();
    }
}
}  // namespace

namespace {
// The end of a match halts each machine's world where its characters stand. The host's own
// player may be in the stand action then (it passes to the idle action at its next step, and the
// host never announces its own player's actions), while the client's copy is idle: the two stayed
// apart for good ("action 18, host 11"). Every machine now stands its living players at its match
// end: the host at its own end, a client at the host's match-end message.
TEST_F(FrameUpdateTest, TheMatchEndStandsEveryLivingPlayerOnEveryMachine) {
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host ? "host" : "client");
        WH_SetNetworkGame(host, host ? 0 : 1, 8);
        g_Match.matchEnded = 0;
        for (int i = 0; i < 3; ++i)
            WH_Character(players[i])->head.action = i == 0 ? 11 : 18;
        WH_Ai(players[2])->health = 0.0f;
        WH_Character(players[2])->head.action = 10;
        if (host)
            APP_EndMatch(1);
        else
            Receive({0x0f, 0, 0, 1});
        EXPECT_EQ(g_Match.matchEnded, 1);
        EXPECT_EQ(WH_Character(players[0])->head.action, 11u);
        EXPECT_EQ(WH_Character(players[1])->head.action, 11u);
        EXPECT_EQ(WH_Character(players[2])->head.action, 10u) << "a dead player keeps its dying";
        WH_Ai(players[2])->health = 64.0f;
    }
}
}  // namespace

namespace {
// A client's Ctrl request (order word F, 0x44) on the host: the host's copy of the client's
// player takes it in the first frame in which it can attack. A copy still finishing its last shot
// (the end actions 20, 21, 22 take no attack, nor the stand 11 that comes after them) keeps the
// request until the finish is over: the client fires again once its own player has finished, and
// the host's copy, which began that shot a little later, was still finishing it, so the host
// dropped every other shot of a client firing as fast as its own machine let it. A request that
// waited more than a second is dropped.
TEST_F(FrameUpdateTest, AClientsAttackRequestWaitsForTheHostsCopyToFinishItsLastShot) {
    struct Case {
        const char* name;
        int finishing;       // the action the copy finishes in when the request comes, 0 none
        int finishFrames;    // frames it stays there
        uint32_t attacks;    // attackCommand in the frame after the finish
    };
    const Case cases[] = {
        {"idle", 0, 0, 1},
        {"finish", 20, 3, 1},
        {"finish while steering", 21, 3, 1},
        {"end of a burst", 22, 3, 1},
        {"the stand after the finish", 11, 1, 1},
        {"finish longer than a second", 20, 60, 0},
        // The client's character started its next attack; the copy is still in its last one.
        {"the attack chooser", 19, 1, 1},
        {"a swing", 77, 4, 1},
        {"the pistol's shot", 88, 4, 1},
        {"the pump shotgun's shot", 100, 4, 1},
        {"a kick", 40, 4, 1},
        {"a zombie player's grab", 79, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WH_SetNetworkGame(true, 0, 2);
        CharacterControl* copy = WH_Character(players[1]);
        copy->head.action = uint32_t(c.finishing ? c.finishing : 18);
        copy->attackCommand = 0;
        Receive({0x44, 1, 1});
        Receive({0x44, 1, 0});
        // Each frame the copy's command is what its world step left (the attack taken or not).
        for (int f = 0; f < c.finishFrames; ++f) {
            copy->attackCommand = 0;
            Run(1);
            EXPECT_EQ(copy->attackCommand, 0u) << "no attack while finishing, frame " << f;
            copy->head.action = uint32_t(c.finishing);
        }
        copy->head.action = 18;
        copy->attackCommand = 0;
        Run(1);
        EXPECT_EQ(copy->attackCommand, c.attacks);
        copy->attackCommand = 0;
        Run(1);
        EXPECT_EQ(copy->attackCommand, 0u) << "one request, one attack";
    }
}
}  // namespace

namespace {
// A client's player that prolongs a burst or the pump shotgun's cycle with a second press makes
// a second shot that its machine asks the host for. The host's copy, a little behind, is then
// still in its burst or cycle: each request that comes while it is busy is kept, and the copy
// strikes once for each of them once it stands free, as often as the client's character did.
TEST_F(FrameUpdateTest, TheHostsCopyStrikesOnceForEachRequestThatCameWhileItWasBusy) {
    struct Case {
        const char* name;
        int busy;      // the copy's action while the requests come
        int requests;  // requests, one every other frame, each in its own pump
    };
    const Case cases[] = {
        {"one request in a burst", ACTION_AUTO_REPEAT, 1},
        {"a prolonged burst", ACTION_AUTO_REPEAT, 2},
        {"a prolonged submachine gun burst", ACTION_UZI_REPEAT, 3},
        {"the pump shotgun's repeat", ACTION_SHOTGUN_REPEAT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WH_SetNetworkGame(true, 0, 2);
        CharacterControl* copy = WH_Character(players[1]);
        for (int f = 0; f < 2 * c.requests; ++f) {
            if (f % 2 == 0) {
                Receive({0x44, 1, 1});
                Receive({0x44, 1, 0});
            }
            copy->head.action = uint32_t(c.busy);
            copy->attackCommand = 0;
            Run(1);
            EXPECT_EQ(copy->attackCommand, 0u) << "no attack while busy, frame " << f;
        }
        // The copy stands free; each attack it starts keeps it busy for three frames.
        int attacks = 0, busyFrames = 0;
        for (int f = 0; f < 6 * c.requests + 6; ++f) {
            copy->head.action = uint32_t(busyFrames > 0 ? c.busy : ACTION_PLAYER_IDLE);
            copy->attackCommand = 0;
            Run(1);
            if (copy->attackCommand) {
                ++attacks;
                busyFrames = 3;
            } else if (busyFrames > 0) {
                --busyFrames;
            }
        }
        EXPECT_EQ(attacks, c.requests) << "one attack for each request";
    }
}
}  // namespace

namespace {
// A client's player presses Ctrl (the key, through the panel's keys) while its character stands,
// walks, turns or is still in its last shot or blow; the world step that follows runs the
// character's own action. The client asks the host for an attack (0x44 for its player, value 1)
// once for each attack its character started, in the frame after; a press that its character
// ignored, finishing a shot or a swing, asks for nothing, so that the host's copy strikes as
// often as the client's character did.
TEST_F(FrameUpdateTest, AClientAsksForAnAttackOnlyWhenItsCharacterStartsOne) {
    constexpr int kCtrl = 29, kWordControl = 37;
    struct Case {
        const char* what;
        int action;  // the client's character's action when Ctrl goes down
        int asks;    // 0x44 requests with value 1 that reach the host
        int second;  // the action at a second press, two frames after the first (0: none)
    };
    const Case cases[] = {
        {"standing", 18, 1, 0},       {"walking", 1, 1, 0},           {"turning", 74, 1, 0},
        {"finishing a shot", 20, 0, 0}, {"finishing while steering", 21, 0, 0}, {"ending a burst", 22, 0, 0},
        {"in the stand after a shot", 11, 0, 0},
        // The press that the character took is spent: a later press that it ignored asks nothing.
        {"a taken press, then one in the finish", 18, 1, 20},
        {"a press in the finish, then a taken one", 20, 1, 18},
        {"two taken presses", 18, 2, 1},
    };
    ACT_SetPlayerStatusSourceForTests(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MSG_ResetFrameStateForTests();
        WH_SetNetworkGame(false, 1, 2);  // this client owns player index 1
        ASSERT_NO_FATAL_FAILURE(PanelOnOwnPlayer(1));
        g_KeyMap.words[kWordControl] = kCtrl;
        CharacterControl* own = WH_Character(players[1]);
        int asks = 0, attacks = 0;
        // Each frame: the network frame (the keys, the panel, the messages), then the world step
        // of the client's character (its action's own handler).
        for (int f = 0; f < 6; ++f) {
            const int action = f >= 3 && c.second ? c.second : c.action;
            own->head.action = uint32_t(action);
            INP_SetKeyState(kCtrl, f == 1 || (f == 3 && c.second) ? 1 : 0);
            Run(1);
            for (const WhMessage& m : WH_Messages())
                if (m.bytes.size() >= 3 && m.bytes[0] == 0x44 && m.bytes[1] == 1 && m.bytes[2] == 1)
                    ++asks;
            g_ActionTable[size_t(action)](players[1], own);
            const uint32_t now = own->head.action;
            attacks += now == ACTION_ATTACK || now == ACTION_GRAB_START ? 1 : 0;
        }
        EXPECT_EQ(attacks, c.asks) << "the character's own attacks";
        EXPECT_EQ(asks, c.asks) << "the requests that went to the host";
        GUI_Reset();
        HUD_ForgetWindows();
    }
    g_Match.inLevel = 0;
}
}  // namespace

namespace {
// A client's Ctrl request (0x44) belongs to the level it was sent in. The next match starts on
// the host while a request may still be about: one that waits for the host's copy to finish its
// last shot, or one the client sent from its last level (its end screen) that reaches the host
// while the host waits at the new level's start, before the client has said it loaded the new
// level. Neither may make the copy attack in the new level; a request the client sends from the
// new level, which may reach the host while it still waits, is taken in the level's first frame.
struct NextMatchRequest {
    bool waitingForFinish;  // a request of the last level, waiting for the copy's finish
    bool sentBeforeLoaded;  // a request that came at the level start before the client's load
    bool sentAfterLoaded;   // a request that came at the level start after the client's load
};
NextMatchRequest g_NextMatchRequest;

int NextMatchLevelStart() {
    // The load barrier: this machine has loaded and waits for the client (slot 1).
    g_Match.awaitingLoad = 1;
    const uint8_t request[] = {0x44, 1, 1}, release[] = {0x44, 1, 0}, loaded[] = {0x01};
    if (g_NextMatchRequest.sentBeforeLoaded) {
        MSG_Receive(MsgWorldTest::kSender, MsgWorldTest::kReceiver, request, 3);
        MSG_Receive(MsgWorldTest::kSender, MsgWorldTest::kReceiver, release, 3);
    }
    MSG_Receive(MsgWorldTest::kSender, MsgWorldTest::kReceiver, loaded, 1);
    if (g_NextMatchRequest.sentAfterLoaded) {
        MSG_Receive(MsgWorldTest::kSender, MsgWorldTest::kReceiver, request, 3);
        MSG_Receive(MsgWorldTest::kSender, MsgWorldTest::kReceiver, release, 3);
    }
    g_Match.awaitingLoad = 0;
    return 1;
}

TEST_F(FrameUpdateTest, AClientsAttackRequestDoesNotFireInTheNextMatch) {
    struct Case {
        const char* name;
        NextMatchRequest request;
        uint32_t attacks;  // the copy's attackCommand in the new level's first frame
    };
    const Case cases[] = {
        {"waiting for the copy's finish when the match ends", {true, false, false}, 0},
        {"sent from the client's last level", {false, true, false}, 0},
        {"sent from the client's new level", {false, false, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MSG_ResetFrameStateForTests();
        WH_SetNetworkGame(true, 0, 2);
        g_Match.inLevel = 1;
        CharacterControl* copy = WH_Character(players[1]);
        copy->attackCommand = 0;
        if (c.request.waitingForFinish) {
            copy->head.action = 20;
            Receive({0x44, 1, 1});
            Receive({0x44, 1, 0});
            Run(1);
            ASSERT_EQ(copy->attackCommand, 0u) << "the request waits for the finish";
        }
        // The match ends; the host's key starts the next one.
        g_Match.inLevel = 0;
        g_NextMatchRequest = c.request;
        FE_SetMultiplayerLevelStart(&NextMatchLevelStart);
        FE_StartMultiplayerGame();
        ASSERT_EQ(g_Match.inLevel, 1);
        // The new level's copy stands, free to attack.
        copy->head.action = 18;
        copy->attackCommand = 0;
        Run(1);
        EXPECT_EQ(copy->attackCommand, c.attacks);
        copy->attackCommand = 0;
        Run(3);
        EXPECT_EQ(copy->attackCommand, 0u) << "nothing fires later either";
    }
}
}  // namespace

namespace {
// What another machine sends while this host waits at the next match's level start. A machine
// that has not said it loaded the new level may still play its last level's end screen: its
// attack request, in the single form (0x44) or the all form (0x45, sent when three or more
// players' words change in one frame), is dropped. Everything else it sends is held and applied
// in the new level's first frame (a machine whose load message came before this host's wait began
// is never marked loaded, and its first messages of the new level must not be lost). A start that
// gives up takes what it held along: nothing of it acts in a later level.
struct HeldAtStart {
    std::vector<std::vector<uint8_t>> beforeLoaded;  // from slot 1 before its load message
    std::vector<std::vector<uint8_t>> afterLoaded;   // from slot 1 after it
    bool givesUp;                                    // the start gives up; the next one succeeds
};
HeldAtStart g_HeldAtStart;

int HeldAtStartLevelStart() {
    g_Match.awaitingLoad = 1;
    const uint8_t loaded[] = {0x01};
    for (const std::vector<uint8_t>& m : g_HeldAtStart.beforeLoaded)
        MSG_Receive(MsgWorldTest::kSender, MsgWorldTest::kReceiver, m.data(), int(m.size()));
    MSG_Receive(MsgWorldTest::kSender, MsgWorldTest::kReceiver, loaded, 1);
    for (const std::vector<uint8_t>& m : g_HeldAtStart.afterLoaded)
        MSG_Receive(MsgWorldTest::kSender, MsgWorldTest::kReceiver, m.data(), int(m.size()));
    g_Match.awaitingLoad = 0;
    return g_HeldAtStart.givesUp ? 0 : 1;
}

int PlainLevelStart() {
    return 1;
}

TEST_F(FrameUpdateTest, AtALevelStartAnUnloadedMachinesRequestIsDroppedAndTheRestHeld) {
    constexpr float kTurned = 1.25f;
    // Player 1's word D in the all form (players 0 and 2 unchanged).
    const std::vector<uint8_t> allRequest = {0x45, 0xff, 1, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    const std::vector<uint8_t> allRelease = {0x45, 0xff, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    const std::vector<uint8_t> turn = MsgBytes({0x38, 1, 0, 0}).f32(kTurned);
    struct Case {
        const char* name;
        HeldAtStart start;
        uint32_t attacks;  // the copy's attackCommand in the new level's first frame
        bool turned;       // the copy faces kTurned there
    };
    const Case cases[] = {
        {"all-form request from the last level", {{allRequest, allRelease}, {}, false}, 0, false},
        {"all-form request from the new level", {{}, {allRequest, allRelease}, false}, 1, false},
        {"a turn sent before the load message", {{turn}, {}, false}, 0, true},
        {"a turn sent after the load message", {{}, {turn}, false}, 0, true},
        {"a turn of a start that gave up", {{}, {turn}, true}, 0, false},
        {"a request of a start that gave up", {{}, {allRequest, allRelease}, true}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MSG_ResetFrameStateForTests();
        WH_SetNetworkGame(true, 0, 2);
        g_Match.inLevel = 0;
        CharacterControl* copy = WH_Character(players[1]);
        copy->heading = 0.0f;
        g_HeldAtStart = c.start;
        FE_SetMultiplayerLevelStart(&HeldAtStartLevelStart);
        FE_StartMultiplayerGame();
        if (c.start.givesUp) {
            ASSERT_EQ(g_Match.inLevel, 0);
            Run(1);  // the menus' frame after the start gave up
            FE_SetMultiplayerLevelStart(&PlainLevelStart);
            FE_StartMultiplayerGame();
        }
        ASSERT_EQ(g_Match.inLevel, 1);
        copy->head.action = 18;
        copy->attackCommand = 0;
        Run(1);
        EXPECT_EQ(copy->attackCommand, c.attacks);
        EXPECT_NEAR(copy->heading, c.turned ? kTurned : 0.0f, 1e-4f);
        copy->attackCommand = 0;
        Run(3);
        EXPECT_EQ(copy->attackCommand, 0u) << "nothing fires later either";
        EXPECT_NEAR(copy->heading, c.turned ? kTurned : 0.0f, 1e-4f);
    }
}

// The host takes a Ctrl request (status word D) only for a player of the machine that sends it:
// one client's request for another client's player attacks with nobody. A client takes the
// host's word for every player (it only records it).
TEST_F(FrameUpdateTest, TheHostTakesAnAttackRequestOnlyForTheSendersOwnPlayer) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> messages;  // from slot 1
        uint32_t attacks[3];                         // players 0..2's attackCommand after a frame
    };
    const Case cases[] = {
        {"its own player", {{0x44, 1, 1}, {0x44, 1, 0}}, {0, 1, 0}},
        {"another client's player", {{0x44, 2, 1}, {0x44, 2, 0}}, {0, 0, 0}},
        {"the host's player", {{0x44, 0, 1}, {0x44, 0, 0}}, {0, 0, 0}},
        {"all form, three players", {{0x45, 1, 1, 1, 0xff, 0xff, 0xff, 0xff, 0xff}}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MSG_ResetFrameStateForTests();
        WH_SetNetworkGame(true, 0, 3);
        for (int i = 0; i < 3; ++i) {
            WH_Character(players[i])->head.action = 18;
            WH_Character(players[i])->attackCommand = 0;
        }
        for (const std::vector<uint8_t>& m : c.messages)
            Receive(m);
        Run(1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(WH_Character(players[i])->attackCommand, c.attacks[i]) << "player " << i;
    }
    // On a client the host's words of every player are recorded.
    MSG_ResetFrameStateForTests();
    WH_SetNetworkGame(false, 1, 3);
    Receive({0x44, 2, 3}, -1, 0);
    EXPECT_EQ(g_NetPlayers[2].orderF, 3);
}
}  // namespace

namespace {
// A player of a network level that takes direct control of its own character again once the
// level's start is over (its member key, or a click on its own face on the panel): the take
// stands it and hands it from its AI to its player, and the next frames' Up walks it, on the host
// and on a client alike. The interface runs as the level runs it: the network frame's interface
// step reads the keys and hands the player's commands to the character, then the world moves it.
TEST_F(FrameUpdateTest, APlayerThatTakesItsOwnCharacterAgainWalksWithUp) {
    constexpr int kF1 = 59, kUp = 200;
    constexpr int kWordMember0 = 19, kWordForward = 32;
    enum Take { kNone, kMemberKey, kOwnFace };
    struct Case {
        const char* what;
        bool host;
        Take take;
    };
    const Case cases[] = {
        {"host, no take", true, kNone},        {"host, member key", true, kMemberKey},
        {"host, own face", true, kOwnFace},    {"client, no take", false, kNone},
        {"client, member key", false, kMemberKey}, {"client, own face", false, kOwnFace},
    };
    ACT_SetPlayerStatusSourceForTests(nullptr);
    TRC_TraceEnable(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRC_TraceClear();
        WH_SetNetworkGame(c.host, 0, 2);
        g_Match.settings.gameType = 6;
        // The level start has taken direct control of this machine's player (index 0), and its two
        // seconds are over: every record's respawn is armed.
        ASSERT_NO_FATAL_FAILURE(PanelOnOwnPlayer(0));
        g_KeyMap.words[kWordMember0] = kF1;
        g_KeyMap.words[kWordForward] = kUp;
        CharacterControl* own = WH_Character(players[0]);
        BOD_SetAction(players[0], 11);
        // One frame of the take, then the key goes up.
        const size_t takes = TRC_TraceLog().size();
        if (c.take == kOwnFace)
            GUI_SendEvent(GUI_ItemScreenX(g_FaceItems[0]), GUI_ItemScreenY(g_FaceItems[0]), GUI_EVENT_LEFT);
        else if (c.take == kMemberKey)
            INP_SetKeyState(kF1, 1);
        Run(1);
        INP_SetKeyState(kF1, 0);
        Run(1);
        ASSERT_EQ(g_DirectControl, 1);
        const std::vector<std::string> log = TRC_TraceLog();
        EXPECT_EQ(std::count(log.begin() + std::ptrdiff_t(takes), log.end(), "ACT_TakeDirectControl"),
                  c.take == kNone ? 0 : 1)
            << "the take ran through the interface";
        // Up held: the commands that reach the world step of each frame walk the player.
        INP_SetKeyState(kUp, 1);
        int walked = 0;
        for (int f = 0; f < 5; ++f) {
            Run(1);
            walked += own->moveCommand == 3 ? 1 : 0;
        }
        INP_SetKeyState(kUp, 0);
        EXPECT_EQ(walked, 5) << "the player walks in every frame that Up is held";
        GUI_Reset();
        HUD_ForgetWindows();
    }
    TRC_TraceEnable(false);
    g_Match.inLevel = 0;
}
}  // namespace

namespace {
// Every match holds its players' commands for its first two seconds of game time (the respawn is
// not yet armed: each frame clears the records, and the next applies the cleared commands), the
// first match and every next one alike: the next match's level starts its records unarmed,
// whatever the level before left in them, and the frame whose interface step started it (the
// host's key on the end screen, a load that took seconds of the game clock) ends there, so that
// the load is no game time of the new level. Each frame the interface hands the host's player a
// walk; the frames in which it reaches the world step are counted.
enum class NextMatchStart { kFirstMatch, kBetweenFrames, kInsideTheInterfaceStep };
NextMatchStart g_HoldStart;
Bod* g_HoldPlayers[2];

int HoldLevelStart() {
    // The level's characters are new ones, and its load took three seconds of the game clock.
    for (int i = 0; i < 2; ++i) {
        g_HoldPlayers[i] = WH_MakeCharacter(BOD_CLASS_PLAYER, {float(300 + 100 * i), 0, 300}, 0.0f, 64.0f);
        WH_SetPlayer(i, g_HoldPlayers[i], i);
    }
    g_GameClock.nowMs += 3000;
    g_ActiveSlot = 0;
    ACT_TakeDirectControl();
    return 1;
}

TEST_F(FrameUpdateTest, EveryMatchHoldsItsPlayersForItsFirstTwoSeconds) {
    struct Case {
        const char* what;
        NextMatchStart start;
    };
    const Case cases[] = {
        {"the first match", NextMatchStart::kFirstMatch},
        {"the next match, started between frames", NextMatchStart::kBetweenFrames},
        {"the next match, started by the host's key in a frame", NextMatchStart::kInsideTheInterfaceStep},
    };
    ACT_SetPlayerStatusSourceForTests(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MSG_ResetFrameStateForTests();
        WH_SetNetworkGame(true, 0, 2);
        g_LevelFrameCount = 50;
        g_HoldStart = c.start;
        // The level before: two seconds and more of it have armed every record's respawn.
        for (int i = 0; i < MSG_PLAYERS; ++i)
            g_NetPlayers[i].respawnArmed = g_NetPlayersLast[i].respawnArmed =
                c.start == NextMatchStart::kFirstMatch ? 0 : 1;
        FE_SetMultiplayerLevelStart(&HoldLevelStart);
        if (c.start == NextMatchStart::kInsideTheInterfaceStep) {
            g_Match.inLevel = 1;
            TRC_TraceEnable(true);
            bool started = false;
            TRC_SetCallHook([&](const std::string& entry) {
                if (entry == "GUI_Tick" && !started) {
                    started = true;
                    FE_StartMultiplayerGame();
                }
            });
            Run(1);
            TRC_SetCallHook(nullptr);
            TRC_TraceEnable(false);
            ASSERT_TRUE(started);
        } else {
            FE_StartMultiplayerGame();
        }
        ASSERT_EQ(g_Match.inLevel, 1);
        CharacterControl* own = WH_Character(g_HoldPlayers[0]);
        constexpr int kFrames = 120;
        int firstWalk = -1, walks = 0;
        for (int f = 0; f < kFrames; ++f) {
            Run(1, [&](int) { own->moveCommand = 3; });
            if (own->moveCommand != 3)
                continue;
            firstWalk = firstWalk < 0 ? f : firstWalk;
            ++walks;
        }
        EXPECT_GE(firstWalk, 99) << "the frames of the first two seconds (20 ms each) hold the walk";
        EXPECT_LE(firstWalk, 102);
        EXPECT_EQ(walks, kFrames - firstWalk) << "from then on the player walks in every frame";
        g_Match.inLevel = 0;
    }
}
}  // namespace
