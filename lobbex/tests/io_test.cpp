// IO channels and the io thread: opening (arguments, full socket sets), events served on the io
// thread, closing a channel from its own callback, options, statistics and addresses; the thread
// surviving a wakeup socket with stray or missing bytes and a socket closed under it; counted
// start and stop; the dead-man accounting against a test clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <thread>

#include "krerrno.h"
#include "krioinet.h"
#include "krlog.h"
#include "krtime.h"
#include "krtmo.h"
#include "krtrace.h"
#include "test_machine.h"
#include "transport_fixture.h"

namespace {

using kio::Events;
using kio::Loopback;
using kio::PortOf;
using kio::RawSocket;

// A channel's callback context: reads what is there and records it.
struct Reader {
    // Set by OpenActiveUdp only after the open returns. When it is null the callback skips the
    // read and records an empty event, which ASocketClosedUnderItDoesNotEndIt relies on.
    std::atomic<KRIO_HNDL*> channel{nullptr};
    Events events;
    std::atomic<bool> closeInCallback{false};
    // These three fields are written inside the callback, after it has closed its own channel, so
    // the test can check what a closing channel still answers.
    std::atomic<int> stateSeenAfterClose{0};
    std::atomic<int> rxAfterClose{0};
    std::atomic<uint32_t> errnoAfterClose{0};
    std::atomic<std::thread::id*> thread{nullptr};
    // Written before events.Add, so it is already set once the test has seen the event it waits
    // for.
    std::thread::id callbackThread;
    std::function<void()> during; // runs inside the callback after the read
};

// Runs on the io thread for each event. It reads up to 2048 bytes, runs the `during` hook, and can
// close the channel. It records the event last, so a test waiting on `events` finds every other
// field already written.
void ReadCallback(void* argument, uint32_t eventClass) {
    auto* r = static_cast<Reader*>(argument);
    KRIO_HNDL* channel = r->channel.load();
    std::vector<uint8_t> bytes(2048);
    // With no channel, `got` is -1 and the recorded bytes are empty.
    int got = channel ? KrIORx(channel, bytes.data(), (uint32_t)bytes.size()) : -1;
    bytes.resize(got > 0 ? (size_t)got : 0);
    r->callbackThread = std::this_thread::get_id();
    if (r->during) r->during();
    // The exchange clears the flag, so only the first event closes the channel; any later one just
    // reads.
    if (r->closeInCallback.exchange(false)) {
        KrIOClose(channel);
        // The channel is closing but still here: its memory is only let go after this returns.
        r->stateSeenAfterClose = channel->state;
        // A read on the closing channel is expected to fail with -1 and leave KRERR_IO.
        r->rxAfterClose = KrIORx(channel, bytes.data(), 1);
        r->errnoAfterClose = KrErrorGet();
    }
    r->events.Add(eventClass, std::move(bytes));
}

// Binds loopback port 0, so the system picks the port. The callback is passed only with a reader.
// A null reader must go with interest 0, since interest without a callback is refused.
KRIO_HNDL* OpenActiveUdp(const sockaddr_in& remote, Reader* reader, uint32_t interest = KRIO_READABLE) {
    sockaddr_in local = Loopback(0);
    KRIO_HNDL* channel =
        KrIOOpen(KRIO_ACTIVE, KRIO_TYPE_UDP, &local, &remote, reader ? ReadCallback : nullptr, reader, interest, nullptr, 0);
    if (reader) reader->channel = channel;
    return channel;
}

// Sends to `channel->local`, the address the open wrote back with the bound port. On failure,
// ASSERT_EQ ends only this helper, not the calling test.
void SendTo(const RawSocket& from, KRIO_HNDL* channel, const std::string& text) {
    ASSERT_EQ(sendto(from.fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&channel->local),
                     sizeof channel->local),
              (ssize_t)text.size());
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class IoChannels : public kio::Transport {};

TEST_F(IoChannels, OpenRefusesBadArguments) {
    RawSocket peer(SOCK_DGRAM);
    // `otherFamily` keeps the peer's address and port and changes only the family. This way the
    // family is the one thing the open can refuse it for.
    sockaddr_in local = Loopback(0), remote = peer.address, otherFamily = peer.address;
    otherFamily.sin_family = AF_INET6;
    Reader& reader = Keep<Reader>();
    struct Case {
        const char* what;
        uint32_t active, ioType;
        const sockaddr_in *local, *remote;
        KRIO_CBF callback;
        uint32_t interest;
        uint32_t error;
    } cases[] = {
        {"passive without a local address", KRIO_PASSIVE, KRIO_TYPE_UDP, nullptr, nullptr, nullptr, 0, KRERR_PARAM},
        {"active without a remote address", KRIO_ACTIVE, KRIO_TYPE_UDP, &local, nullptr, nullptr, 0, KRERR_PARAM},
        {"interest without a callback", KRIO_ACTIVE, KRIO_TYPE_UDP, &local, &remote, nullptr, KRIO_READABLE,
         KRERR_PARAM},
        {"io type 3", KRIO_ACTIVE, 3, &local, &remote, nullptr, 0, KRERR_PARAM},
        {"active 2", 2, KRIO_TYPE_UDP, &local, &remote, nullptr, 0, KRERR_PARAM},
        {"another socket family", KRIO_ACTIVE, KRIO_TYPE_UDP, &local, &otherFamily, nullptr, 0, KRERR_PARAM},
    };
    for (const Case& c : cases) {
        // Each case starts with no error set, so the error it leaves is its own and not one left
        // by the case before.
        KrErrorSet(KRERR_NONE);
        EXPECT_EQ(KrIOOpen(c.active, c.ioType, c.local, c.remote, c.callback, &reader, c.interest, nullptr, 0), nullptr)
            << c.what;
        EXPECT_EQ(KrErrorGet(), c.error) << c.what;
    }
    // No error code is checked for the failing back end; only the null handle is.
    EXPECT_EQ(KrIOOpen(KRIO_ACTIVE, KRIO_TYPE_FAIL, &local, &remote, nullptr, nullptr, 0, nullptr, 0), nullptr)
        << "the io type whose back end fails everything";
    // The family case logs its own line naming family 10, AF_INET6 on Linux. That is why "Invalid
    // Parameters" is counted as at least five, not six.
    EXPECT_GE(TraceCount("KrIOOpen: Invalid Parameters"), 5);
    EXPECT_EQ(TraceCount("KrIOOpen: Socket family 10 not supported"), 1);
}

TEST_F(IoChannels, ADatagramReachesTheChannelCallbackOnTheIoThread) {
    RawSocket peer(SOCK_DGRAM);
    Reader& reader = Keep<Reader>();
    KRIO_HNDL* channel = OpenActiveUdp(peer.address, &reader);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->state, KRIO_OPEN);
    SendTo(peer, channel, "first");
    ASSERT_TRUE(reader.events.AtLeast(1));
    SendTo(peer, channel, "second!");
    ASSERT_TRUE(reader.events.AtLeast(2));
    EXPECT_EQ(reader.events.classes[0], KRIO_READABLE);
    EXPECT_EQ(Text(reader.events.data[0]), "first");
    EXPECT_EQ(Text(reader.events.data[1]), "second!");
    // The callback ran on the io thread, not on the test thread that sent.
    EXPECT_NE(reader.callbackThread, std::this_thread::get_id());

