// The TCP back end and its transmit thread: connecting (to a listener, refused, into a black
// hole, towards a wildcard, again on a new port while the address is in use), the direct send from the caller's thread, the ring's limits and
// back-pressure, a peer that closes or resets, transmit threads ending with their channels,
// options and statistics, the ring buffer itself; and two processes (krpeer, through krfault)
// exchanging numbered messages in order and intact, under a stall, in one-byte writes and across a
// reset.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "krerrno.h"
#include "kriocbuf.h"
#include "krioinet.h"
#include "krlog.h"
#include "transport_fixture.h"

// The system answers a connect with "address in use" only when another connection already has
// the same two ends, which a test cannot arrange on purpose. So the test binary's own `connect`
// answers so for connects towards one chosen port, as many times as asked, recording the local
// port of each, and passes every other connect on to the system's.
namespace {
std::atomic<uint16_t> g_InUsePort{0}; // host order; 0: no connect is answered here
// How many more connects towards the chosen port are answered "in use". It is decremented on every
// matching connect, even once it is at or below zero, and only a value above zero before the
// decrement answers. With 2, the first two connects get EADDRINUSE and the third sees 0 and goes
// to the system.
std::atomic<int> g_InUseLeft{0};
// Guards the recorded ports, since the connect can run on whichever thread opens the channel while
// the test thread clears or copies the list.
std::mutex g_InUseLock;
// The local port of each answered connect, in order, so a test can check which port every retry
// had bound.
std::vector<uint16_t> g_InUseLocalPorts;
}  // namespace

// Because this `connect` is defined with C linkage in the test binary, the library's connects land
// here. That includes the raw `connect` the black-hole test makes itself, which passes through
// because the chosen port is 0 then.
extern "C" int connect(int fd, const struct sockaddr* to, socklen_t length) {
    using Real = int (*)(int, const struct sockaddr*, socklen_t);
    // RTLD_NEXT finds the next `connect` in lookup order, the system's. Being a function-local
    // static, it is looked up once, on the first call, and initialised safely across threads.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "connect"));
    // Zeroed, so a missing, short or non-IPv4 address leaves port 0, which never equals a nonzero
    // chosen port. Copying avoids reading a sockaddr_in through a pointer to a possibly shorter
    // struct.
    sockaddr_in in{};
    if (to && length >= sizeof in && to->sa_family == AF_INET) std::memcpy(&in, to, sizeof in);
    const uint16_t port = g_InUsePort.load();
    // The port is checked first, so only connects towards the chosen port use up the budget.
    if (port && ntohs(in.sin_port) == port && g_InUseLeft.fetch_sub(1) > 0) {
        sockaddr_in local{};
        socklen_t size = sizeof local;
        // Reports the port the library bound before connecting. The result is not checked, so if
        // the call fails, `local` stays zeroed and 0 is recorded.
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
        std::lock_guard<std::mutex> hold(g_InUseLock);
        g_InUseLocalPorts.push_back(ntohs(local.sin_port));
        // Set last, after getsockname and the vector's allocation, so nothing can overwrite errno
        // before the return.
        errno = EADDRINUSE;
        return -1;
    }
    // Every other connect, and matching ones once the budget is spent, go to the system's with the
    // same arguments.
    return real(fd, to, length);
}

