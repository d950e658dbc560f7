// The end of a network match on every machine: machines of one game over the loopback hub play
// frames of the per-frame update (which runs the interface's level frame). The host's match ends
// by its time limit; every client must take the end with its own result, and the host's key on
// its end screen must take every machine out of the ended level into the next match. The
// machines share the game's globals, so each machine's match words are kept apart here and put
// in place whenever the hub makes it current.
#include <array>
#include <memory>
#include <string>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "msg_world_fixture.h"
#include "net/msg_frame.h"
#include "shell/inp.h"
#include "testsupport/loopback_hub.h"
#include "ui/gui.h"
#include "ui/hud_flow.h"
#include "world/game_state.h"
#include "world/lvl.h"

namespace {

constexpr int kKeySpace = 57;

// What each machine keeps of its own: its match end, its level's outcome and frame count, its
// interface's end request, its pending level end and its keys (only the host's player presses
// one here).
struct MachineWords {
    int32_t matchEnded = 0, gameOver = 0, gameResult = 0, fragLimitReached = 0, timeLimitReached = 0;
    uint32_t gameEndSeen = 0;
    int32_t levelWon = 0, levelFailed = 0;
    int32_t levelFrameCount = 100;
    int32_t matchEndRequest = 0;
    bool spaceDown = false;
    int32_t keyLatch = 0;
    LevelEndRequest levelEnd = {0, 0, -1};
};

class MatchEndTest : public MsgWorldTest {
protected:
    void SetUp() override {
        MsgWorldTest::SetUp();
        MSG_ResetFrameStateForTests();
        g_LevelEndRequest = {0, 0, -1};
        for (int k = 0; k < INP_KEY_COUNT; ++k)
            INP_SetKeyState(k, 0);
        TRC_TraceEnable(true);
        TRC_TraceClear();
    }
    void TearDown() override {
        TRC_TraceEnable(false);
        for (int k = 0; k < INP_KEY_COUNT; ++k)
            INP_SetKeyState(k, 0);
        g_LevelEndRequest = {0, 0, -1};
        MSG_ResetFrameStateForTests();
        for (int k = 0; k < MSG_NPCS; ++k)
            g_NetNpcs[k] = g_NetNpcsLast[k] = NetNpcState{};
        for (NetPlayerState& p : g_NetPlayersLast)
            p = NetPlayerState{};
        MsgWorldTest::TearDown();
    }

    static void Save(MachineWords& w) {
        w = {g_Match.matchEnded, g_Match.gameOver, g_Match.gameResult, g_Match.fragLimitReached,
             g_Match.timeLimitReached, g_Match.gameEndSeen, g_Match.levelWon, g_Match.levelFailed,
             g_LevelFrameCount, g_MatchEndRequest, INP_IsKeyDown(kKeySpace) != 0, g_KeyLatch, g_LevelEndRequest};
    }
    static void Load(const MachineWords& w) {
        g_Match.matchEnded = w.matchEnded;
        g_Match.gameOver = w.gameOver;
        g_Match.gameResult = w.gameResult;
        g_Match.fragLimitReached = w.fragLimitReached;
        g_Match.timeLimitReached = w.timeLimitReached;
        g_Match.gameEndSeen = w.gameEndSeen;
        g_Match.levelWon = w.levelWon;
        g_Match.levelFailed = w.levelFailed;
        g_LevelFrameCount = w.levelFrameCount;
        g_MatchEndRequest = w.matchEndRequest;
        INP_SetKeyState(kKeySpace, w.spaceDown ? 1 : 0);
        g_KeyLatch = w.keyLatch;
        g_LevelEndRequest = w.levelEnd;
    }

    // Sets up a type-5 match of `machines` with a one-minute limit, the hub keeping each
    // machine's words apart.
    void StartMatch(int machines) {
        WH_SetNetworkGame(true, 0, machines);
        g_Match.settings.gameType = 5;
        g_Match.settings.timeLimit = 1;
        g_Match.settings.level = 0;
        g_ChosenLevel = 0;
        g_Match.inLevel = 1;
        g_Match.mpGameRunning = 1;
        hub_ = std::make_unique<LoopbackHub>(machines);
        machineCount_ = machines;
        words_.fill(MachineWords{});
        current_ = 0;
        Load(words_[0]);
        hub_->SetMachineChangeHook([this](int from, int to) {
            Save(words_[size_t(from)]);
            Load(words_[size_t(to)]);
            current_ = to;
        });
        hub_->Use(0);
    }
    // One frame on every machine, host first, each machine's messages delivered after its frame.
    void Frame() {
        g_GameClock.previousMs = g_GameClock.nowMs;
        g_GameClock.nowMs += 20;
        g_GameClock.deltaMs = 20;
        for (int m = 0; m < machineCount_; ++m) {
            hub_->Use(m);
            MSG_FrameUpdate();
            hub_->Deliver();
        }
        hub_->Use(0);
    }
    MachineWords& Words(int machine) {
        Save(words_[size_t(current_)]);
        return words_[size_t(machine)];
    }
    // The host's match clock reaches the limit, and the host's end rule ends the match there (the
    // rule itself runs with the in-level windows, which these machines do not have).
    void ReachTimeLimit() {
        g_MatchClock.start = g_GameClock.nowMs - 60 * 1000;
        Frame();
        hub_->Use(0);
        ASSERT_EQ(g_MatchClock.minutes, 1);
        APP_EndMatch(1);
    }
    // The 0x0f messages the host has sent so far.
    std::vector<std::vector<uint8_t>> MatchEnds() const {
        std::vector<std::vector<uint8_t>> out;
        for (const LoopbackHub::Packet& p : hub_->Sent())
            if (!p.bytes.empty() && p.bytes[0] == 0x0f)
                out.push_back(p.bytes);
        return out;
    }
    int FinishCalls(const std::string& call) const {
        int n = 0;
        for (const std::string& e : TRC_TraceLog())
            n += e == call ? 1 : 0;
        return n;
    }