    uint32_t words[16] = {};
    uint32_t length = sizeof words;
    // Length is in bytes: 16 for the io layer's four words, plus four per back-end word.
    ASSERT_EQ(KrIOStatisticsGet(channel, words, &length), 0);
    EXPECT_EQ(length, 16u + KRUDP_STATISTICS * 4);
    EXPECT_EQ(words[2], 2u) << "receive calls";
    // 12 bytes: five of "first" plus seven of "second!".
    EXPECT_EQ(words[3], 12u) << "bytes received";
    // The back end's words follow the io layer's four, so they start at index 4.
    EXPECT_EQ(words[4 + KRUDP_DGRAMS_RECEIVED], 2u);
    KrIOClose(channel);
}

TEST_F(IoChannels, ClosingAChannelFromItsOwnCallback) {
    RawSocket peer(SOCK_DGRAM);
    Reader& reader = Keep<Reader>();
    KRIO_HNDL* channel = OpenActiveUdp(peer.address, &reader);
    ASSERT_NE(channel, nullptr);
    reader.closeInCallback = true;
    SendTo(peer, channel, "bye");
    ASSERT_TRUE(reader.events.AtLeast(1));
    EXPECT_EQ(reader.stateSeenAfterClose.load(), KRIO_CLOSING) << "closed at once, freed later";
    EXPECT_EQ(reader.rxAfterClose.load(), -1);
    EXPECT_EQ(reader.errnoAfterClose.load(), KRERR_IO);
    // Once the callback has returned, the channel is gone from the table.
    ASSERT_TRUE(kio::WaitUntil([&] { return KrIOHndlRef(channel) != 0; }));
    // Its socket is no longer watched: another channel still gets its events.
    Reader& second = Keep<Reader>();
    // A second channel to the same peer shows the io thread still serves events after the first
    // channel closed inside its callback.
    KRIO_HNDL* other = OpenActiveUdp(peer.address, &second);
    ASSERT_NE(other, nullptr);
    SendTo(peer, other, "still served");
    ASSERT_TRUE(second.events.AtLeast(1));
    // The closed channel's reader still has only the one event that closed it.
    EXPECT_EQ(reader.events.Count(), 1u);
    KrIOClose(other);
}

