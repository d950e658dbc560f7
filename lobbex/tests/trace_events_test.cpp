// The request layer's event trace as sessions live through the multiplexer: with the trace on, a
// session is opened, carries requests both ways (one of them to a session without a request
// handler, one repeated by its peer), a listener fails to open on a taken port, a stream peer
// sends a header whose body is over the limit and goes, everything closes and the layer stops;
// the trace then holds every multiplexer event and every request-layer tag these provoke.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "krcgame_modules.h"
#include "krlog.h"
#include "krmux.h"
#include "krtrace.h"
#include "sess_fixture.h"
#include "test_machine.h"

namespace {

using ks::Bytes;
using ks::Packet;
using ks::Words;

void Ignore(KRSESS_HNDL*, uint32_t, uint8_t*, uint32_t, void*) {}

class TraceEvents : public ks::Sessions {
protected:
    // The lines of the event file written so far (the trace is switched off to close it).
    std::vector<std::string> Events() {
        KrSetTrace(KR_TRACE_DEFAULT);
        char name[64];
        std::snprintf(name, sizeof name, "/krrq_trc_%lx.txt", (unsigned long)getpid());
        return kt::Lines(kt::ReadFile(traceDir_ + name));
    }
    bool ReadPacket(int fd, Packet* p) { return ks::ReadSocketPacket(fd, &pending_, p); }
    static void SendRaw(int fd, const Bytes& b) {
        ASSERT_EQ(send(fd, b.data(), b.size(), MSG_NOSIGNAL), (ssize_t)b.size());
    }
    Bytes pending_;
};

TEST_P(TraceEvents, ASessionThroughTheMultiplexerLeavesEveryEventOfItsLife) {
    // The trace is switched on before the layer starts, so that its start is traced too.
    KrRqModuleCleanup();
    KrSetTrace(KR_TRACE_DEFAULT | KR_TRACE_RQ_EVENTS);
    ASSERT_EQ(KrRqModuleInit(), 0);

    // Open, connect and a request each way; the client has no request handler.
    uint16_t port = 0;
    ASSERT_NE(Listen(&port), nullptr);
    KRSESS_HNDL* client = Open(port);
    ASSERT_NE(client, nullptr);
    uint8_t answer[8] = {};
    EXPECT_EQ(KrCReqSync(client, 0x21, "hi", 2, answer, sizeof answer), 0x22u);
    ASSERT_TRUE(rec_.Wait([&] { return rec_.Count(KRSESS_CODE_OPENED) == 1; }));
    KRSESS_HNDL* clone = rec_.At(0).session;
    EXPECT_EQ(KrCReq(clone, 0x31, nullptr, 0, Ignore, nullptr), 0);

    // A peer that repeats an answered request gets the answer again.
    int fd = socket(AF_INET, Tcp() ? SOCK_STREAM : SOCK_DGRAM, 0);
    sockaddr_in to = kio::Loopback(port);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    SendRaw(fd, ks::Control(KRSESS_CNTL_CONNECT, 9, Words({102, 0x51, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0})));
    Packet ack, one, two;
    ASSERT_TRUE(ReadPacket(fd, &ack));
    const Bytes request = ks::Request(ack.h.id, 0, 0x41, {1, 2, 3}, 0);
    SendRaw(fd, request);
    ASSERT_TRUE(ReadPacket(fd, &one));
    SendRaw(fd, request);
    ASSERT_TRUE(ReadPacket(fd, &two));
    EXPECT_EQ(two.raw, one.raw);
    close(fd);

    // A listener on a port another socket holds cannot open.
    kio::RawSocket taken(Tcp() ? SOCK_STREAM : SOCK_DGRAM);
    if (Tcp()) {
        ASSERT_EQ(listen(taken.fd, 1), 0);
    }
    KRTLADDR local = Loopback(kio::PortOf(taken.address));
    EXPECT_EQ(KrSessOpenInternal(1, &local, nullptr, ks::RecordingHandler, &rec_, nullptr, 0), nullptr);

    // Over a stream: a header whose body is over the limit is read away, and the peer goes.
    if (Tcp()) {
        kio::RawSocket peer(SOCK_STREAM);
        ASSERT_EQ(connect(peer.fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        SendRaw(peer.fd, {0xFC, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x05, 0, 0, 0, 0});
        ASSERT_TRUE(kio::WaitUntil([&] { return TraceCount("is over the limit, discarding message") == 1; }));
    }
    CloseAll();
    KrRqModuleCleanup();
    const std::vector<std::string> events = Events();
    ASSERT_EQ(KrRqModuleInit(), 0);
    std::set<std::string> tags;
    size_t responsesSent = 0, responsesAgain = 0;
    for (const std::string& line : events) {
        if (line.size() < 8) continue;
        tags.insert(line.substr(0, 8));
        if (line.compare(0, 8, "rq__retx") != 0) continue;
        if (line.substr(line.size() - 9) == " 00000001")
            ++responsesAgain;
        else
            ++responsesSent;
    }
    EXPECT_GE(responsesSent, 2u) << "a response sent for each answered request";
    EXPECT_EQ(responsesAgain, 1u) << "and the repeated one's sent again";

    std::vector<std::string> expected = {
        "mux_mini", "mux_open", "mux_EOPN", "mux_clon", "mux_clos", "mux_dest", "mux_sadd", "mux_srem",
        "mux_acev", "mux_rxev", "mux_txv_", "mux_mcle", "rq__scln", "rq__cnrx", "rq__catx", "rq__carx",
        "rq__nohd", "rq__retx",
    };
    if (Tcp()) {
        expected.push_back("mux_RXTR");
        expected.push_back("mux_RXCL");
    }
    for (const std::string& tag : expected) EXPECT_EQ(tags.count(tag), 1u) << tag << " is in the trace";
}

INSTANTIATE_TEST_SUITE_P(UdpAndTcp, TraceEvents, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "Tcp" : "Udp"; });

}  // namespace
