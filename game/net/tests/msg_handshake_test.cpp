// Handshakes between machines through the receiver, over the loopback hub: the level-load ping
// answered with a pong that marks every slot loaded on the machine that waits, and the end-of-game
// message answered by a client's acknowledgement that the host records under the client's slot.
#include <gtest/gtest.h>

#include "common/match.h"
#include "net/msg.h"
#include "net/net.h"
#include "testsupport/loopback_hub.h"

namespace {

class MsgHandshakeTest : public ::testing::Test {
protected:
    void SetUp() override { g_Match = MatchState{}; }
    void TearDown() override { g_Match = MatchState{}; }
};

TEST_F(MsgHandshakeTest, LoadPingIsAnsweredAndThePongMarksEverySlot) {
    LoopbackHub hub(3);
    for (int m = 0; m < 3; ++m) {
        hub.Use(m);
        NET_SetHandler(m, MSG_Receive);
    }
    g_Match.inLevel = 1;
    g_Match.awaitingLoad = 1;
    hub.Use(2);
    const uint8_t ping = 0x1f;
    ASSERT_EQ(NET_Send(2, 0, &ping, 1), 1);
    EXPECT_EQ(hub.Deliver(), 2) << "the ping, then the host's answer";
    ASSERT_EQ(hub.Sent().size(), 2u);
    EXPECT_EQ(hub.Sent()[1].machine, 0);
    EXPECT_EQ(hub.Sent()[1].toSlot, 2);
    EXPECT_EQ(hub.Sent()[1].bytes, std::vector<uint8_t>{0x20});
    for (uint32_t loaded : g_Match.slotLoaded)
        EXPECT_EQ(loaded, 1u);
}

TEST_F(MsgHandshakeTest, GameEndIsAcknowledgedByEachClientUnderItsSlot) {
    LoopbackHub hub(3);
    for (int m = 0; m < 3; ++m) {
        hub.Use(m);
        NET_SetHandler(m, MSG_Receive);
    }
    hub.Use(0);
    const uint8_t end = 0x02;
    ASSERT_EQ(NET_Broadcast(0, &end, 1), 1);
    EXPECT_EQ(hub.Deliver(), 4) << "two game ends, two acknowledgements";
    EXPECT_EQ(g_Match.gameEndSeen, 1u);
    EXPECT_EQ(g_Match.gameEndAcks[0], 0u);
    EXPECT_EQ(g_Match.gameEndAcks[1], 1u);
    EXPECT_EQ(g_Match.gameEndAcks[2], 1u);
}
}  // namespace