TEST_F(IoChannels, AFullSocketSetFailsTheOpenInsteadOfIgnoringIt) {
    RawSocket peer(SOCK_DGRAM);
    // Kept by the fixture, so the readers outlive every callback that may still use them.
    auto& readers = Keep<std::array<Reader, PLAT_FD_SETSIZE>>();
    std::vector<KRIO_HNDL*> open;
    // The wakeup socket holds one place of the read set.
    for (int i = 0; i < PLAT_FD_SETSIZE - 1; ++i) {
        KRIO_HNDL* channel = OpenActiveUdp(peer.address, &readers[i]);
        ASSERT_NE(channel, nullptr) << i;
        open.push_back(channel);
    }
    KrErrorSet(KRERR_NONE);
    // This open is one place past what the read set holds, and it fails with KRERR_NO_MEMORY
    // rather than leaving an unwatched channel.
    EXPECT_EQ(OpenActiveUdp(peer.address, &readers[PLAT_FD_SETSIZE - 1]), nullptr);
    EXPECT_EQ(KrErrorGet(), KRERR_NO_MEMORY);
    EXPECT_EQ(TraceCount("The read socket set is full (64 sockets)"), 1);
    EXPECT_EQ(TraceCount("KrIOOpen: Failed to add handle to suspend list"), 1);
    // A null reader with interest 0: no callback and nothing to watch.
    KRIO_HNDL* quiet = OpenActiveUdp(peer.address, nullptr, 0);
    EXPECT_NE(quiet, nullptr) << "a channel with no interest needs no place";
    KrIOClose(quiet);

    // Closing one watched channel frees exactly the place the next open needs.
    KrIOClose(open.back());
    open.pop_back();
    KRIO_HNDL* again = OpenActiveUdp(peer.address, &readers[PLAT_FD_SETSIZE - 1]);
    ASSERT_NE(again, nullptr) << "a closed channel gives its place back";
    SendTo(peer, again, "x");
    // The reopened channel in the freed place really gets events, not just a handle.
    EXPECT_TRUE(readers[PLAT_FD_SETSIZE - 1].events.AtLeast(1));
    KrIOClose(again);
    for (KRIO_HNDL* channel : open) KrIOClose(channel);
}