namespace {

using kio::Events;
using kio::Loopback;
using kio::PortOf;
using kio::RawSocket;

// Each byte depends on the message number and its position, so a concatenated stream can be
// compared byte for byte. With number 1, byte 0 is 7 and byte 256 is (7+768+1) mod 256 = 8: the `i
// >> 8` term makes each 256-byte block differ from the one before, and numbers differ by 7 per
// message.
std::vector<uint8_t> Message(uint32_t number, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = (uint8_t)(number * 7 + i * 3 + (i >> 8));
    return bytes;
}

// Reads a stream channel until it has nothing more; a channel that ends stops being watched.
struct StreamReader {
    // Atomic and null until the opener stores the handle after KrIOOpen or KrIOClone returns. The
    // io thread may call ReadStream before then, and it returns at once without recording the
    // event.
    std::atomic<KRIO_HNDL*> channel{nullptr};
    std::mutex lock;
    // All bytes read so far, in arrival order, appended by the io thread under `lock`.
    std::vector<uint8_t> stream;
    // Set only when KrIORx returns a negative value, never reset.
    std::atomic<bool> ended{false};
    // Records each event class ReadStream handled, after the reads for that event finish.
    Events events;
    // Takes the lock so the test thread can poll while the io thread appends.
    size_t Size() {
        std::lock_guard<std::mutex> hold(lock);
        return stream.size();
    }
};

// Runs on the io thread for each event. It reads until KrIORx returns 0, then stops until the next
// event, or until it returns a negative value: the channel then counts as ended and is taken off
// the event list, so no more callbacks arrive for it.
void ReadStream(void* argument, uint32_t eventClass) {
    auto* r = static_cast<StreamReader*>(argument);
    KRIO_HNDL* channel = r->channel.load();
    if (!channel) return;
    // Reads larger than the buffer simply take more turns of the loop.
    uint8_t bytes[8192];
    for (;;) {
        int got = KrIORx(channel, bytes, sizeof bytes);
        if (got < 0) {
            r->ended = true;
            KrIOEventListRemove(channel);
            break;
        }
        if (got == 0) break;
        // The lock is held only for the append, not across KrIRx, so a reader of Size() never
        // waits on the socket.
        std::lock_guard<std::mutex> hold(r->lock);
        r->stream.insert(r->stream.end(), bytes, bytes + got);
    }
    r->events.Add(eventClass);
}

// A listening channel whose accepted connections are read by StreamReaders.
struct Listener {
    std::atomic<KRIO_HNDL*> passive{nullptr};
    // The interest each accepted channel is cloned with. Tests set it to 0 before Listen so the
    // far end reads nothing and the sender's kernel buffers and ring fill.
    std::atomic<uint32_t> cloneInterest{KRIO_READABLE};
    std::mutex lock;
    // unique_ptr keeps each StreamReader at a fixed address while the vector grows, since that
    // address is the callback argument the io thread holds. Readers accumulate across the test,
    // one per accepted connection.
    std::vector<std::unique_ptr<StreamReader>> accepted;
    StreamReader* Accepted(size_t i) {
        std::lock_guard<std::mutex> hold(lock);
        // Null until the index exists and the reader's channel is stored.
        return i < accepted.size() && accepted[i]->channel.load() ? accepted[i].get() : nullptr;
    }
};

// Called on the io thread for the listening channel. A readable event there means a connection
// waits, and KrIOClone turns it into a new channel read by its own StreamReader; every other event
// class is ignored.
void AcceptStream(void* argument, uint32_t eventClass) {
    auto* l = static_cast<Listener*>(argument);
    if (eventClass != KRIO_READABLE) return;
    // Created before the clone because its address is the clone's callback argument.
    auto reader = std::make_unique<StreamReader>();
    KRIO_HNDL* clone = KrIOClone(l->passive.load(), ReadStream, reader.get(), l->cloneInterest.load());
    // An ASSERT in a void function only returns from it, failing the test without stopping it.
    ASSERT_NE(clone, nullptr);
    // Stored before the reader is published, so Accepted never hands out a reader without a
    // channel.
    reader->channel = clone;
    std::lock_guard<std::mutex> hold(l->lock);
    l->accepted.push_back(std::move(reader));
}

KRIO_HNDL* Listen(Listener* listener) {
    // Port 0 asks for a wildcard port, which tests expect from the TCP range. The all-zero remote
    // is the wildcard remote a passive channel must give.
    sockaddr_in local = Loopback(0), anyRemote{};
    anyRemote.sin_family = AF_INET;
    KRIO_HNDL* passive =
        KrIOOpen(KRIO_PASSIVE, KRIO_TYPE_TCP, &local, &anyRemote, AcceptStream, listener, KRIO_READABLE, nullptr, 0);
    // Published for AcceptStream, which clones from it.
    listener->passive = passive;
    return passive;
}

// A timeoutMs of 0 passes no options, so the channel keeps its connect time-out; the options test
// reads 30000 for such a channel. Without a reader there is no callback and interest is 0.
KRIO_HNDL* Connect(const sockaddr_in& remote, StreamReader* reader, uint32_t timeoutMs = 0) {
    sockaddr_in local = Loopback(0);
    KRIO_OPTION timeout[] = {{KRIO_OPT_CONNECT_TIMEOUT, timeoutMs}};
    KRIO_HNDL* channel = KrIOOpen(KRIO_ACTIVE, KRIO_TYPE_TCP, &local, &remote, reader ? ReadStream : nullptr, reader,
                                  reader ? (uint32_t)KRIO_READABLE : 0u, timeout, timeoutMs ? 1 : 0);
    // Stores null when the open failed.
    if (reader) reader->channel = channel;
    return channel;
}

// `length` goes in as the buffer size and comes back as the bytes filled. These are 16 bytes of
// leading words and then 4 per TCP statistic, so statistic n sits at word 4 + n. The 16-word
// buffer holds up to 12 statistics.
uint32_t TcpStatistic(KRIO_HNDL* channel, int word) {
    uint32_t words[16] = {};
    uint32_t length = sizeof words;
    EXPECT_EQ(KrIOStatisticsGet(channel, words, &length), 0);
    EXPECT_EQ(length, 16u + KRTCP_STATISTICS * 4);
    return words[4 + word];
}

int NoDelayOf(SOCKET s) {
    // -1 stays if getsockopt fails, so a failed query never passes as 0 or 1.
    int on = -1;
    socklen_t length = sizeof on;
    getsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, &length);
    return on;
}

// Handlers may still be running on the io thread when a close returns: what they write into
// lives in the fixture, so it outlasts TearDown, which stops that thread.
class Tcp : public kio::Transport {
protected:
    // Both live as long as the fixture, past TearDown; a test may change listener.cloneInterest
    // before calling Listen.
    Listener listener;
    StreamReader reader;
};

TEST_F(Tcp, AnActiveOpenConnectsAndKeepsTheCallersCallback) {
    KRIO_HNDL* passive = Listen(&listener);
    ASSERT_NE(passive, nullptr);
    // Listen asked for port 0, so the port was chosen from the range.
    EXPECT_GE(PortOf(passive->local), 8050);
    EXPECT_LT(PortOf(passive->local), 9000) << "a wildcard port from the TCP range";
    KRIO_HNDL* active = Connect(passive->local, &reader);
    ASSERT_NE(active, nullptr);
    KRIO_CBF callback;
    void* argument;
    uint32_t interest;
    // Callback, argument and interest come back exactly as Connect passed them to KrIOOpen.
    KrIOCallbackGet(active, &callback, &argument, &interest);
    EXPECT_EQ(callback, ReadStream);
    EXPECT_EQ(argument, &reader);
    EXPECT_EQ(interest, (uint32_t)KRIO_READABLE);
    EXPECT_EQ(NoDelayOf(active->socket), 1);
    KRTLADDR local{}, remote{};
    // Index 0 asks for the local address and 1 for the remote.
    ASSERT_EQ(KrIOGetTlAddr(active, &local, 0), 0);
    ASSERT_EQ(KrIOGetTlAddr(active, &remote, 1), 0);
    EXPECT_EQ(local.family, KRTL_TCP);
    EXPECT_NE(local.port, 0);
    // Both ports are in network order, so they compare without conversion.
    EXPECT_EQ(remote.port, passive->local.sin_port);

    // Accepting happens on the io thread, after the connect has returned.
    ASSERT_TRUE(kio::WaitUntil([&] { return listener.Accepted(0) != nullptr; }));
    StreamReader* far = listener.Accepted(0);
    // The accepted channel's remote is the active channel's local: the two ends of one connection.
    EXPECT_EQ(far->channel.load()->remote.sin_port, active->local.sin_port);
    ASSERT_EQ(KrIOTx(active, "hello", 5), 5);
    ASSERT_EQ(KrIOTx(far->channel.load(), "world!", 6), 6);
    // Lengths show every byte arrived; the contents are compared afterwards.
    ASSERT_TRUE(kio::WaitUntil([&] { return far->Size() == 5 && reader.Size() == 6; }));
    EXPECT_EQ(std::string(far->stream.begin(), far->stream.end()), "hello");
    EXPECT_EQ(std::string(reader.stream.begin(), reader.stream.end()), "world!");

    // The peer closing: the reader gets -1.
    KrIOClose(active);
    ASSERT_TRUE(kio::WaitUntil([&] { return far->ended.load(); }));
    // The far end is closed only after it has seen the end, then the listener.
    KrIOClose(far->channel.load());
    KrIOClose(passive);
}

