// Pings of a transport address: a server that answers every request is pinged by a plain
// address and, over datagrams, by a qualified (KRADDR) one; an address that cannot be converted
// and a null session give their error results with the "no time" figure.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "krnetdb.h"
#include "krrq_sess.h"
#include "sess_fixture.h"

namespace {

constexpr uint32_t kPingCode = 2032;
constexpr uint32_t kNoTime = 99999999;
constexpr KRADDR kServer = 0x1000;

std::atomic<int> g_Pings{0};
ks::Clones g_Clones; // the sessions the listeners made, closed by the test

// Answers every request with response code 0; the internal notices end without a response.
void AnswerZero(KRSESS_HNDL* session, void*, uint32_t code, uint8_t*, uint32_t, KRREQ_HNDL* request) {
    if (g_Clones.EndNotice(session, code, request)) return;
    if (code == kPingCode) ++g_Pings;
    KrSReqComplete(session, request, 0, nullptr, 0);
}

class Ping : public ks::Sessions {
protected:
    void TearDown() override {
        g_Clones.MoveTo(&opened_);
        ks::Sessions::TearDown();
    }
    // A listening session on a port the system picks; qualified by `kraddr` when it is not 0.
    uint16_t Serve(KRADDR kraddr) {
        KRTLADDR local = Loopback(0);
        if (kraddr) {
            KRTLADDR plain = local;
            KrTlAddrZero(&local, KRTL_KRADDR);
            KrSetTlKRADDR(&local, kraddr);
            local.inner = KRTLADDR_INNER{plain.family, plain.port, plain.addr};
        }
        KRSESS_HNDL* s = KrSessOpenInternal(1, &local, nullptr, AnswerZero, nullptr, nullptr, 0);
        EXPECT_NE(s, nullptr);
        if (!s) return 0;
        opened_.push_back(s);
        KRTLADDR bound{};
        uint16_t port = 0;
        EXPECT_EQ(KrSessGetLocalTlAddr(s, &bound), 0);
        KrGetTlIPPort(&bound, &port);
        return ntohs(port);
    }
};

TEST_P(Ping, AServerIsPingedByItsPlainAndItsQualifiedAddress) {
    g_Pings = 0;
    const uint16_t plainPort = Serve(0);
    ASSERT_NE(plainPort, 0);
    struct Case {
        const char* what;
        KRTLADDR address;
    };
    std::vector<Case> cases = {{"plain", Loopback(plainPort)}};
    if (!Tcp()) {
        // A qualified address is pinged over datagrams; its 24-byte socket form must fit where
        // it is converted.
        const uint16_t qualifiedPort = Serve(kServer);
        ASSERT_NE(qualifiedPort, 0);
        KRTLADDR q{};
        KrTlAddrZero(&q, KRTL_KRADDR);
        KrSetTlKRADDR(&q, kServer);
        q.inner = KRTLADDR_INNER{KRTL_UDP, htons(qualifiedPort), htonl(INADDR_LOOPBACK)};
        cases.push_back({"qualified", q});
    }
    int expected = 0;
    for (const Case& c : cases) {
        uint32_t ms = 0;
        EXPECT_EQ(KrPingKrTlAddr(&c.address, &ms), 0) << c.what;
        EXPECT_NE(ms, kNoTime) << c.what;
        EXPECT_EQ(g_Pings.load(), ++expected) << c.what << ": the server saw the ping";
    }
}

TEST_P(Ping, AnUnconvertibleAddressAndANullSessionGiveNoTime) {
    KRTLADDR unixFamily{};
    unixFamily.family = 1;
    uint32_t ms = 0;
    EXPECT_EQ(KrPingKrTlAddr(&unixFamily, &ms), -1);
    EXPECT_EQ(ms, kNoTime);
    ms = 0;
    EXPECT_EQ(KrPingKrTlAddr(nullptr, &ms), -1);
    EXPECT_EQ(ms, kNoTime);
    ms = 0;
    EXPECT_EQ(KrPingSession(nullptr, &ms), -1);
    EXPECT_EQ(ms, kNoTime);
}

INSTANTIATE_TEST_SUITE_P(UdpAndTcp, Ping, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "Tcp" : "Udp"; });

}  // namespace