TEST_F(IoChannels, OptionsAndStatistics) {
    RawSocket peer(SOCK_DGRAM);
    sockaddr_in local = Loopback(0);
    // KRIO_OPT_CONNECT_TIMEOUT belongs to the io layer; the open keeps it rather than handing it
    // to the UDP back end.
    KRIO_OPTION atOpen[] = {{KRIO_OPT_CONNECT_TIMEOUT, 700}};
    KRIO_HNDL* channel =
        KrIOOpen(KRIO_ACTIVE, KRIO_TYPE_UDP, &local, &peer.address, nullptr, nullptr, 0, atOpen, 1);
    ASSERT_NE(channel, nullptr);
    uint32_t value = 0;
    ASSERT_EQ(KrIOOptionGet(channel, KRIO_OPT_CONNECT_TIMEOUT, &value), 0);
    EXPECT_EQ(value, 700u) << "io options are split from the back end's at open";

    KRIO_OPTION mixed[] = {{KRIO_OPT_CONNECT_TIMEOUT, 500}, {0x12345, 1}};
    // The call returns 1 and sets KRERR_PARAM for the unknown id, but it still applies the known
    // one before it.
    EXPECT_EQ(KrIOOptionsSetInternal(channel, mixed, 2), 1);
    EXPECT_EQ(KrErrorGet(), KRERR_PARAM);
    ASSERT_EQ(KrIOOptionGet(channel, KRIO_OPT_CONNECT_TIMEOUT, &value), 0);
    EXPECT_EQ(value, 500u) << "the known pair is applied all the same";
    EXPECT_EQ(TraceCount("Unknown io channel option 0x12345."), 1);

    ASSERT_EQ(KrIOOptionGet(channel, KRIO_UDP_DATAGRAM_SIZE, &value), 0) << "other ids go to the back end";
    EXPECT_EQ(value, KRIO_UDP_DATAGRAM);

    uint32_t words[16];
    // 15 bytes is less than the io layer's 16, so even its own words do not fit.
    uint32_t length = 15;
    EXPECT_EQ(KrIOStatisticsGet(channel, words, &length), 1);
    EXPECT_EQ(KrErrorGet(), KRERR_PARAM);
    EXPECT_EQ(TraceCount("Stat buffer is too small 15"), 1);
    // 35 bytes holds 16 io bytes, leaving 19 of the 20 that five back-end words need, so the call
    // is still refused.
    length = 16 + 19;
    EXPECT_EQ(KrIOStatisticsGet(channel, words, &length), 1) << "the back end's five words do not fit";

    // One transmit of three bytes gives words[0] = 1 call and words[1] = 3 bytes.
    ASSERT_EQ(KrIOTx(channel, "abc", 3), 3);
    length = sizeof words;
    ASSERT_EQ(KrIOStatisticsGet(channel, words, &length), 0);
    EXPECT_EQ(words[0], 1u) << "transmit calls";
    EXPECT_EQ(words[1], 3u) << "bytes transmitted";

    struct ProtocolCase {
        uint32_t family, ioType, id;
        int result;
    } protocolCases[] = {{0, KRIO_TYPE_UDP, KRIO_UDP_PORT_RANGE, 0},
                         {0, KRIO_TYPE_TCP, KRIO_TCP_PORT_RANGE, 0},
                         {1, KRIO_TYPE_UDP, KRIO_UDP_PORT_RANGE, 1},
                         {0, 3, KRIO_UDP_PORT_RANGE, 1},
                         {0, KRIO_TYPE_FAIL, KRIO_UDP_PORT_RANGE, 1}};
    for (const ProtocolCase& c : protocolCases) {
        uint32_t range = 0;
        EXPECT_EQ(KrIOProtococolOptionsGet(c.family, c.ioType, c.id, &range), c.result) << c.family << "/" << c.ioType;
        if (c.result == 0) {
            EXPECT_EQ(range, KRIO_PORT_RANGE_DEFAULT);
        }
    }
    // A null options vector with a count of 1 is refused with KRERR_PARAM.
    EXPECT_EQ(KrIOOptionsSetV(0, KRIO_TYPE_UDP, nullptr, 1), 1);
    EXPECT_EQ(KrErrorGet(), KRERR_PARAM);
    EXPECT_EQ(TraceCount("KrIOOptionsSetV: Malformed options vector."), 1);
    // Among the refused protocol cases, only family 1 logs a line naming the family.
    EXPECT_EQ(TraceCount("KrIOProtococolOptionsGet: Illegal network I/O family 1 and/or type."), 1);
    KrIOClose(channel);

    // A closed channel answers nothing.
    EXPECT_EQ(KrIOOptionGet(channel, KRIO_OPT_CONNECT_TIMEOUT, &value), 1);
    // Transmitting on the closed channel fails with -1 and KRERR_IO.
    EXPECT_EQ(KrIOTx(channel, "x", 1), -1);
    EXPECT_EQ(KrErrorGet(), KRERR_IO);
}

