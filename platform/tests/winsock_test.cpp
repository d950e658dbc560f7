// Winsock start and stop, and the host and service look-ups (thread-safe, own host name answered
// with PLATFORM_HOST_ADDRESS when it is set); the socket calls with Winsock's behaviour: error
// codes, no signal on send, truncated datagrams, batch receives, select over any socket number.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "winsock.h"

namespace {

// Versions 1.1 and 2.2 are granted as asked; anything above 2.2 gets 2.2. 1.0 is refused with
// WSAVERNOTSUPPORTED, yet wVersion still reports 1.1.
TEST(Winsock, StartupOffersVersionOneOneAndCountsCleanups) {
    struct Case {
        WORD asked;
        int result;
        WORD version;
    } cases[] = {
        {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},
        {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},
        {MAKEWORD(1, 0), WSAVERNOTSUPPORTED, MAKEWORD(1, 1)},
    };
    int started = 0;
    for (const Case& c : cases) {
        WSADATA data;
        EXPECT_EQ(WSAStartup(c.asked, &data), c.result) << std::hex << c.asked;
        EXPECT_EQ(data.wVersion, c.version) << std::hex << c.asked;
        // Only a successful startup counts; each one needs its own WSACleanup.
        if (c.result == 0) ++started;
    }
    for (int i = 0; i < started; ++i) EXPECT_EQ(WSACleanup(), 0);
    // One cleanup more than the startups fails with WSANOTINITIALISED.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

uint32_t FirstAddress(const hostent* h) {
    uint32_t a = 0;
    // The first IPv4 address in network order, copied through memcpy because h_addr_list holds
    // char pointers. The result compares directly with inet_addr.
    std::memcpy(&a, h->h_addr_list[0], 4);
    return a;
}

TEST(Winsock, OwnHostNameAnswersTheConfiguredAddress) {
    char own[256] = {};
    // Passing size - 1 into a zeroed buffer keeps a terminating zero even when the name fills it.
    ASSERT_EQ(gethostname(own, sizeof own - 1), 0);
    // The variable is set after the process has started, so the lookup must read it at call time.
    setenv("PLATFORM_HOST_ADDRESS", "10.1.2.3", 1);
    hostent* h = gethostbyname(own);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->h_addrtype, AF_INET);
    EXPECT_EQ(FirstAddress(h), inet_addr("10.1.2.3"));
    hostent* other = gethostbyname("localhost");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(FirstAddress(other), inet_addr("127.0.0.1")) << "other names go to the resolver";
    // Removed so later lookups of this name go to the resolver again.
    unsetenv("PLATFORM_HOST_ADDRESS");
}

TEST(Winsock, LookupsFailCleanlyAndKeepOneResultPerThread) {
    EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
    // A failed lookup leaves a nonzero Winsock error.
    EXPECT_NE(WSAGetLastError(), 0);
    EXPECT_EQ(getservbyname("no-such-service-here", "tcp"), nullptr);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                hostent* h = gethostbyname("localhost");
                if (!h || FirstAddress(h) != inet_addr("127.0.0.1")) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}

// ---- socket calls ----

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A socket bound to 127.0.0.1 with a port the system picks.
SOCKET BoundSocket(int type, sockaddr_in* address) {
    // Port 0 lets the system choose. getsockname then writes the chosen port back into *address,
    // so callers can send to it. A failure is recorded, but the socket is still returned.
    SOCKET s = socket(AF_INET, type, 0);
    *address = Loopback(0);
    socklen_t length = sizeof *address;
    if (bind(s, reinterpret_cast<sockaddr*>(address), sizeof *address) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(address), &length) != 0)
        ADD_FAILURE() << "bind";
    return s;
}