TEST_F(Tcp, ASmallMessageOnAnIdleConnectionLeavesFromTheCallersThread) {
    KRIO_HNDL* passive = Listen(&listener);
    ASSERT_NE(passive, nullptr);
    KRIO_HNDL* active = Connect(passive->local, nullptr);
    ASSERT_NE(active, nullptr);
    ASSERT_TRUE(kio::WaitUntil([&] { return listener.Accepted(0) != nullptr; }));
    std::vector<uint8_t> m = Message(1, 100);
    ASSERT_EQ(KrIOTx(active, m.data(), 100), 100);
    ASSERT_TRUE(kio::WaitUntil([&] { return listener.Accepted(0)->Size() == 100; }));
    // One send call, one queued message, and a highest fill of the message's 100 bytes: the
    // message went through the ring and left in a single send.
    EXPECT_EQ(TcpStatistic(active, KRTCP_SEND_CALLS), 1u);
    EXPECT_EQ(TcpStatistic(active, KRTCP_BYTES_SENT), 100u);
    EXPECT_EQ(TcpStatistic(active, KRTCP_MESSAGES_QUEUED), 1u);
    EXPECT_EQ(TcpStatistic(active, KRTCP_HIGHEST_FILL), 100u);
    EXPECT_EQ(TcpStatistic(active, KRTCP_UNUSED), 0u);
    EXPECT_EQ(NoDelayOf(active->socket), 1) << "the transmit thread was never woken";
    // The receiving channel counts the same 100 bytes on its own side.
    EXPECT_EQ(TcpStatistic(listener.Accepted(0)->channel.load(), KRTCP_BYTES_RECEIVED), 100u);
    KrIOClose(active);
    KrIOClose(listener.Accepted(0)->channel.load());
    KrIOClose(passive);
}

TEST_F(Tcp, TheRingRefusesTooLongAndTooManyMessagesAndKeepsTheRestWhole) {
    listener.cloneInterest = 0; // the far end does not read yet
    KRIO_HNDL* passive = Listen(&listener);
    ASSERT_NE(passive, nullptr);
    KRIO_HNDL* active = Connect(passive->local, nullptr);
    ASSERT_NE(active, nullptr);
    ASSERT_TRUE(kio::WaitUntil([&] { return listener.Accepted(0) != nullptr; }));

    // One byte over the 4096-byte default ring. It is refused with -1 and KRERR_PARAM, unlike a
    // full ring's 0.
    std::vector<uint8_t> tooLong(4097);
    // Cleared first, so the error checked comes from this call alone.
    KrErrorSet(KRERR_NONE);
    EXPECT_EQ(KrIOTx(active, tooLong.data(), 4097), -1);
    EXPECT_EQ(KrErrorGet(), KRERR_PARAM);
    EXPECT_EQ(TraceCount("TCPTxV recvd message too long -- total length 4097 (max 4096)"), 1);

    // Messages go until the ring is full; a refused one leaves no trace in it.
    std::vector<uint8_t> expected;
    // A refused message is retried with the same number, since `number` only grows on success, so
    // the expected stream has no gaps. Three refusals are required before filling counts as done.
    // Sizes run 1000, 1300 … 2800 and then repeat; number 7 gives 1000 again, all within 4096.
    uint32_t number = 0, refused = 0;
    while (refused < 3) {
        std::vector<uint8_t> m = Message(number, 1000 + number % 7 * 300);
        // Two pieces, 10 bytes and the rest, so the gathered send must join them into one message.
        KRIOVEC pieces[] = {{m.data(), 10}, {m.data() + 10, (uint32_t)m.size() - 10}};
        int result = KrIOTxV(active, pieces, 2);
        // 0 with KRERR_TCP_TX means the ring had no room for the whole message, and none of it was
        // queued.
        if (result == 0) {
            EXPECT_EQ(KrErrorGet(), KRERR_TCP_TX);
            ++refused;
            continue;
        }
        ASSERT_EQ(result, (int)m.size());
        expected.insert(expected.end(), m.begin(), m.end());
        ++number;
        // Stops a test whose ring never refuses from looping forever.
        ASSERT_LT(number, 100000u) << "the ring never filled";
    }
    EXPECT_LE(TcpStatistic(active, KRTCP_HIGHEST_FILL), 4096u);
    // Only accepted messages are counted as queued; the refused ones are not.
    EXPECT_EQ(TcpStatistic(active, KRTCP_MESSAGES_QUEUED), number);

    // The far end reads: everything accepted arrives once, in order.
    StreamReader* far = listener.Accepted(0);
    // The channel gets the reader's callback and interest, and is then taken off and put back on
    // the event list; only after that is it read.
    KrIOCallbackSet(far->channel.load(), ReadStream, far, KRIO_READABLE);
    KrIOEventListRemove(far->channel.load());
    ASSERT_EQ(KrIOEventListAdd(far->channel.load()), 0);
    // `>=`, so any surplus or repeated bytes still fail the comparison that follows.
    ASSERT_TRUE(kio::WaitUntil([&] { return far->Size() >= expected.size(); }));
    {
        // The io thread may still be appending.
        std::lock_guard<std::mutex> hold(far->lock);
        EXPECT_EQ(far->stream, expected);
    }
    // The transmit thread counts what a send took after the call returns, so the far end may
    // have read the bytes first: the count is waited for, then checked.
    EXPECT_TRUE(kio::WaitUntil([&] { return TcpStatistic(active, KRTCP_BYTES_SENT) >= expected.size(); }));
    EXPECT_EQ(TcpStatistic(active, KRTCP_BYTES_SENT), expected.size());
    KrIOClose(active);
    KrIOClose(far->channel.load());
    KrIOClose(passive);
}

TEST_F(Tcp, ARefusedConnectFailsAtOnce) {
    RawSocket notListening(SOCK_STREAM);
    KrErrorSet(KRERR_NONE);
    // The socket is bound but not listening, so the connect is refused. The 60-second time-out is
    // far longer than the test, so a quick failure cannot be a time-out.
    EXPECT_EQ(Connect(notListening.address, nullptr, 60000), nullptr);
    EXPECT_EQ(KrErrorGet(), KRERR_IO);
    EXPECT_EQ(TraceCount("connect failed tcp/0x7f000001/0x" + [&] {
                  char hex[8];
                  // The port appears in lowercase hex without padding: port 8123 gives "1fbb".
                  std::snprintf(hex, sizeof hex, "%x", PortOf(notListening.address));
                  return std::string(hex);
              }() + ": 10061."),
              1)
        << Trace();
    EXPECT_EQ(TraceCount("timed out"), 0) << "a refusal is not a time-out";
    // The refusal also ends the open with this closing line.
    EXPECT_EQ(TraceCount("Local Initiator Handle Open failed."), 1);
}

TEST_F(Tcp, AConnectIntoABlackHoleTimesOutAsConfigured) {
    // A listener with a backlog of 0 holds one connection; later connects get no answer.
    RawSocket hole(SOCK_STREAM);
    ASSERT_EQ(listen(hole.fd, 0), 0);
    int filler = socket(AF_INET, SOCK_STREAM, 0);
    // This `connect` goes through the override, which passes it on because no port is chosen.
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&hole.address), sizeof hole.address), 0);
    KrErrorSet(KRERR_NONE);
    // 300 ms, and both the "after 300 msecs" line and the "to " line are written exactly once.
    EXPECT_EQ(Connect(hole.address, nullptr, 300), nullptr);
    EXPECT_EQ(KrErrorGet(), KRERR_IO);
    EXPECT_EQ(TraceCount("connect timed out after 300 msecs"), 1);
    EXPECT_EQ(TraceCount("connect timed out to "), 1);
    close(filler);
}

TEST_F(Tcp, AWildcardRemoteIsRefusedAtOnce) {
    RawSocket listener(SOCK_STREAM);
    ASSERT_EQ(listen(listener.fd, 4), 0);
    sockaddr_in anyAddress = listener.address, anyPort = listener.address;
    anyAddress.sin_addr.s_addr = 0;
    anyPort.sin_port = 0;
    // One remote has only its address wildcarded and the other only its port; each alone is
    // refused with KRERR_PARAM.
    for (const sockaddr_in& remote : {anyAddress, anyPort}) {
        KrErrorSet(KRERR_NONE);
        EXPECT_EQ(Connect(remote, nullptr, 60000), nullptr);
        EXPECT_EQ(KrErrorGet(), KRERR_PARAM);
    }
    // Two, one for each refused remote.
    EXPECT_EQ(TraceCount("Active channel cannot specify Wildcard remote TCP/IP address."), 2);
    sockaddr_in local = Loopback(0);
    // The reverse rule: a passive channel given a specific remote is refused as well.
    EXPECT_EQ(KrIOOpen(KRIO_PASSIVE, KRIO_TYPE_TCP, &local, &listener.address, nullptr, nullptr, 0, nullptr, 0),
              nullptr);
    EXPECT_EQ(KrErrorGet(), KRERR_PARAM) << "and a listening one towards a specific remote";
    EXPECT_EQ(TraceCount("Passive channel must specify Wildcardremote TCP/IP address."), 1);
    pollfd pending{listener.fd, POLLIN, 0};
    // With a zero time-out, poll returns 0 when nothing waits to be accepted: no refused open
    // reached the listener.
    EXPECT_EQ(poll(&pending, 1, 0), 0) << "no connection was made";
}

TEST_F(Tcp, AConnectWhoseAddressIsInUseIsMadeAgainOnANewPortUpToFiveTimes) {
    RawSocket far(SOCK_STREAM);
    ASSERT_EQ(listen(far.fd, 8), 0);
    RawSocket taken(SOCK_STREAM); // its port is free again once it closes: a fixed local port
    // The port a closed socket had is free to bind again, giving a fixed local port for the third
    // case.
    const uint16_t fixedPort = PortOf(taken.address);
    close(taken.fd);
    taken.fd = -1;
    // "in use twice": a wildcard port is rebound after each answer and the third connect succeeds.
    // "always in use": five rebinds and six answered connects, then the unique-port failure. On a
    // fixed port there is no rebinding, and the one answered connect fails the open.
    struct Case {
        const char* what;
        uint16_t localPort; // 0: a wildcard port, from the TCP range
        int inUse;          // connects answered "address in use"
        bool opens;
        int rebindLines;
        const char* failure; // the closing line of a failed open
    } cases[] = {
        {"in use twice", 0, 2, true, 2, nullptr},
        {"always in use", 0, 100, false, 5, "failed to bind to a unique port (5 tries) tcp/0x7f000001/0x"},
        {"in use on a fixed port", fixedPort, 100, false, 0, "connect failed tcp/0x7f000001/0x"},
    };
    char farPort[8];
    // The far port in lowercase hex, as it ends the failure lines.
    std::snprintf(farPort, sizeof farPort, "%x", PortOf(far.address));
    for (const Case& c : cases) {
        // Trace lines add up across cases, so each case counts only what it adds.
        const int rebindsBefore = TraceCount(" in use, rebinding");
        const int failuresBefore = c.failure ? TraceCount(std::string(c.failure) + farPort + ": 10048.") : 0;
        {
            std::lock_guard<std::mutex> hold(g_InUseLock);
            g_InUseLocalPorts.clear();
        }
        // The budget is set before the port, so a matching connect never sees the port without its
        // budget.
        g_InUseLeft = c.inUse;
        g_InUsePort = PortOf(far.address);
        sockaddr_in local = Loopback(c.localPort);
        KRIO_OPTION timeout[] = {{KRIO_OPT_CONNECT_TIMEOUT, 60000}};
        KrErrorSet(KRERR_NONE);
        KRIO_HNDL* channel =
            KrIOOpen(KRIO_ACTIVE, KRIO_TYPE_TCP, &local, &far.address, nullptr, nullptr, 0, timeout, 1);
        // Cleared right after the open, so an unused budget (94 of 100 in the second case) cannot
        // reach later connects.
        g_InUsePort = 0;
        std::vector<uint16_t> tried;
        {
            std::lock_guard<std::mutex> hold(g_InUseLock);
            tried = g_InUseLocalPorts;
        }
        EXPECT_EQ(channel != nullptr, c.opens) << c.what;
        EXPECT_EQ(TraceCount(" in use, rebinding") - rebindsBefore, c.rebindLines) << c.what;
        // An opened channel had exactly `inUse` connects answered; its last connect went to the
        // system and was not recorded. A failed one had one more answered connect than rebind
        // lines: 5 + 1 = 6 in the second case, and 0 + 1 = 1 in the third.
        const size_t connects = c.opens ? (size_t)c.inUse : (size_t)c.rebindLines + 1;
        EXPECT_EQ(tried.size(), connects) << c.what << ": connects answered \"in use\"";
        // On a fixed local port every try rebinds that same port; on a wildcard one each try's
        // port lies in 8050..8999.
        for (uint16_t port : tried) {
            if (c.localPort) {
                EXPECT_EQ(port, c.localPort) << c.what;
            } else {
                EXPECT_GE(port, 8050) << c.what;
                EXPECT_LT(port, 9000) << c.what << ": each try binds a port of the TCP range";
            }
        }
        if (channel) {
            EXPECT_EQ(NoDelayOf(channel->socket), 1) << c.what << ": connected";
            EXPECT_GE(PortOf(channel->local), 8050) << c.what;
            KrIOClose(channel);
        } else {
            EXPECT_EQ(KrErrorGet(), KRERR_IO) << c.what;
            // The closing line must name the far port and the in-use result.
            EXPECT_EQ(TraceCount(std::string(c.failure) + farPort + ": 10048.") - failuresBefore, 1)
                << c.what << "\n" << Trace();
        }
    }
}

TEST_F(Tcp, AResetMidStreamEndsTheConnectionAndTheSenderSurvives) {
    RawSocket far(SOCK_STREAM);
    ASSERT_EQ(listen(far.fd, 4), 0);
    // Threads of other channels may exist already, so the count is taken relative to this value.
    const uint32_t before = TCPTxThreadsRunning();
    KRIO_HNDL* active = Connect(far.address, &reader);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(TCPTxThreadsRunning(), before + 1);
    // The raw listener accepts by hand, so the test controls how the far side closes.
    int accepted = accept(far.fd, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    std::vector<uint8_t> m = Message(0, 3000);
    ASSERT_EQ(KrIOTx(active, m.data(), 3000), 3000);
    // Linger on with a zero time is the standard way to make close send a reset instead of an
    // orderly shutdown.
    linger hard{1, 0};
    setsockopt(accepted, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(accepted); // a reset
    ASSERT_TRUE(kio::WaitUntil([&] { return reader.ended.load(); })) << "the reader gets -1";
    // Transmits go on without a signal ending the process; the thread fails and ends, and the
    // channel then only queues until the ring is full.
    int result = 1;
    // Capped so a sender that never refuses cannot hang the test; the loop stops at the first 0.
    for (int i = 0; i < 100000 && result != 0; ++i) result = KrIOTx(active, m.data(), 3000);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(KrErrorGet(), KRERR_TCP_TX);
    ASSERT_TRUE(kio::WaitUntil([&] { return TCPTxThreadsRunning() == before; }));
    // The failure is reported once, by the thread as it ends.
    EXPECT_EQ(TraceCount("failed to send, closing transmit"), 1);
    KrIOClose(active);
}

TEST_F(Tcp, EveryTransmitThreadEndsWithItsChannel) {
    const uint32_t before = TCPTxThreadsRunning();
    KRIO_HNDL* passive = Listen(&listener);
    ASSERT_NE(passive, nullptr);
    KRIO_HNDL* active = Connect(passive->local, &reader);
    ASSERT_NE(active, nullptr);
    ASSERT_TRUE(kio::WaitUntil([&] { return listener.Accepted(0) != nullptr; }));
    // One transmit thread each for the listening, connected and accepted channels.
    EXPECT_EQ(TCPTxThreadsRunning(), before + 3) << "listening, connected and accepted";
    // A thread busy with a backlog ends as well.
    std::vector<uint8_t> m = Message(3, 4000);
    // 50 messages of 4000 bytes into a 4096-byte ring; most are refused, and the results are
    // ignored. The point is a thread still holding queued data when the channel closes.
    for (int i = 0; i < 50; ++i) KrIOTx(active, m.data(), 4000);
    KrIOClose(active);
    KrIOClose(listener.Accepted(0)->channel.load());
    KrIOClose(passive);
    EXPECT_TRUE(kio::WaitUntil([&] { return TCPTxThreadsRunning() == before; }));
}

TEST_F(Tcp, ModuleCleanupReturnsOnlyWhenTheThreadsOfClosedChannelsHaveEnded) {
    // Closed channels' transmit threads end on their own after the close; one that outlived the
    // module would still write the trace (and use the platform) after the library was done. Each
    // round leaves a thread blocked on a peer that reads nothing, closes everything and cleans up.
    listener.cloneInterest = 0;
    const uint32_t before = TCPTxThreadsRunning();
    std::vector<uint8_t> m = Message(0, 3000);
    for (int round = 0; round < 10; ++round) {
        // Round 0 uses the module as the test found it; later rounds start it again after the
        // previous cleanup.
        if (round > 0) KrIOModuleInit();
        KRIO_HNDL* passive = Listen(&listener);
        ASSERT_NE(passive, nullptr);
        KRIO_HNDL* active = Connect(passive->local, nullptr);
        ASSERT_NE(active, nullptr);
        // `accepted` keeps the readers of earlier rounds, so this round's connection is at index
        // `round`.
        ASSERT_TRUE(kio::WaitUntil([&] { return listener.Accepted(round) != nullptr; }));
        // Sends until three refusals, so the ring is full and the thread is stuck on a peer that
        // reads nothing.
        for (int refused = 0; refused < 3;) refused += KrIOTx(active, m.data(), 3000) == 0 ? 1 : 0;
        KrIOClose(active);
        KrIOClose(listener.Accepted(round)->channel.load());
        KrIOClose(passive);
        KrIOModuleCleanup();
        // Checked at once, without waiting: cleanup must itself have waited for the closed
        // channels' threads.
        EXPECT_EQ(TCPTxThreadsRunning(), before) << "round " << round;
    }
}

TEST_F(Tcp, ChannelAndProtocolOptions) {
    KRIO_HNDL* passive = Listen(&listener);
    ASSERT_NE(passive, nullptr);
    KRIO_HNDL* active = Connect(passive->local, nullptr);
    ASSERT_NE(active, nullptr);
    struct Get {
        uint32_t id;
        uint32_t value;
        int result;
    } gets[] = {{KRIO_TCP_IOCBUF_SIZE, 4096, 0}, {KRIO_TCP_SNDBUF_SIZE, 8192, 0}, {KRIO_TCP_RCVBUF_SIZE, 8192, 0},
                {KRIO_TCP_PORT_RANGE, 0, 1}, {KRIO_OPT_CONNECT_TIMEOUT, 30000, 0}};
    for (const Get& g : gets) {
        uint32_t value = 0;
        EXPECT_EQ(KrIOOptionGet(active, g.id, &value), g.result) << std::hex << g.id;
        if (g.result == 0) {
            EXPECT_EQ(value, g.value) << std::hex << g.id;
        }
    }
    struct Set {
        uint32_t id, value;
        int result;
        // 0 means the value is not read back.
        uint32_t after; // the option's value afterwards
    } sets[] = {
        {KRIO_TCP_IOCBUF_SIZE, 8192, 0, 8192}, {KRIO_TCP_IOCBUF_SIZE, 0, 1, 8192},
        {KRIO_TCP_SNDBUF_SIZE, 16384, 0, 16384}, {KRIO_TCP_RCVBUF_SIZE, 0, 0, 0},
        {KRIO_TCP_PORT_RANGE, 1, 1, 0}, {0x7777, 1, 0, 0},
    };
    for (const Set& s : sets) {
        KRIO_OPTION option[] = {{s.id, s.value}};
        EXPECT_EQ(KrIOOptionsSet(active, option, 1), s.result) << std::hex << s.id << " " << s.value;
        uint32_t value = 0;
        if (s.after) {
            ASSERT_EQ(KrIOOptionGet(active, s.id, &value), 0);
            EXPECT_EQ(value, s.after) << std::hex << s.id;
        }
    }
    EXPECT_EQ(TraceCount("Cannot resize IOCBuf to 0 bytes"), 1);
    EXPECT_EQ(TraceCount("Unknown option 0x50000."), 1);
    // A receive buffer of 0 goes to the socket, which takes its smallest size instead.
    uint32_t rcvbuf = 0xDEAD;
    ASSERT_EQ(KrIOOptionGet(active, KRIO_TCP_RCVBUF_SIZE, &rcvbuf), 0);
    EXPECT_EQ(rcvbuf, 0u);
    EXPECT_EQ(TraceCount("]: Changed receive buffer size from 8192 to 0"), 1) << Trace();
    int kernel = 0;
    socklen_t kernelLength = sizeof kernel;
    ASSERT_EQ(getsockopt(active->socket, SOL_SOCKET, SO_RCVBUF, &kernel, &kernelLength), 0);
    EXPECT_LT(kernel, 2 * 8192) << "the socket's buffer is below what 8192 bytes gave it";
    std::vector<uint8_t> m = Message(9, 6000);
    // 6000 bytes would exceed the old 4096-byte ring but fit the 8192 set above.
    EXPECT_EQ(KrIOTx(active, m.data(), 6000), 6000) << "a larger ring takes larger messages";
    KrIOClose(active);
    ASSERT_TRUE(kio::WaitUntil([&] { return listener.Accepted(0) != nullptr; }));
    KrIOClose(listener.Accepted(0)->channel.load());
    KrIOClose(passive);

    // Handle 0 sets protocol-wide defaults, which only channels opened afterwards take. An unknown
    // id here fails with KRERR_NO_ENTRY.
    struct Protocol {
        uint32_t id, value;
        int result;
        uint32_t error;
    } protocol[] = {
        {KRIO_TCP_IOCBUF_SIZE, 2048, 0, KRERR_NONE}, {KRIO_TCP_IOCBUF_SIZE, 0, 1, KRERR_PARAM},
        {KRIO_TCP_SNDBUF_SIZE, 4096, 0, KRERR_NONE}, {0x50009, 1, 1, KRERR_NO_ENTRY},
        {KRIO_TCP_PORT_RANGE, KrPortRange(20000, 100), 0, KRERR_NONE},
    };
    for (const Protocol& p : protocol) {
        KrErrorSet(KRERR_NONE);
        EXPECT_EQ(KrIOOptionSet(0, KRIO_TYPE_TCP, p.id, p.value), p.result) << std::hex << p.id;
        EXPECT_EQ(KrErrorGet(), p.error) << std::hex << p.id;
        uint32_t value = 0;
        if (p.result == 0) {
            ASSERT_EQ(KrIOProtococolOptionsGet(0, KRIO_TYPE_TCP, p.id, &value), 0);
            EXPECT_EQ(value, p.value);
        }
    }
    EXPECT_EQ(TraceCount("Set default TCP transmit buffer size from 4096 to 2048"), 1);
    // New channels take the new defaults.
    Listener second;
    KRIO_HNDL* small = Listen(&second);
    ASSERT_NE(small, nullptr);
    EXPECT_GE(PortOf(small->local), 20000);
    EXPECT_LT(PortOf(small->local), 20100);
    uint32_t value = 0;
    ASSERT_EQ(KrIOOptionGet(small, KRIO_TCP_IOCBUF_SIZE, &value), 0);
    EXPECT_EQ(value, 2048u);
    KrIOClose(small);
    // The defaults are process-wide, so they are put back for the tests that follow.
    KRIO_OPTION defaults[] = {{KRIO_TCP_IOCBUF_SIZE, 4096}, {KRIO_TCP_SNDBUF_SIZE, 8192},
                              {KRIO_TCP_PORT_RANGE, KRIO_PORT_RANGE_DEFAULT}};
    EXPECT_EQ(KrIOOptionsSetV(0, KRIO_TYPE_TCP, defaults, 3), 0);
}

TEST_F(Tcp, ARingHoldingMoreThanANewSizeIsNotShrunk) {
    listener.cloneInterest = 0;
    KRIO_HNDL* passive = Listen(&listener);
    ASSERT_NE(passive, nullptr);
    KRIO_HNDL* active = Connect(passive->local, nullptr);
    ASSERT_NE(active, nullptr);
    std::vector<uint8_t> m = Message(0, 3000);
    // A refused send only says the ring was full at that moment: the transmit thread
    // may still be moving a message into the kernel. The peer reads nothing, so once the
    // kernel's buffers are full nothing more leaves; wait until three readings 100 ms
    // apart see no byte sent and the ring still refusing, so the ring stays full.
    // Readings can still be fooled by a transmit thread that did not run for that long: a shrink
    // that went through shows the ring had emptied after all, so the ring is grown back, filled
    // and tried again (a ring that is shrunk while it holds more would fail every try).
    KRIO_OPTION shrink[] = {{KRIO_TCP_IOCBUF_SIZE, 1024}}, grow[] = {{KRIO_TCP_IOCBUF_SIZE, 4096}};
    // 1 means the shrink was refused.
    int shrunk = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        uint32_t sent = 0;
        for (int still = 0; still < 3;) {
            // Sends until the ring refuses a message.
            while (KrIOTx(active, m.data(), 3000) != 0) {
            }
            uint32_t now = TcpStatistic(active, KRTCP_BYTES_SENT);
            // Counts consecutive readings with no new bytes sent; any change starts the count
            // again. Readings 9000, 12000, 12000, 12000, 12000 give 0, 0, 1, 2, 3.
            still = now == sent ? still + 1 : 0;
            sent = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        shrunk = KrIOOptionsSet(active, shrink, 1);
        if (shrunk == 1) break;
        // A shrink that went through left a 1024-byte ring; it is grown back to 4096 so the next
        // attempt fills the same size.
        ASSERT_EQ(KrIOOptionsSet(active, grow, 1), 0);
    }
    EXPECT_EQ(shrunk, 1) << "queued bytes would be cut";
    uint32_t value = 0;
    ASSERT_EQ(KrIOOptionGet(active, KRIO_TCP_IOCBUF_SIZE, &value), 0);
    // A refused shrink leaves the size it had.
    EXPECT_EQ(value, 4096u);
    EXPECT_EQ(TraceCount("Failed to resize IOCBuf to 1024 bytes"), 1);
    KrIOClose(active);
    ASSERT_TRUE(kio::WaitUntil([&] { return listener.Accepted(0) != nullptr; }));
    KrIOClose(listener.Accepted(0)->channel.load());
    KrIOClose(passive);
}

// ---- the ring buffer ----

class TcpRing : public kio::Transport {};

TEST_F(TcpRing, WrapsTakesBackAndResizes) {
    KRIOCBUF ring;
    // Ten bytes of room. The positions in the comments below count from the storage start.
    ASSERT_EQ(KrIOCBufCreate(&ring, 10), 0);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(KrIOCBufAppend(&ring, bytes, 7), 7u);
    uint8_t out[16] = {};
    EXPECT_EQ(KrIOCBufRead(&ring, out, 5), 5u); // 6 7 left at positions 5..6
    EXPECT_EQ(KrIOCBufAppend(&ring, bytes + 7, 5), 5u); // 8 9 10 | 11 12 wrapped
    const uint8_t* data = nullptr;
    EXPECT_EQ(KrIOCBufContig(&ring, &data), 5u) << "up to the storage end";
    EXPECT_EQ(data[0], 6);
    EXPECT_EQ(KrIOCBufUsed(&ring), 7u);
    // Seven of ten used, so only three fit; they go into positions 2..4, after 11 and 12.
    EXPECT_EQ(KrIOCBufAppend(&ring, bytes, 5), 3u) << "only the room that is left";
    // Takes back the newest bytes, so the ring again holds only 6 to 10.
    KrIOCBufTakeBack(&ring, 3 + 2); // across the wrap: 11 12 and the three just put in
    EXPECT_EQ(KrIOCBufUsed(&ring), 5u);
    EXPECT_EQ(KrIOCBufRead(&ring, out, 16), 5u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{6, 7, 8, 9, 10}));
    EXPECT_EQ(KrIOCBufContig(&ring, &data), 0u);
    EXPECT_EQ(ring.readPos, ring.start) << "an emptied ring starts again at the storage start";
    EXPECT_EQ(ring.writePos, ring.start);

    EXPECT_EQ(KrIOCBufAppend(&ring, bytes, 10), 10u);
    // When the read and write positions are equal, a full ring still reports 10 contiguous bytes,
    // which tells it apart from an empty one.
    EXPECT_EQ(KrIOCBufContig(&ring, &data), 10u) << "full, not empty";
    uint32_t lost = 99;
    ASSERT_EQ(KrIOCBufResize(&ring, 16, &lost), 0);
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(KrIOCBufAppend(&ring, bytes + 10, 2), 2u);
    // 12 bytes held and room for 4: the newest 8 are dropped.
    ASSERT_EQ(KrIOCBufResize(&ring, 4, &lost), 0);
    EXPECT_EQ(lost, 8u);
    EXPECT_EQ(TraceCount("from 16 to 4, lost 8 bytes"), 1);
    EXPECT_EQ(KrIOCBufRead(&ring, out, 16), 4u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 3, 4})) << "the oldest are kept";
    KrIOCBufDestroy(&ring);
}

// ---- two processes ----

class TcpTwoProcesses : public ::testing::Test {};

std::string Address(uint16_t port) {
    // Host and port in the form the child tools take as an address.
    return "127.0.0.1:" + std::to_string(port);
}

TEST_F(TcpTwoProcesses, TenThousandMessagesArriveInOrderAndIntact) {
    struct Case {
        const char* what;
        std::vector<std::string> proxyRules; // empty: no proxy
        const char* maxLength;
    } cases[] = {
        {"direct", {}, "4000"},
        {"through the proxy in one-byte writes", {"split"}, "100"},
    };
    for (const Case& c : cases) {
        // An echoing peer on its own listening port. In the proxy case the sender connects to the
        // proxy's port instead, and the proxy forwards to the echo.
        kio::Child echo(kio::ToolPath("krpeer"), {"echo", "tcp"});
        uint16_t port = echo.ListeningPort();
        ASSERT_NE(port, 0) << c.what;
        std::unique_ptr<kio::Child> proxy;
        if (!c.proxyRules.empty()) {
            std::vector<std::string> arguments{"tcp", Address(port)};
            arguments.insert(arguments.end(), c.proxyRules.begin(), c.proxyRules.end());
            proxy = std::make_unique<kio::Child>(kio::ToolPath("krfault"), arguments);
            port = proxy->ListeningPort();
            ASSERT_NE(port, 0) << c.what;
        }
        // The sender is told the address, a count of 10000 messages, and the case's longest
        // message length.
        kio::Child sender(kio::ToolPath("krpeer"), {"send", "tcp", Address(port), "10000", "17", c.maxLength});
        EXPECT_EQ(sender.Wait(), 0) << c.what << "\n" << sender.Output() << sender.Errors();
        EXPECT_NE(sender.Output().find("sent 10000 messages, received 10000 intact"), std::string::npos)
            << c.what << "\n" << sender.Output();
        if (proxy) {
            // The proxy is told to quit and its input is closed before waiting for its exit.
            proxy->Send("quit");
            proxy->CloseInput();
            EXPECT_EQ(proxy->Wait(), 0);
        }
        // Closing its input is what ends the echo peer here.
        echo.CloseInput();
        EXPECT_EQ(echo.Wait(), 0) << echo.Errors();
    }
}

TEST_F(TcpTwoProcesses, BackPressureWhileTheProxyStallsLosesAndRepeatsNothing) {
    kio::Child echo(kio::ToolPath("krpeer"), {"echo", "tcp"});
    const uint16_t port = echo.ListeningPort();
    ASSERT_NE(port, 0);
    kio::Child proxy(kio::ToolPath("krfault"), {"tcp", Address(port), "stall:c2s"});
    const uint16_t proxyPort = proxy.ListeningPort();
    ASSERT_NE(proxyPort, 0);
    kio::Child sender(kio::ToolPath("krpeer"), {"send", "tcp", Address(proxyPort), "3000", "23", "4000"});
    // Resume is sent only after the sender has reported a full ring, so the ring filled during the
    // stall.
    EXPECT_NE(sender.LineStartingWith("krpeer: ring full at message"), "") << "the ring filled while stalled";
    proxy.Send("resume c2s");
    EXPECT_EQ(sender.Wait(), 0) << sender.Output() << sender.Errors();
    EXPECT_NE(sender.Output().find("sent 3000 messages, received 3000 intact"), std::string::npos) << sender.Output();
    proxy.Send("quit");
    proxy.CloseInput();
    EXPECT_EQ(proxy.Wait(), 0);
    EXPECT_NE(proxy.Errors().find("krfault: resumed c2s"), std::string::npos);
    echo.CloseInput();
    EXPECT_EQ(echo.Wait(), 0);
}