TEST_F(IoChannels, TransportAddressesAndMatching) {
    RawSocket peer(SOCK_DGRAM);
    KRIO_HNDL* channel = OpenActiveUdp(peer.address, nullptr, 0);
    ASSERT_NE(channel, nullptr);
    KRTLADDR local{}, remote{};
    // The third argument selects the address: 0 for local, 1 for remote.
    ASSERT_EQ(KrIOGetTlAddr(channel, &local, 0), 0);
    ASSERT_EQ(KrIOGetTlAddr(channel, &remote, 1), 0);
    EXPECT_EQ(local.family, KRTL_UDP);
    EXPECT_EQ(local.addr, htonl(INADDR_LOOPBACK));
    EXPECT_NE(local.port, 0) << "the bound port is written back";
    EXPECT_EQ(remote.family, KRTL_UDP);
    EXPECT_EQ(remote.port, peer.address.sin_port);

    sockaddr_in any{};
    any.sin_family = AF_INET;
    sockaddr_in otherPort = peer.address;
    // `otherPort` is the peer's address with the port one higher, so only the port differs.
    otherPort.sin_port = htons(PortOf(peer.address) + 1);
    EXPECT_EQ(KrIORemoteAddrMatch(channel, KRIO_TYPE_UDP, &peer.address, 0), 1);
    EXPECT_EQ(KrIORemoteAddrMatch(channel, KRIO_TYPE_TCP, &peer.address, 0), 0) << "another io type";
    EXPECT_EQ(KrIORemoteAddrMatch(channel, KRIO_TYPE_UDP, &otherPort, 0), 0);
    // An all-zero address and port do not match exactly. With the last argument 1, zero fields are
    // taken as wildcards and the match succeeds.
    EXPECT_EQ(KrIORemoteAddrMatch(channel, KRIO_TYPE_UDP, &any, 0), 0);
    EXPECT_EQ(KrIORemoteAddrMatch(channel, KRIO_TYPE_UDP, &any, 1), 1) << "wildcards";
    EXPECT_EQ(KrIOLocalAddrMatch(channel, KRIO_TYPE_UDP, &channel->local, 0), 1);
    KrIOClose(channel);
    // After the close, the address query returns 1.
    EXPECT_EQ(KrIOGetTlAddr(channel, &local, 0), 1);
}

// ---- the io thread ----

class IoThread : public kio::Transport {};

