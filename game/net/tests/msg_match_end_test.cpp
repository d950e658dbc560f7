// The end of a network match on every machine: machines of one game over the loopback hub play
// frames of the per-frame update (which runs the interface's level frame). The host's match ends
// by its time limit; every client must take the end with its own result, and the host's key on
// its end screen must take every machine out of the ended level into the next match. The
// machines share the game's globals, so each machine's match words are kept apart here and put
// in place whenever the hub makes it current, its game clock too: each machine's frame runs its
// interface step, then ticks its clock as the level frame does (the clock stands while the
// machine's play is halted, as by its match end).
#include <array>
#include <memory>
#include <string>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/mth.h"
#include "msg_world_fixture.h"
#include "net/msg_frame.h"
#include "shell/inp.h"
#include "testsupport/loopback_hub.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "world/clk.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "win32.h"
#include "world_harness.h"

namespace {

constexpr int kKeySpace = 57;
constexpr int kKeyEsc = 1;

// What each machine keeps of its own: its match end, its level's outcome and frame count, its
// interface's end request, its pending level end and its keys (only the host's player presses
// one here).
struct MachineWords {
    int32_t matchEnded = 0, gameOver = 0, gameResult = 0, fragLimitReached = 0, timeLimitReached = 0;
    uint32_t gameEndSeen = 0;
    int32_t levelWon = 0, levelFailed = 0;
    int32_t levelFrameCount = 100;
    int32_t matchEndRequest = 0;
    bool spaceDown = false, escDown = false;
    int32_t keyLatch = 0;
    LevelEndRequest levelEnd = {0, 0, -1};
    GameClock clock = {};
    int32_t levelEndTime = 0, levelEndDue = 0;
};

class MatchEndTest : public MsgWorldTest {
protected:
    void SetUp() override {
        MsgWorldTest::SetUp();
        MSG_ResetFrameStateForTests();
        g_LevelEndRequest = {0, 0, -1};
        clockBefore_ = g_GameClock;
        clockStartedBefore_ = g_ClockStarted;
        ticksBefore_ = GetTickCount();
        for (int k = 0; k < INP_KEY_COUNT; ++k)
            INP_SetKeyState(k, 0);
        TRC_TraceEnable(true);
        TRC_TraceClear();
    }
    void TearDown() override {
        TRC_TraceEnable(false);
        for (int k = 0; k < INP_KEY_COUNT; ++k)
            INP_SetKeyState(k, 0);
        if (g_ConfirmWindow != -1)
            HUD_DestroyConfirmWindow();
        g_LevelEndRequest = {0, 0, -1};
        g_LevelEndDue = 0;
        g_MatchEndRequest = 0;
        g_Match.levelEndTime = 0;
        g_GameClock = clockBefore_;
        g_ClockStarted = clockStartedBefore_;
        WH_SetTicks(ticksBefore_);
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
             g_LevelFrameCount, g_MatchEndRequest, INP_IsKeyDown(kKeySpace) != 0, INP_IsKeyDown(kKeyEsc) != 0, g_KeyLatch, g_LevelEndRequest,
             g_GameClock, g_Match.levelEndTime, g_LevelEndDue};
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
        INP_SetKeyState(kKeyEsc, w.escDown ? 1 : 0);
        g_KeyLatch = w.keyLatch;
        g_LevelEndRequest = w.levelEnd;
        g_GameClock = w.clock;
        g_Match.levelEndTime = w.levelEndTime;
        g_LevelEndDue = w.levelEndDue;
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
        // Every machine's level started now: its clock's time base is this tick.
        WH_SetTicks(100000);
        g_ClockStarted = 1;
        MachineWords start;
        start.clock = g_GameClock;
        start.clock.previousMs = start.clock.nowMs = start.clock.levelStartMs = 100000;
        start.clock.deltaMs = 0;
        words_.fill(start);
        current_ = 0;
        Load(words_[0]);
        hub_->SetMachineChangeHook([this](int from, int to) {
            Save(words_[size_t(from)]);
            Load(words_[size_t(to)]);
            current_ = to;
        });
        hub_->Use(0);
    }
    // One frame on every machine, host first, each machine's messages delivered after its frame:
    // its interface step, then its clock's tick, `ms` after the last frame (0: the frame comes in
    // the same millisecond). A machine whose level end is due (its fade is over) plays no more
    // frames here: the next would leave the level.
    void Frame(uint32_t ms = 20) {
        WH_AdvanceTicks(ms);
        for (int m = 0; m < machineCount_; ++m) {
            hub_->Use(m);
            if (g_LevelEndDue)
                continue;
            MSG_FrameUpdate();
            Matrix34 view;
            MTH_MatrixIdentity(&view);
            CLK_Tick(&view);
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
    void ReachTimeLimit(uint32_t ms = 20) {
        g_MatchClock.start = g_GameClock.nowMs - 60 * 1000;
        Frame(ms);
        hub_->Use(0);
        ASSERT_EQ(g_MatchClock.minutes, 1);
        APP_EndMatch(1);
    }
    // A match of `machines` that the host's time limit ends, and 40 frames of its end screen; the
    // two frames before the end come `lastFrameMs` after the one before them.
    void PlayToTheEndScreen(int machines, uint32_t lastFrameMs = 20) {
        StartMatch(machines);
        Frame(lastFrameMs);
        ReachTimeLimit(lastFrameMs);
        for (int f = 0; f < 40; ++f)
            Frame();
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

    GameClock clockBefore_ = {};
    uint32_t clockStartedBefore_ = 0;
    uint32_t ticksBefore_ = 0;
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
    PlayToTheEndScreen(3);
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
    PlayToTheEndScreen(3);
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

// A client that follows the host's key is on its way out of the ended level from the frame the
// host's end-of-game message reaches it: the end screen is gone there, and its level ends in its
// next frame. The host, quick to load the next match's level, pings for the machines that have
// loaded it; a ping that reaches the client between those two frames must go unanswered, or the
// host would start the next match without it.
TEST_F(MatchEndTest, AClientThatFollowsTheHostsKeyDoesNotAnswerTheNextLevelsLoadPing) {
    PlayToTheEndScreen(2);
    Words(0).spaceDown = true;
    Load(words_[0]);
    Frame();
    ASSERT_EQ(Words(1).gameEndSeen, 1u) << "the client has the host's end of the game";
    ASSERT_EQ(Words(1).matchEnded, 0) << "and has left its end screen";
    ASSERT_EQ(Words(1).levelWon, 0) << "its level ends in its next frame";
    const size_t sentBefore = hub_->Sent().size();
    const uint8_t ping = 0x1f;
    ASSERT_EQ(NET_Send(0, 1, &ping, 1), 1);
    hub_->Deliver();
    for (size_t p = sentBefore; p < hub_->Sent().size(); ++p)
        EXPECT_NE(hub_->Sent()[p].bytes, std::vector<uint8_t>{0x20}) << "the client answered the load ping";
    Frame();
    EXPECT_EQ(Words(1).levelWon, 1) << "the client's level ends for the next match";
}

// The rows: the last frame a machine played before its match end came in the same millisecond as
// the one before it, or 20 ms after.
class MatchEndClockTest : public MatchEndTest, public ::testing::WithParamInterface<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(LastFrame, MatchEndClockTest, ::testing::Values(0u, 20u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return info.param == 0 ? std::string("InTheSameMillisecond") : std::string("After20Ms");
                         });

// A level's end that begins while the match end holds a machine's world counts its fade on that
// machine's clock, which has stood since the end. A client whose match ended just after a frame
// that came in the same millisecond as the one before (a late machine's first frame after its
// level start) held a clock whose last frame took no time, and its fade never ended: the host went
// on to the next match and the client stayed in the ended level for good. Whatever the last frame
// took, every machine's fade ends about 1.5 s after the host's key, and the level ends for the
// next match.
TEST_P(MatchEndClockTest, TheHostsKeyTakesEveryMachineOnWhateverItsClocksLastFrameTook) {
    PlayToTheEndScreen(2, GetParam());
    ASSERT_EQ(Words(1).matchEnded, 1) << "the client shows the host's end screen";
    TRC_TraceClear();
    Words(0).spaceDown = true;
    Load(words_[0]);
    // 1.5 s of fade at 20 ms a frame, and a few frames more.
    for (int f = 0; f < 85; ++f)
        Frame();
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE("machine " + std::to_string(m));
        const MachineWords& w = Words(m);
        EXPECT_EQ(w.levelWon, 1);
        EXPECT_EQ(w.levelEndDue, 1) << "the fade is over: the next frame leaves for the next match";
        EXPECT_EQ(w.levelEnd.pending, 1);
        EXPECT_EQ(w.levelEnd.won, 1);
    }
    EXPECT_EQ(FinishCalls("LVL_FinishLevel(1,0)"), 2) << "each machine ends its level once";
}

// A client that leaves from the end screen (Esc, then the confirm window's yes) on such a clock
// ends its level as lost: the lost level's fade runs to its end, and the host stays on its end
// screen.
TEST_P(MatchEndClockTest, AClientLeavesFromTheEndScreenWhateverItsClocksLastFrameTook) {
    PlayToTheEndScreen(2, GetParam());
    hub_->Use(1);
    ASSERT_EQ(HUD_BuildConfirmWindow(), 1);
    hub_->Use(0);
    TRC_TraceClear();
    Words(1).escDown = true;
    Load(words_[0]);
    Frame();
    Words(1).escDown = false;
    Load(words_[0]);
    ASSERT_EQ(GUI_IsWindowOpen(g_ConfirmWindow), 1) << "Esc opens the confirm window on the end screen";
    hub_->Use(1);
    GUI_SendEvent(GUI_ItemScreenX(g_ConfirmItems[1]), GUI_ItemScreenY(g_ConfirmItems[1]), GUI_EVENT_LEFT);
    hub_->Use(0);
    // 6.5 s of the lost level's fade at 20 ms a frame, and a few frames more.
    for (int f = 0; f < 340; ++f)
        Frame();
    const MachineWords& client = Words(1);
    EXPECT_EQ(client.levelFailed, 1) << "the yes ends the client's level as lost";
    EXPECT_EQ(client.levelEndDue, 1) << "the lost level's fade is over: the next frame leaves";
    EXPECT_EQ(client.levelEnd.pending, 1);
    EXPECT_EQ(client.levelEnd.won, 0);
    const MachineWords& host = Words(0);
    EXPECT_EQ(host.matchEnded, 1) << "the host stays on its end screen";
    EXPECT_EQ(host.levelWon + host.levelFailed, 0);
}

}  // namespace