TEST_F(TcpTwoProcesses, AResetMidStreamEndsTheConnectionCleanly) {
    kio::Child echo(kio::ToolPath("krpeer"), {"echo", "tcp"});
    const uint16_t port = echo.ListeningPort();
    ASSERT_NE(port, 0);
    kio::Child proxy(kio::ToolPath("krfault"), {"tcp", Address(port), "reset:c2s>20000"});
    const uint16_t proxyPort = proxy.ListeningPort();
    ASSERT_NE(proxyPort, 0);
    kio::Child sender(kio::ToolPath("krpeer"), {"send", "tcp", Address(proxyPort), "5000", "29", "4000"});
    // Exit code 3 is the expected ending; a process killed by a signal would not return it.
    EXPECT_EQ(sender.Wait(), 3) << "not killed by a signal\n" << sender.Output() << sender.Errors();
    EXPECT_NE(sender.Output().find("krpeer: connection ended (read -1)"), std::string::npos) << sender.Output();
    // After the reset the sender's transmit threads have all ended, and further transmits only
    // queue.
    EXPECT_NE(sender.Output().find("transmit queue-only after the connection ended (transmit threads running: 0)"),
              std::string::npos)
        << sender.Output();
    EXPECT_EQ(sender.Output().find("damaged"), std::string::npos);
    // The echo side, reading through the proxy, also sees its channel end with -1.
    EXPECT_NE(echo.LineStartingWith("krpeer: channel ended (read -1)"), "") << "the reading side gets -1";
    proxy.Send("quit");
    proxy.CloseInput();
    EXPECT_EQ(proxy.Wait(), 0);
    EXPECT_NE(proxy.Errors().find("reset"), std::string::npos) << proxy.Errors();
    echo.CloseInput();
    EXPECT_EQ(echo.Wait(), 0);
}

TEST_F(TcpTwoProcesses, AConnectToAProxyThatNeverAcceptsTimesOut) {
    RawSocket unused(SOCK_STREAM);
    // The proxy is aimed at a port where nothing listens and is told never to accept, so the
    // sender's connect towards it gets no answer.
    kio::Child proxy(kio::ToolPath("krfault"), {"tcp", Address(PortOf(unused.address)), "noaccept"});
    const uint16_t proxyPort = proxy.ListeningPort();
    ASSERT_NE(proxyPort, 0);
    kio::Child sender(kio::ToolPath("krpeer"), {"send", "tcp", Address(proxyPort), "10", "1", "100", "500"});
    // Exit code 4 goes with a failed open; the sender reports it on its output.
    EXPECT_EQ(sender.Wait(), 4) << sender.Output() << sender.Errors();
    EXPECT_NE(sender.Output().find("open failed (KrErrno 0x30003)"), std::string::npos) << sender.Output();
    proxy.Send("quit");
    proxy.CloseInput();
    EXPECT_EQ(proxy.Wait(), 0);
}

}  // namespace