// Each of the 20 rounds does two things to the wakeup socket. It adds three datagrams the thread
// did not ask for, and makes three wakeups whose bytes the test then drains itself. The round then
// proves the thread still delivers a datagram to a new channel.
TEST_F(IoThread, KeepsRunningWhenItsWakeupSocketHoldsMoreOrFewerBytes) {
    sockaddr_in wakeupAddress;
    SOCKET wakeup = KrIOWakeupSocketGet(&wakeupAddress);
    ASSERT_NE(wakeup, INVALID_SOCKET);
    RawSocket stranger(SOCK_DGRAM);
    RawSocket peer(SOCK_DGRAM);
    for (int round = 0; round < 20; ++round) {
        // Bytes nobody asked for, and wakeups whose bytes someone else takes away.
        for (int i = 0; i < 3; ++i)
            sendto(stranger.fd, "zz", 2, 0, reinterpret_cast<sockaddr*>(&wakeupAddress), sizeof wakeupAddress);
        for (int i = 0; i < 3; ++i) KrIOThreadWakeup();
        char bytes[8];
        // The nonblocking drain takes every byte waiting, so the thread may wake to find fewer
        // bytes than wakeups, or none.
        while (recv(wakeup, bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
        }
        Reader& reader = Keep<Reader>();
        KRIO_HNDL* channel = OpenActiveUdp(peer.address, &reader);
        ASSERT_NE(channel, nullptr);
        SendTo(peer, channel, "ping");
        ASSERT_TRUE(reader.events.AtLeast(1)) << "round " << round;
        KrIOClose(channel);
    }
    EXPECT_EQ(KrIOThreadRunning(), 1);
    EXPECT_EQ(TraceCount("terminating io-thread"), 0);
}

TEST_F(IoThread, ASocketClosedUnderItDoesNotEndIt) {
    RawSocket peer(SOCK_DGRAM);
    Reader& reader = Keep<Reader>();
    KRIO_HNDL* watched = OpenActiveUdp(peer.address, &reader);
    ASSERT_NE(watched, nullptr);
    // The socket is closed behind the layer's back while it is watched (select fails with
    // WSAENOTSOCK until it leaves the sets); then its number is taken again by a descriptor that
    // reads nothing, so that the channel's own close closes that one and no other socket.
    int pipeEnds[2];
    // The pipe's read end later takes over the closed socket's number, so the channel's close
    // lands on a descriptor the test owns.
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int number = watched->socket;
    close(number);
    KrIOThreadWakeup();
    // Gives the thread time to select on the closed number before it is reused.
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the thread meets the closed socket
    ASSERT_EQ(dup2(pipeEnds[0], number), number);
    // A callback on the reused number would otherwise read from the pipe through this channel.
    reader.channel = nullptr;
    KrIOClose(watched);
    // dup2 made a copy, so both pipe ends are still open here apart from the number the channel
    // closed.
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    Reader& second = Keep<Reader>();
    KRIO_HNDL* other = OpenActiveUdp(peer.address, &second);
    ASSERT_NE(other, nullptr);
    SendTo(peer, other, "alive");
    ASSERT_TRUE(second.events.AtLeast(1));
    EXPECT_EQ(KrIOThreadRunning(), 1);
    EXPECT_EQ(TraceCount("terminating io-thread"), 0);
    KrIOClose(other);
}

// A read of the wakeup socket that fails (here: the error a port-unreachable answer leaves on it)
// ends the thread with its line.
TEST_F(IoThread, AFailedReadOfItsWakeupSocketEndsIt) {
    sockaddr_in wakeupAddress;
    SOCKET wakeup = KrIOWakeupSocketGet(&wakeupAddress);
    ASSERT_NE(wakeup, INVALID_SOCKET);
    // The socket is closed at the end of the scope, so nothing listens on the address it leaves in
    // `nobody`.
    sockaddr_in nobody;
    {
        RawSocket gone(SOCK_DGRAM);
        nobody = gone.address;
    }
    // Connecting the wakeup socket to that port lets the port-unreachable answer to the send below
    // come back as an error on the wakeup socket itself.
    ASSERT_EQ(connect(wakeup, reinterpret_cast<sockaddr*>(&nobody), sizeof nobody), 0);
    ASSERT_EQ(send(wakeup, "x", 1, 0), 1);
    // The pending error makes the socket readable, so the thread wakes, fails its read and ends.
    EXPECT_TRUE(kio::WaitUntil([] { return KrIOThreadRunning() == 0; }));
    EXPECT_EQ(TraceCount("level=KrCrit KrIOThread: Bad read of wakeup-io-thread socket."), 1) << Trace();
    sockaddr unset{};
    // Connecting to AF_UNSPEC dissolves the UDP association, so the wakeup socket receives from
    // any sender again.
    unset.sa_family = AF_UNSPEC;
    connect(wakeup, &unset, sizeof unset);
}

// The words of the io thread's events in the request-layer trace: each select that returned
// ("io__thrd": the ready count, then how many of the read, write and exceptional sockets were
// ready) and each wakeup ("iowkthrd": 0, 0, whether the thread goes on, the wakeups pending).
TEST_F(IoThread, ItsTraceEventsCarryTheReadySetsAndThePendingWakeups) {
    // Request-layer events are traced only from here, so the file holds this test's io-thread
    // events.
    KrSetTrace(KR_TRACE_DEFAULT | KR_TRACE_RQ_EVENTS);
    RawSocket peer(SOCK_DGRAM);
    Reader& reader = Keep<Reader>();
    KRIO_HNDL* channel = OpenActiveUdp(peer.address, &reader);
    ASSERT_NE(channel, nullptr);
    SendTo(peer, channel, "ping");
    ASSERT_TRUE(reader.events.AtLeast(1));
    KrIOClose(channel);
    KrIOModuleCleanup(); // the thread's last wakeup: it does not go on
    // The trace flag is reset before the module restarts, so the new thread adds no events after
    // the final stop that the checks below look at.
    KrSetTrace(KR_TRACE_DEFAULT);
    KrIOModuleInit();

    char name[64];
    // The trace file is named after the process id in hex, under the fixture's trace directory.
    std::snprintf(name, sizeof name, "/krrq_trc_%lx.txt", (unsigned long)getpid());
    struct Event {
        std::string tag;
        uint32_t w[4];
    };
    std::vector<Event> events;
    for (const std::string& line : kt::Lines(kt::ReadFile(traceDir_ + name))) {
        // A line shorter than 36 characters cannot hold the four words and their separators.
        if (line.size() < 36) continue;
        Event e{line.substr(0, 8), {}};
        // The last 35 characters hold four 8-digit hex words, each followed by one character. For
        // a 100-character line the words start at 65, 74, 83 and 92.
        for (int i = 0; i < 4; ++i) e.w[i] = (uint32_t)std::stoul(line.substr(line.size() - 35 + 9 * i, 8), nullptr, 16);
        if (e.tag == "io__thrd" || e.tag == "iowkthrd") events.push_back(e);
    }
    // The wakeup socket is an ordinary loopback port: a datagram from elsewhere (a process of a
    // parallel run sending to a port it held before) wakes the thread too, with no wakeup of this
    // process pending. So the pending count is asked of the wakeups this test makes, not of every
    // wakeup the trace shows.
    size_t selects = 0, pendingWakeups = 0;
    for (const Event& e : events) {
        if (e.tag == "io__thrd") {
            ++selects;
            EXPECT_GE(e.w[0], 1u);
            EXPECT_EQ(e.w[1] + e.w[2] + e.w[3], e.w[0]) << "the sets' ready counts add up to the result";
            EXPECT_EQ(e.w[2] + e.w[3], 0u) << "only read interest here";
        } else {
            // Wakeups from elsewhere can show a pending count of 0, so only those with at least
            // one pending are counted.
            if (e.w[3] >= 1) ++pendingWakeups;
            EXPECT_EQ(e.w[0] + e.w[1], 0u);
            // Only the last event, the module's stop, has its go-on word at 0; every earlier
            // wakeup has 1.
            EXPECT_EQ(e.w[2], &e == &events.back() ? 0u : 1u) << "the thread goes on until the module stops";
        }
    }
    EXPECT_GE(selects, 2u) << "the wakeups and the datagram";
    EXPECT_GE(pendingWakeups, 2u) << "the channel's and the module's stop, each with its wakeup pending";
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().tag, "iowkthrd");
    EXPECT_GE(events.back().w[3], 1u) << "the module's stop is a wakeup pending";
}