// WSAGetLastError reads errno and translates it. EBADF becomes WSAENOTSOCK, EPIPE becomes
// WSAECONNRESET, and EINPROGRESS becomes WSAEWOULDBLOCK, which is what a non-blocking connect
// reports.
TEST(WinsockCalls, ErrnoValuesReadAsWinsockCodes) {
    const struct {
        int error;
        int code;
    } cases[] = {
        {0, 0},
        {EINTR, WSAEINTR},
        {EBADF, WSAENOTSOCK},
        {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEWOULDBLOCK},
        {EMSGSIZE, WSAEMSGSIZE},
        {EADDRINUSE, WSAEADDRINUSE},
        {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
        {ECONNREFUSED, WSAECONNREFUSED},
        {ECONNRESET, WSAECONNRESET},
        {EPIPE, WSAECONNRESET},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
        {ENETDOWN, WSAENETDOWN},
        {ENOTCONN, WSAENOTCONN},
    };
    for (const auto& c : cases) {
        errno = c.error;
        EXPECT_EQ(WSAGetLastError(), c.code) << c.error;
    }
    // A value set through WSASetLastError reads back unchanged.
    WSASetLastError(WSAEMSGSIZE);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    // An invalid descriptor fails with EBADF, which reads as WSAENOTSOCK.
    EXPECT_EQ(closesocket(-1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(WinsockCalls, NonBlockingModeAndWaitingBytes) {
    sockaddr_in to;
    SOCKET receiver = BoundSocket(SOCK_DGRAM, &to);
    u_long on = 1, off = 0, waiting = 99;
    // FIONBIO turns O_NONBLOCK on and off on the descriptor itself.
    ASSERT_EQ(ioctlsocket(receiver, FIONBIO, &on), 0);
    EXPECT_TRUE(fcntl(receiver, F_GETFL) & O_NONBLOCK);
    char byte = 0;
    // Nothing is queued, so a non-blocking receive fails at once instead of waiting.
    EXPECT_EQ(PlatRecv(receiver, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    // `waiting` starts at 99, so reading 0 shows that FIONREAD wrote the value.
    EXPECT_EQ(ioctlsocket(receiver, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0u);
    ASSERT_EQ(ioctlsocket(receiver, FIONBIO, &off), 0);
    EXPECT_FALSE(fcntl(receiver, F_GETFL) & O_NONBLOCK);
    // An unknown command fails with WSAEINVAL.
    EXPECT_EQ(ioctlsocket(receiver, 0x7777, &on), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    closesocket(receiver);
}

TEST(WinsockCalls, DatagramsLongerThanTheBufferAreCutAndReported) {
    sockaddr_in to, fromAddress;
    SOCKET receiver = BoundSocket(SOCK_DGRAM, &to);
    SOCKET sender = BoundSocket(SOCK_DGRAM, &fromAddress);
    const char sent[] = "0123456789";
    const struct {
        int length; // sent
        int buffer; // offered
        int result;
        int error;
    } cases[] = {{10, 16, 10, 0}, {10, 10, 10, 0}, {10, 4, SOCKET_ERROR, WSAEMSGSIZE}, {0, 4, 0, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(PlatSendTo(sender, sent, c.length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), c.length);
        char buffer[16] = {};
        sockaddr_in from{};
        int fromLength = sizeof from;
        int got = PlatRecvFrom(receiver, buffer, c.buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        EXPECT_EQ(got, c.result) << c.length << " into " << c.buffer;
        if (got == SOCKET_ERROR) {
            EXPECT_EQ(WSAGetLastError(), c.error);
        }
        // min(10, 4) = 4 bytes are compared in the cut case.
        EXPECT_EQ(std::memcmp(buffer, sent, (size_t)std::min(c.length, c.buffer)), 0) << "the start is kept";
        // The sender's port is reported even when the datagram was cut.
        EXPECT_EQ(from.sin_port, fromAddress.sin_port);
    }
    closesocket(sender);
    closesocket(receiver);
}

// A batch receive takes what waits, up to its count, each datagram with its length, its cut and
// its source; a batch that comes back short shows that nothing else waited.
TEST(WinsockCalls, ABatchReceiveTakesTheDatagramsWaitingUpToItsCount) {
    sockaddr_in to, fromAddress;
    SOCKET receiver = BoundSocket(SOCK_DGRAM, &to);
    SOCKET sender = BoundSocket(SOCK_DGRAM, &fromAddress);
    u_long on = 1;
    // Non-blocking, so an empty batch returns WSAEWOULDBLOCK instead of waiting.
    ASSERT_EQ(ioctlsocket(receiver, FIONBIO, &on), 0);
    const char sent[] = "0123456789";
    const struct {
        std::vector<int> lengths; // sent, in order
        int count;                // offered
        int result;
        std::vector<int> truncated;
    } cases[] = {{{10}, 4, 1, {1}},
                 {{3, 10, 0}, 4, 3, {0, 1, 0}},
                 {{1, 2, 3, 4, 5}, 4, 4, {0, 0, 0, 0}},
                 {{}, 4, SOCKET_ERROR, {}},
                 // One offered: a single receive with the same results.
                 {{10}, 1, 1, {1}},
                 {{3, 5}, 1, 1, {0}},
                 {{0}, 1, 1, {0}},
                 {{}, 1, SOCKET_ERROR, {}}};
    for (const auto& c : cases) {
        for (int length : c.lengths)
            ASSERT_EQ(PlatSendTo(sender, sent, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), length);
        char buffers[4][8] = {};
        PLAT_DATAGRAM datagrams[4] = {};
        // Each slot gets an 8-byte buffer and its size; the remaining fields start at -1 and
        // empty, so a value the call never wrote cannot pass as a 0.
        for (int i = 0; i < 4; ++i) datagrams[i] = PLAT_DATAGRAM{buffers[i], (int)sizeof buffers[i], -1, -1, {}};
        const int got = PlatRecvDatagrams(receiver, datagrams, c.count);
        ASSERT_EQ(got, c.result) << c.lengths.size() << " sent";
        if (got == SOCKET_ERROR) {
            EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
            continue;
        }
        for (int i = 0; i < got; ++i) {
            // Buffers hold 8 bytes: a 10-byte datagram keeps 8 and is marked truncated; a 3-byte
            // one keeps 3.
            const int kept = std::min(c.lengths[(size_t)i], 8);
            EXPECT_EQ(datagrams[i].length, kept) << i;
            EXPECT_EQ(datagrams[i].truncated, c.truncated[(size_t)i]) << i;
            EXPECT_EQ(std::memcmp(buffers[i], sent, (size_t)kept), 0) << i;
            EXPECT_EQ(datagrams[i].from.sin_port, fromAddress.sin_port) << i;
        }
        // What the batch left waits for the next one (the 5th datagram of the third case).
        if (c.lengths.size() > (size_t)got) {
            // In the {1, 2, 3, 4, 5} case the batch took 4, so this call returns 1, and that
            // datagram's length is 5.
            EXPECT_EQ(PlatRecvDatagrams(receiver, datagrams, 4), (int)c.lengths.size() - got);
            EXPECT_EQ(datagrams[0].length, c.lengths[(size_t)got]);
        }
    }
    PLAT_DATAGRAM one{};
    // A count of 0 offers no room and fails.
    EXPECT_EQ(PlatRecvDatagrams(receiver, &one, 0), SOCKET_ERROR) << "no room offered";
    closesocket(sender);
    closesocket(receiver);
}

TEST(WinsockCalls, SendingToAResetConnectionFailsWithoutASignal) {
    sockaddr_in address;
    SOCKET listener = BoundSocket(SOCK_STREAM, &address);
    ASSERT_EQ(listen(listener, 1), 0);
    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    SOCKET accepted = accept(listener, nullptr, nullptr);
    // Linger on with a zero timeout makes close send a reset instead of an orderly shutdown.
    linger hard{1, 0};
    setsockopt(accepted, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    closesocket(accepted); // a reset
    char block[4096] = {};
    int result = 0;
    // The first sends may succeed before the reset arrives; the loop stops at the first failure,
    // up to 100 sends of 4096 bytes.
    for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i) result = PlatSend(client, block, sizeof block, 0);
    ASSERT_EQ(result, SOCKET_ERROR) << "still alive: no SIGPIPE ended the process";
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    closesocket(client);
    closesocket(listener);
}

TEST(WinsockCalls, SelectKeepsTheReadySocketsOfEachSetInOrder) {
    sockaddr_in a, b;
    SOCKET first = BoundSocket(SOCK_DGRAM, &a);
    SOCKET second = BoundSocket(SOCK_DGRAM, &b);
    // first is named twice in the readable set. Nothing has arrived yet, while an idle datagram
    // socket is writable.
    PLAT_FD_SET readable{3, {first, second, first}};
    PLAT_FD_SET writable{1, {second}};
    timeval none{0, 0};
    // A zero timeout polls. The result 1 is the total of entries kept over all sets.
    EXPECT_EQ(PlatSelect(0, &readable, &writable, nullptr, &none), 1);
    EXPECT_EQ(readable.fd_count, 0u);
    ASSERT_EQ(writable.fd_count, 1u);
    EXPECT_EQ(writable.fd_array[0], second);

    ASSERT_EQ(PlatSendTo(first, "x", 1, 0, reinterpret_cast<sockaddr*>(&b), sizeof b), 1);
    ASSERT_EQ(PlatSendTo(second, "y", 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a), 1);
    // Each socket now holds one datagram. Every entry of the set stays, duplicates included, in
    // the set's order, so three are counted.
    readable = PLAT_FD_SET{3, {second, first, second}};
    // A null timeout would wait, but both datagrams have already arrived.
    EXPECT_EQ(PlatSelect(0, &readable, nullptr, nullptr, nullptr), 3);
    ASSERT_EQ(readable.fd_count, 3u);
    EXPECT_EQ(readable.fd_array[0], second);
    EXPECT_EQ(readable.fd_array[1], first);

    // One socket named in every set: each set reports it for its own kind of readiness only.
    readable = PLAT_FD_SET{1, {first}};
    writable = PLAT_FD_SET{2, {second, first}};
    PLAT_FD_SET exceptional{2, {first, second}};
    // 1 readable + 2 writable + 0 exceptional = 3.
    EXPECT_EQ(PlatSelect(0, &readable, &writable, &exceptional, nullptr), 3);
    ASSERT_EQ(readable.fd_count, 1u);
    EXPECT_EQ(readable.fd_array[0], first);
    ASSERT_EQ(writable.fd_count, 2u);
    EXPECT_EQ(writable.fd_array[0], second);
    EXPECT_EQ(writable.fd_array[1], first);
    EXPECT_EQ(exceptional.fd_count, 0u) << "no out-of-band data waits";

    PLAT_FD_SET empty{0, {}};
    // With no socket named in any set, the call fails with WSAEINVAL.
    EXPECT_EQ(PlatSelect(0, &empty, nullptr, nullptr, &none), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    closesocket(second);
    readable = PLAT_FD_SET{2, {first, second}};
    // The closed descriptor gives EBADF, which reads as WSAENOTSOCK.
    EXPECT_EQ(PlatSelect(0, &readable, nullptr, nullptr, &none), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK) << "a closed socket in a set";
    closesocket(first);
}

// Long sets (many sockets, each named in two of them) report each ready socket in its own set,
// in the set's order, as short ones do.
TEST(WinsockCalls, SelectOverLongSetsReportsEachSocketPerSet) {
    constexpr int kSockets = 20;
    SOCKET sockets[kSockets];
    sockaddr_in addresses[kSockets];
    PLAT_FD_SET readable{0, {}}, exceptional{0, {}};
    for (int i = 0; i < kSockets; ++i) sockets[i] = BoundSocket(SOCK_DGRAM, &addresses[i]);
    for (int i = 0; i < kSockets; ++i) {
        // The readable set lists the sockets in reverse and the exceptional set lists them
        // forward, so the result must keep each set's own order: 17, 11, 3.
        readable.fd_array[readable.fd_count++] = sockets[kSockets - 1 - i];
        exceptional.fd_array[exceptional.fd_count++] = sockets[i];
    }
    for (int i : {3, 11, 17})
        ASSERT_EQ(PlatSendTo(sockets[0], "x", 1, 0, reinterpret_cast<sockaddr*>(&addresses[i]), sizeof addresses[i]), 1);
    // A datagram on loopback has arrived by the time its send returns.
    EXPECT_EQ(PlatSelect(0, &readable, nullptr, &exceptional, nullptr), 3);
    ASSERT_EQ(readable.fd_count, 3u);
    EXPECT_EQ(readable.fd_array[0], sockets[17]);
    EXPECT_EQ(readable.fd_array[1], sockets[11]);
    EXPECT_EQ(readable.fd_array[2], sockets[3]);
    EXPECT_EQ(exceptional.fd_count, 0u);
    for (SOCKET s : sockets) closesocket(s);
}

TEST(WinsockCalls, ARefusedConnectIsWritableAndTellsItsErrorThroughSoError) {
    sockaddr_in address;
    SOCKET closedPort = BoundSocket(SOCK_STREAM, &address); // bound, not listening: refuses
    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    u_long on = 1;
    // Non-blocking, so connect may report the attempt as in progress instead of refusing at once;
    // both paths are accepted.
    ioctlsocket(client, FIONBIO, &on);
    int rc = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (rc == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        PLAT_FD_SET writable{1, {client}};
        // The socket becomes writable when the attempt ends. SO_ERROR then holds the errno, which
        // PlatWsaErrorFromErrno translates.
        ASSERT_EQ(PlatSelect(0, nullptr, &writable, nullptr, nullptr), 1);
        int error = 0;
        socklen_t length = sizeof error;
        ASSERT_EQ(getsockopt(client, SOL_SOCKET, SO_ERROR, &error, &length), 0);
        EXPECT_EQ(PlatWsaErrorFromErrno(error), WSAECONNREFUSED);
    } else {
        ASSERT_EQ(rc, SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    }
    closesocket(client);
    closesocket(closedPort);
}

TEST(WinsockCalls, SelectServesSocketNumbersAboveTheBerkeleySetLimit) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The hard limit must allow descriptor 1100 and above; only the soft limit is raised, to 1200.
    if (limit.rlim_max < 1200) GTEST_SKIP() << "the descriptor limit is too low here";
    rlimit raised = limit;
    raised.rlim_cur = std::max<rlim_t>(limit.rlim_cur, 1200);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    sockaddr_in address;
    SOCKET low = BoundSocket(SOCK_DGRAM, &address);
    // F_DUPFD gives the same socket at a number of at least 1100, above the usual FD_SETSIZE of
    // 1024.
    SOCKET high = fcntl(low, F_DUPFD, 1100);
    ASSERT_GE(high, 1100);
    // The datagram is sent to the socket's own address, so it becomes readable through the high
    // number too.
    ASSERT_EQ(PlatSendTo(low, "z", 1, 0, reinterpret_cast<sockaddr*>(&address), sizeof address), 1);
    PLAT_FD_SET readable{1, {high}};
    EXPECT_EQ(PlatSelect(0, &readable, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(readable.fd_array[0], high);
    closesocket(high);
    closesocket(low);
    // The original limit is restored for the tests that follow.
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace
