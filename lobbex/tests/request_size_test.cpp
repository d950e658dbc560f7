// Requests and responses of every size a message can carry go whole over TCP and UDP: a TCP
// channel's transmit ring (4096 bytes by default) is grown for a longer message; a message body
// over the mux's limit is not queued there.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "krioinet.h"
#include "krmux_rx.h"
#include "krrq_sess.h"
#include "lobbex_exports.h"

namespace {

// Answers every request with its own body; ends its clones when their peers have gone.
void EchoBody(KRSESS_HNDL* session, void*, uint32_t code, uint8_t* data, uint32_t length, KRREQ_HNDL* request) {
    if (code == KRSESS_CODE_OPENED || code == KRSESS_CODE_CLOSED) {
        KrSReqNoRespComplete(session, request);
        if (code == KRSESS_CODE_CLOSED) KrSessClose(session);
        return;
    }
    KrSReqComplete(session, request, 0, data, length);
}

TEST(RequestSize, LongRequestsAndResponsesGoWhole) {
    setenv("PLATFORM_HOST_ADDRESS", "127.0.0.1", 1);
    LobbexInit();
    for (uint16_t family : {KRTL_TCP, KRTL_UDP}) {
        SCOPED_TRACE(family == KRTL_TCP ? "tcp" : "udp");
        KRTLADDR local{};
        local.family = family;
        local.addr = htonl(INADDR_LOOPBACK);
        KRSESS_HNDL* listener = KrSessOpenEx(1, &local, nullptr, EchoBody, nullptr, (uint32_t)KRSESS_OPTID_END);
        ASSERT_NE(listener, nullptr);
        KRTLADDR bound{};
        KrSessGetLocalTlAddr(listener, &bound);
        KRSESS_HNDL* client = KrSessOpenEx(0, nullptr, &bound, nullptr, nullptr, (uint32_t)KRSESS_OPTID_END);
        ASSERT_NE(client, nullptr);
        for (uint32_t size : {100u, 4096u, 5000u, 20000u, 60000u}) {
            std::vector<uint8_t> body(size), answer(size + 10);
            for (uint32_t i = 0; i < size; ++i) body[i] = (uint8_t)(i * 13 + 1);
            uint32_t got = 0;
            ASSERT_EQ(KrCReqSyncLen(client, 77, body.data(), size, answer.data(), (uint32_t)answer.size(), &got), 0u)
                << size;
            EXPECT_EQ(got, size);
            EXPECT_TRUE(std::equal(body.begin(), body.end(), answer.begin())) << size;
        }
        if (family == KRTL_TCP) {
            // A body over what a mux takes is not queued on a TCP channel.
            std::vector<uint8_t> huge(KR_MUX_MAX_BODY + 1);
            EXPECT_NE(KrCReq(client, 77, huge.data(), (uint32_t)huge.size(), nullptr, nullptr), 0);
        }
        // The listener goes last: over UDP its clone hears the client's disconnect through the
        // listener's channel, and with the listener closed first would only time out (30 s).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto waitFor = [&](uint32_t sessions) {
            while (KrSessCount() != sessions && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(KrSessCount(), sessions);
        };
        KrSessClose(client);
        waitFor(1);
        KrSessClose(listener);
        waitFor(0);
    }
    LobbexDestroy();
}

}  // namespace