TEST(IoModule, StartAndStopAreCountedAndStoppingEndsTheThread) {
    // The io module is started here without the transport fixture, so it needs the error and time
    // modules first.
    KrErrorInit();
    KrTimeModuleInit();
    KrIOModuleInit();
    KrIOModuleInit();
    EXPECT_EQ(KrIOThreadRunning(), 1);
    KrIOModuleCleanup();
    EXPECT_EQ(KrIOThreadRunning(), 1) << "one start is left";
    KrIOModuleCleanup();
    EXPECT_EQ(KrIOThreadRunning(), 0);
    KrIOModuleCleanup(); // one too many: nothing happens
    // Starting again after the extra cleanup shows that the surplus stop left the count at zero
    // rather than below it.
    KrIOModuleInit();
    EXPECT_EQ(KrIOThreadRunning(), 1) << "started again";
    KrIOModuleCleanup();
    EXPECT_EQ(KrIOThreadRunning(), 0);
    KrTimeModuleCleanup();
}

// ---- the dead-man accounting, on a test clock ----

std::atomic<uint32_t> g_now{100000};
// The tick source the tests install: the time module reads `g_now` instead of the real clock.
uint32_t TestTick() {
    return g_now.load();
}

std::mutex g_passLock;
std::condition_variable g_passChanged;
KRTIME g_lastPass{0, 0, 0};
// Called by the timeout thread after each pass with the time of that pass. It stores the time and
// wakes any waiting Advance.
void PassDone(const KRTIME* now) {
    std::lock_guard<std::mutex> hold(g_passLock);
    g_lastPass = *now;
    g_passChanged.notify_all();
}

class IoDeadMan : public kio::Transport {
protected:
    // The clock and the hooks are set before the transport starts, so its threads see the test
    // clock from their first reading.
    void SetUp() override {
        g_now = 100000;
        KrTimeSetTickSource(TestTick);
        KrTmoSetPassHook(PassDone);
        kio::Transport::SetUp();
    }
    // Undone in the reverse order, after the transport's threads have stopped.
    void TearDown() override {
        kio::Transport::TearDown();
        KrTmoSetPassHook(nullptr);
        KrTimeSetTickSource(nullptr);
    }
    // Moves the clock on and waits until the timeout thread has looked at the new time.
    void Advance(uint32_t ms) {
        // The target is read after the clock moves. KrTmoWakeup starts a pass, and the wait ends
        // once a pass at or past the target is recorded.
        g_now += ms;
        KRTIME target;
        KrGetTime(&target);
        KrTmoWakeup();
        std::unique_lock<std::mutex> hold(g_passLock);
        ASSERT_TRUE(g_passChanged.wait_for(hold, std::chrono::seconds(kio::kGuardSeconds),
                                           [&] { return KrTimeGreaterEqual(&g_lastPass, &target); }));
    }
};