    std::unique_ptr<LoopbackHub> hub_;
    std::array<MachineWords, 8> words_{};
    int current_ = 0;
    int machineCount_ = 0;
};

// The host's time limit ends its match: the match end goes out once, and every client takes the
// end-of-match state the host's own end has (the match ended, not the lost-connection end) with
// the result meant for it (the host's is 1, a client's 0), the time limit reached, and the frame
// count of its end screen started again. The host's own end stays as its interface made it.
TEST_F(MatchEndTest, TheHostsTimeLimitEndsTheMatchOnEveryMachine) {
    StartMatch(3);
    for (int f = 0; f < 10; ++f)
        Frame();
    EXPECT_TRUE(MatchEnds().empty()) << "no end while the match runs";
    EXPECT_EQ(Words(1).gameOver, 0);
    ReachTimeLimit();
    for (int f = 0; f < 40; ++f)
        Frame();
    // One broadcast, a packet to each client.
    ASSERT_EQ(MatchEnds().size(), 2u) << "the match end goes out once";
    for (const std::vector<uint8_t>& bytes : MatchEnds())
        EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0f, 0, 0, 1}));
    const MachineWords& host = Words(0);
    EXPECT_EQ(host.matchEnded, 1);
    EXPECT_EQ(host.gameOver, 0);
    EXPECT_EQ(host.gameResult, 1);
    EXPECT_EQ(host.timeLimitReached, 1);
    for (int m = 1; m < 3; ++m) {
        SCOPED_TRACE("client " + std::to_string(m));
        const MachineWords& client = Words(m);
        EXPECT_EQ(client.matchEnded, 1) << "the host's end screen";
        EXPECT_EQ(client.gameOver, 0) << "not the lost-connection end";
        EXPECT_EQ(client.gameResult, 0) << "the receiver's result";
        EXPECT_EQ(client.timeLimitReached, 1);
        EXPECT_EQ(client.fragLimitReached, 0);
        EXPECT_LT(client.levelFrameCount, 50) << "its end screen counts from the end, as the host's";
        EXPECT_EQ(client.levelWon + client.levelFailed, 0) << "no level end before a key";
    }
}

// A client's key on its end screen neither leaves nor ends anything: the client waits on the
// host's end screen for the host's key.
TEST_F(MatchEndTest, AClientsKeyOnTheEndScreenEndsNothing) {
    StartMatch(3);
    Frame();
    ReachTimeLimit();
    for (int f = 0; f < 40; ++f)
        Frame();
    TRC_TraceClear();
    Words(1).spaceDown = true;
    Load(words_[0]);
    for (int f = 0; f < 10; ++f)
        Frame();
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE("machine " + std::to_string(m));
        const MachineWords& w = Words(m);
        EXPECT_EQ(w.matchEnded, 1) << "the end screen stays";
        EXPECT_EQ(w.gameOver, 0);
        EXPECT_EQ(w.levelWon + w.levelFailed, 0) << "the level goes on to the host's key";
        EXPECT_EQ(w.matchEndRequest, 0);
        EXPECT_EQ(w.levelEnd.pending, 0);
    }
    EXPECT_EQ(FinishCalls("LVL_FinishLevel(0,0)"), 0) << "the client's key ends no level";
    EXPECT_EQ(FinishCalls("LVL_FinishLevel(1,0)"), 0);
}

// The host's player presses a key on the end screen: the host leaves the ended level as a match
// that goes on (won: the next level of the rotation follows), and so does every client on the
// host's end-of-game message, without a key of its own; a client's key held meanwhile changes
// nothing of that.
TEST_F(MatchEndTest, TheHostsKeyEndsTheLevelOnEveryMachineForTheNextMatch) {
    StartMatch(3);
    Frame();
    ReachTimeLimit();
    for (int f = 0; f < 40; ++f)
        Frame();
    TRC_TraceClear();
    Words(2).spaceDown = true;
    Words(0).spaceDown = true;
    Load(words_[0]);
    for (int f = 0; f < 10; ++f)
        Frame();
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE("machine " + std::to_string(m));
        const MachineWords& w = Words(m);
        EXPECT_EQ(w.levelWon, 1) << "the level ends for the next match";
        EXPECT_EQ(w.levelFailed, 0);
        EXPECT_EQ(w.matchEnded + w.gameOver, 0) << "the end screen is gone";
        EXPECT_EQ(w.levelEnd.pending, 1) << "its end sequence follows the fade";
        EXPECT_EQ(w.levelEnd.won, 1);
    }
    EXPECT_EQ(FinishCalls("LVL_FinishLevel(1,0)"), 3) << "each machine ends its level once";
}

}  // namespace