TEST_F(IoDeadMan, SlowEventsAreReportedOnceTheFirstTenHavePassed) {
    RawSocket peer(SOCK_DGRAM);
    Reader& reader = Keep<Reader>();
    std::atomic<uint32_t> step{0};
    std::vector<int> reportsBefore; // delay lines in the trace when each event begins
    // Counts the delay lines before adding the step. Entry i+1 therefore shows the reports made up
    // to the end of event i.
    reader.during = [&] {
        reportsBefore.push_back(TraceCount("delay handling io event."));
        g_now += step.load(); // the event "takes" this long
    };
    KRIO_HNDL* channel = OpenActiveUdp(peer.address, &reader);
    ASSERT_NE(channel, nullptr);
    struct Case {
        uint32_t ms;
        int reports; // delay lines after this event, in all
    } cases[] = {
        {25, 0}, {25, 0}, {25, 0}, {25, 0}, {25, 0}, {25, 0}, {3000, 0}, {25, 0}, {25, 0}, {25, 0}, // grace
        {25, 1}, {19, 1}, {1999, 2}, {2500, 3}, {0, 3},
    };
    size_t n = 0;
    for (const Case& c : cases) {
        step = c.ms;
        SendTo(peer, channel, "tick");
        ASSERT_TRUE(reader.events.AtLeast(++n));
    }
    step = 0;
    // Its hook reads the count that includes the fifteenth event's report, completing the sixteen
    // entries checked below.
    SendTo(peer, channel, "last"); // its start sees the accounting of the one before
    ASSERT_TRUE(reader.events.AtLeast(++n));
    ASSERT_EQ(reportsBefore.size(), n);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(reportsBefore[i + 1], cases[i].reports) << "event " << i + 1 << " of " << cases[i].ms << " ms";
    EXPECT_EQ(TraceCount("25ms. delay handling io event."), 1);
    EXPECT_EQ(TraceCount("1999ms. delay handling io event."), 1);
    EXPECT_EQ(TraceCount("2500ms. delay handling io event."), 1);
    KrIOClose(channel);
}

TEST_F(IoDeadMan, TheTimerReportsAnEventBlockedForLong) {
    RawSocket peer(SOCK_DGRAM);
    Reader& reader = Keep<Reader>();
    std::mutex gate;
    std::condition_variable opened;
    bool blocked = false, release = false;
    // The hook holds the io thread inside the callback until the test sets `release`.
    reader.during = [&] {
        std::unique_lock<std::mutex> hold(gate);
        blocked = true;
        opened.notify_all();
        opened.wait(hold, [&] { return release; });
    };
    KRIO_HNDL* channel = OpenActiveUdp(peer.address, &reader);
    ASSERT_NE(channel, nullptr);
    SendTo(peer, channel, "stuck");
    {
        std::unique_lock<std::mutex> hold(gate);
        ASSERT_TRUE(opened.wait_for(hold, std::chrono::seconds(kio::kGuardSeconds), [&] { return blocked; }));
    }
    uint32_t elapsed = 0;
    // Returns 0 while no report is due. This check comes before the clock has moved.
    EXPECT_EQ(KrIOThreadBlocked(&elapsed), 0u);
    // 31000 ms past the block brings the dead-man timer's report, which names that exact time.
    Advance(31000);
    ASSERT_TRUE(kio::WaitUntil([&] { return TraceCount("io-thread blocked for 31000ms.") == 1; }));
    EXPECT_EQ(TraceCount("level=KrCrit KrIOThreadDeadManTimer: io-thread blocked for 31000ms."), 1);
    Advance(5000);
    // After the report the blocked time counts from zero: 5000 ms here, then 7000 ms after two
    // more seconds.
    EXPECT_EQ(KrIOThreadBlocked(&elapsed), 0u) << "the report restarted the measurement";
    EXPECT_EQ(elapsed, 5000u);
    Advance(2000);
    EXPECT_EQ(KrIOThreadBlocked(&elapsed), 0u) << "under 30 s, within the first ten events";
    EXPECT_EQ(elapsed, 7000u);
    {
        std::lock_guard<std::mutex> hold(gate);
        release = true;
        opened.notify_all();
    }
    // The close waits until the released callback has recorded its event.
    ASSERT_TRUE(reader.events.AtLeast(1));
    KrIOClose(channel);
}

}  // namespace
