// The UDP back end: messages cut into datagrams of 512 bytes, datagrams read back as a byte stream
// with their boundaries told to the reader, oversize, empty and short datagrams sent by hand, a
// new source reaching its clone in the same event, the port search, options and statistics, and
// datagrams lost on the way (through krfault) seen by the reader as short datagrams, a burst
// read one datagram per event.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "krerrno.h"
#include "krioinet.h"
#include "krlog.h"
#include "transport_fixture.h"

namespace {

using kio::Events;
using kio::Loopback;
using kio::PortOf;
using kio::RawSocket;

// Byte i is i*13 + (i >> 8) + salt, cut to eight bits. For example, byte 1 is 13 + salt and byte
// 256 is 1 + salt. The i >> 8 term keeps the bytes from repeating every 256, and each salt gives
// different contents, so pieces and datagrams sent side by side can be told apart in a joined
// stream.
std::vector<uint8_t> Pattern(size_t size, uint8_t salt = 0) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = (uint8_t)(i * 13 + (i >> 8) + salt);
    return bytes;
}

// Reads a datagram channel in pieces of `piece` bytes and notes, after each read, where the
// reader stands in its datagram.
struct DatagramReader {
    // Set by the opener only after KrIOOpen or KrIOClone returns, and loaded on the io thread in
    // ReadDatagram, hence atomic.
    std::atomic<KRIO_HNDL*> channel{nullptr};
    // The length asked of each KrIORx call; tests set it below, at or above a datagram's size to
    // choose how a datagram is split between reads.
    uint32_t piece = 100;
    // Guards stream, marks and results, which the io thread fills while the test thread reads
    // them.
    std::mutex lock;
    std::vector<uint8_t> stream;
    // One mark per read that returned bytes, describing the datagram that read came from.
    std::vector<KRIO_RXMARK> marks;
    // Every KrIORx result, including the zero or negative one that ends a callback's loop, so
    // tests can check how a read failed.
    std::vector<int> results;
    // Added to once per callback, after the reads, so a test that waits for n events finds the
    // reads of all n callbacks already recorded.
    Events events;
};

// Reads in pieces until a read returns nothing or the mark shows the current datagram fully read.
// So each readable event consumes at most one datagram and then leaves the channel to announce the
// next.
void ReadDatagram(void* argument, uint32_t eventClass) {
    auto* r = static_cast<DatagramReader*>(argument);
    KRIO_HNDL* channel = r->channel.load();
    std::vector<uint8_t> bytes(r->piece);
    {
        std::lock_guard<std::mutex> hold(r->lock);
        for (;;) {
            int got = KrIORx(channel, bytes.data(), r->piece);
            r->results.push_back(got);
            // A zero or negative result is recorded in results but adds nothing to stream or
            // marks.
            if (got <= 0) break;
            r->stream.insert(r->stream.end(), bytes.begin(), bytes.begin() + got);
            KRIO_RXMARK mark{};
            EXPECT_EQ(KrIORxMark(channel, &mark), 0);
            r->marks.push_back(mark);
            if (mark.left == 0) break; // the datagram is read: wait for the next event
        }
    }
    // Outside the reader's lock, so a waiter woken by Add can take that lock at once.
    r->events.Add(eventClass);
}

KRIO_HNDL* OpenActive(const sockaddr_in& remote, DatagramReader* reader, const KRIO_OPTION* options = nullptr,
                      uint32_t count = 0) {
    sockaddr_in local = Loopback(0);
    KRIO_HNDL* channel = KrIOOpen(KRIO_ACTIVE, KRIO_TYPE_UDP, &local, &remote, reader ? ReadDatagram : nullptr, reader,
                                  reader ? (uint32_t)KRIO_READABLE : 0u, options, count);
    // Stored after open returns; ReadDatagram loads it atomically.
    if (reader) reader->channel = channel;
    return channel;
}

// One blocking recv per expected datagram, returning each size and appending the bytes to all. A
// receive error stops early, so the returned list is shorter. The 2048-byte buffer is larger than
// the 512-byte datagrams, so this side never cuts one.
std::vector<size_t> ReceiveDatagrams(const RawSocket& s, size_t count, std::vector<uint8_t>* all) {
    std::vector<size_t> sizes;
    for (size_t i = 0; i < count; ++i) {
        uint8_t buffer[2048];
        ssize_t got = recv(s.fd, buffer, sizeof buffer, 0);
        if (got < 0) break;
        sizes.push_back((size_t)got);
        all->insert(all->end(), buffer, buffer + got);
    }
    return sizes;
}

// Returns words[4 + word]: the back-end counters are indexed four words into the statistics block.
// The block is zeroed first, so a failed get yields 0.
uint32_t UdpStatistic(KRIO_HNDL* channel, int word) {
    uint32_t words[16] = {};
    uint32_t length = sizeof words;
    EXPECT_EQ(KrIOStatisticsGet(channel, words, &length), 0);
    return words[4 + word];
}

struct Listener;
Listener* g_listener = nullptr; // the passive channel's callback reaches its listener here

class Udp : public kio::Transport {
protected:
    // The base TearDown stops the io thread first, so no AcceptDatagram can still read g_listener
    // when it is cleared.
    void TearDown() override {
        kio::Transport::TearDown();
        g_listener = nullptr;
    }
};

TEST_F(Udp, AMessageLeavesAsDatagramsOf512AndARemainder) {
    RawSocket peer(SOCK_DGRAM);
    KRIO_HNDL* channel = OpenActive(peer.address, nullptr);
    ASSERT_NE(channel, nullptr);
    // Each case gives the entry sizes of one gather write and the datagram sizes that must arrive.
    // For example, 100+1000+200 = 1300 bytes leave as 512, 512 and 276. Entries are joined before
    // cutting (256+256+1 gives 512 then 1), and empty entries add nothing ({0,3,0} gives one
    // 3-byte datagram).
    struct Case {
        std::vector<uint32_t> pieces; // the vector's entries
        std::vector<size_t> datagrams;
    } cases[] = {
        {{100, 1000, 200}, {512, 512, 276}},
        {{1}, {1}},
        {{511}, {511}},
        {{512}, {512}},
        {{256, 256, 1}, {512, 1}},
        {{1024}, {512, 512}},
        {{0, 3, 0}, {3}},
    };
    // Totals over all cases, since the channel's counters run for its whole life.
    uint32_t bytesSent = 0, datagramsSent = 0;
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> parts;
        std::vector<KRIOVEC> vector;
        std::vector<uint8_t> whole;
        uint8_t salt = 0;
        for (uint32_t size : c.pieces) {
            parts.push_back(Pattern(size, salt++));
            whole.insert(whole.end(), parts.back().begin(), parts.back().end());
        }
        for (auto& p : parts) vector.push_back(KRIOVEC{p.data(), (uint32_t)p.size()});
        // KrIOTxV returns the total byte count of all entries.
        ASSERT_EQ(KrIOTxV(channel, vector.data(), (uint32_t)vector.size()), (int)whole.size());
        std::vector<uint8_t> received;
        // The byte total is printed to tell which case failed.
        EXPECT_EQ(ReceiveDatagrams(peer, c.datagrams.size(), &received), c.datagrams) << whole.size();
        EXPECT_EQ(received, whole);
        bytesSent += (uint32_t)whole.size();
        datagramsSent += (uint32_t)c.datagrams.size();
    }
    EXPECT_EQ(UdpStatistic(channel, KRUDP_BYTES_SENT), bytesSent);
    EXPECT_EQ(UdpStatistic(channel, KRUDP_DGRAMS_SENT), datagramsSent);
    KrIOClose(channel);
}

TEST_F(Udp, TheReaderGetsTheBytesOfEachDatagramInOrderAndWhereItEnds) {
    RawSocket peer(SOCK_DGRAM);
    // Kept by the fixture, because the io thread may still be inside ReadDatagram when the channel
    // closes.
    DatagramReader& reader = Keep<DatagramReader>();
    reader.piece = 200;
    KRIO_HNDL* channel = OpenActive(peer.address, &reader);
    ASSERT_NE(channel, nullptr);
    // Sent by hand as three datagrams of 512, 512 and 276 bytes, cut where a 1300-byte message
    // would be cut.
    std::vector<uint8_t> message = Pattern(1300);
    const size_t cuts[] = {0, 512, 1024, 1300};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(sendto(peer.fd, message.data() + cuts[i], cuts[i + 1] - cuts[i], 0,
                         reinterpret_cast<const sockaddr*>(&channel->local), sizeof channel->local),
                  (ssize_t)(cuts[i + 1] - cuts[i]));
        // Waiting for each event before the next send keeps each datagram in its own callback.
        ASSERT_TRUE(reader.events.AtLeast((size_t)i + 1));
    }
    std::lock_guard<std::mutex> hold(reader.lock);
    EXPECT_EQ(reader.stream, message);
    // Reads of 200 stop at each datagram's end: 200 200 112 | 200 200 112 | 200 76.
    struct Mark {
        uint32_t left, length, full, count;
    } expected[] = {{312, 512, 1, 1}, {112, 512, 1, 1}, {0, 512, 1, 1}, {312, 512, 1, 2},
                    {112, 512, 1, 2}, {0, 512, 1, 2},   {76, 276, 0, 3},  {0, 276, 0, 3}};
    ASSERT_EQ(reader.marks.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(reader.marks[i].left, expected[i].left) << i;
        EXPECT_EQ(reader.marks[i].length, expected[i].length) << i;
        EXPECT_EQ(reader.marks[i].full, expected[i].full) << i;
        EXPECT_EQ(reader.marks[i].count, expected[i].count) << i;
        EXPECT_EQ(reader.marks[i].truncated, 0u) << i;
    }
    KrIOClose(channel);
}

// Datagrams that arrive together may be taken from the socket in one receive, after which select
// no longer announces them: a reader that reads one datagram per readable event still gets every
// one, once and in order.
TEST_F(Udp, ABurstReachesAReaderOfOneDatagramPerEventWholeAndInOrder) {
    RawSocket peer(SOCK_DGRAM);
    DatagramReader& reader = Keep<DatagramReader>();
    // 600 is more than the largest datagram sent here (469 bytes), so each read takes a whole
    // datagram and its mark shows 0 left at once.
    reader.piece = 600;
    KRIO_HNDL* channel = OpenActive(peer.address, &reader);
    ASSERT_NE(channel, nullptr);
    // Bursts of every length up to 16: whichever receive ends a burst with datagrams left over,
    // they must reach the reader without another datagram arriving after them.
    std::vector<uint8_t> expected;
    std::vector<uint32_t> lengths;
    for (size_t burst = 1; burst <= 16; ++burst) {
        for (size_t i = 0; i < burst; ++i) {
            // Sizes run 1, 13, 25 ... 469 and then repeat every 40 datagrams: 1 + (n % 40) * 12.
            // The salt is the datagram's number, so reordering shows in the stream.
            const std::vector<uint8_t> datagram = Pattern(1 + lengths.size() % 40 * 12, (uint8_t)lengths.size());
            ASSERT_EQ(sendto(peer.fd, datagram.data(), datagram.size(), 0,
                             reinterpret_cast<const sockaddr*>(&channel->local), sizeof channel->local),
                      (ssize_t)datagram.size());
            expected.insert(expected.end(), datagram.begin(), datagram.end());
            lengths.push_back((uint32_t)datagram.size());
        }
        // Every datagram of a burst must be read before the next burst is sent. A datagram left
        // over in the channel would otherwise be carried to the reader by the next burst's
        // arrival.
        ASSERT_TRUE(kio::WaitUntil([&] {
            std::lock_guard<std::mutex> hold(reader.lock);
            return reader.marks.size() >= lengths.size();
        })) << "burst of " << burst << ": " << reader.marks.size() << " of " << lengths.size() << " datagrams read";
    }
    std::lock_guard<std::mutex> hold(reader.lock);
    EXPECT_EQ(reader.stream, expected);
    ASSERT_EQ(reader.marks.size(), lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(reader.marks[i].length, lengths[i]) << i;
        // Datagram numbers count from 1 across all bursts.
        EXPECT_EQ(reader.marks[i].count, i + 1) << i;
    }
    EXPECT_EQ(UdpStatistic(channel, KRUDP_DGRAMS_RECEIVED), (uint32_t)lengths.size());
    KrIOClose(channel);
}

TEST_F(Udp, OversizeEmptyAndShortDatagramsByHand) {
    RawSocket peer(SOCK_DGRAM);
    DatagramReader& reader = Keep<DatagramReader>();
    // Larger than any datagram here, so any cut comes from the channel's 512-byte buffer, not from
    // the reader.
    reader.piece = 2048;
    KRIO_HNDL* channel = OpenActive(peer.address, &reader);
    ASSERT_NE(channel, nullptr);
    struct Case {
        const char* what;
        size_t size;
        int result;         // of the read
        uint32_t truncated; // mark, when bytes came
    } cases[] = {
        {"oversize: cut to the buffer and counted", 600, 512, 1},
        {"empty: a failure, nothing delivered", 0, -1, 0},
        {"a partial header", 3, 3, 0},
        {"the largest datagram", 65507, 512, 1},
        {"exactly the buffer", 512, 512, 0},
    };
    size_t n = 0;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Pattern(c.size, (uint8_t)n);
        ASSERT_EQ(sendto(peer.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&channel->local),
                         sizeof channel->local),
                  (ssize_t)c.size)
            << c.what;
        // One event per datagram, the empty one included.
        ASSERT_TRUE(reader.events.AtLeast(++n)) << c.what;
        std::lock_guard<std::mutex> hold(reader.lock);
        EXPECT_EQ(reader.results.back(), c.result) << c.what;
        if (c.result > 0) {
            EXPECT_EQ(reader.marks.back().truncated, c.truncated) << c.what;
            // The bytes just delivered must be the head of what was sent, result bytes long.
            EXPECT_EQ(std::vector<uint8_t>(reader.stream.end() - c.result, reader.stream.end()),
                      std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.result))
                << c.what;
        }
    }
    // The two cut datagrams are 600 and 65507 bytes long.
    EXPECT_EQ(UdpStatistic(channel, KRUDP_TRUNCATED), 2u);
    // Four of the five datagrams count as received; the empty one does not.
    EXPECT_EQ(UdpStatistic(channel, KRUDP_DGRAMS_RECEIVED), 4u);
    // Counts bytes delivered, not bytes sent: 512 + 3 + 512 + 512 = 1539.
    EXPECT_EQ(UdpStatistic(channel, KRUDP_BYTES_RECEIVED), 512u + 3 + 512 + 512);
    EXPECT_EQ(TraceCount("UDPActiveRx: Truncated datagram."), 2);
    EXPECT_EQ(TraceCount("0 byte datagram"), 1);
    EXPECT_EQ(TraceCount("Receive of next datagram failed."), 1);
    KrIOClose(channel);
}

TEST_F(Udp, ADatagramSizeGivenAtOpenCutsLongerOnes) {
    RawSocket peer(SOCK_DGRAM);
    DatagramReader& reader = Keep<DatagramReader>();
    reader.piece = 2048;
    // A datagram size of 100 given at open replaces the channel's 512.
    KRIO_OPTION size[] = {{KRIO_UDP_DATAGRAM_SIZE, 100}};
    KRIO_HNDL* channel = OpenActive(peer.address, &reader, size, 1);
    ASSERT_NE(channel, nullptr);
    uint32_t value = 0;
    ASSERT_EQ(KrIOOptionGet(channel, KRIO_UDP_DATAGRAM_SIZE, &value), 0);
    EXPECT_EQ(value, 100u);
    std::vector<uint8_t> bytes = Pattern(150);
    sendto(peer.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&channel->local),
           sizeof channel->local);
    ASSERT_TRUE(reader.events.AtLeast(1));
    std::lock_guard<std::mutex> hold(reader.lock);
    // The 150-byte datagram is delivered as 100 bytes and flagged as truncated.
    EXPECT_EQ(reader.results[0], 100);
    EXPECT_EQ(reader.marks[0].truncated, 1u);
    KrIOClose(channel);

    // Each refused option makes the open fail with KRERR_PARAM: a size of 0, a size of 70000, and
    // a TCP option given to a UDP channel.
    struct Refused {
        KRIO_OPTION option;
    } refused[] = {{{KRIO_UDP_DATAGRAM_SIZE, 0}}, {{KRIO_UDP_DATAGRAM_SIZE, 70000}}, {{KRIO_TCP_IOCBUF_SIZE, 100}}};
    for (const Refused& r : refused) {
        // Reset first, so the check sees only this open's error.
        KrErrorSet(KRERR_NONE);
        EXPECT_EQ(OpenActive(peer.address, nullptr, &r.option, 1), nullptr) << std::hex << r.option.id;
        EXPECT_EQ(KrErrorGet(), KRERR_PARAM);
    }
    // The option given to the UDP back end leaves exactly one trace line.
    EXPECT_EQ(TraceCount("UDPsOptionsSetInternal[]: Unknown session option 0x50001."), 1);
}

// ---- a passive channel and its clones ----

struct Listener {
    // Set after open returns and read on the io thread by AcceptDatagram.
    std::atomic<KRIO_HNDL*> passive{nullptr};
    std::mutex lock;
    // unique_ptr keeps each reader at a fixed address as the vector grows, because its clone's
    // callback holds that address.
    std::vector<std::unique_ptr<DatagramReader>> clones;
    std::atomic<int> accepts{0};
};

// Runs on the passive channel's readable event, which comes only for a datagram from a source with
// no clone yet. The clone made here takes ReadDatagram, and the datagram that caused the event
// reaches it.
void AcceptDatagram(void*, uint32_t eventClass) {
    ASSERT_EQ(eventClass, KRIO_READABLE);
    auto reader = std::make_unique<DatagramReader>();
    reader->piece = 2048;
    // g_listener is used because the passive channel is opened with a null callback argument.
    KRIO_HNDL* clone = KrIOClone(g_listener->passive.load(), ReadDatagram, reader.get(), KRIO_READABLE);
    ASSERT_NE(clone, nullptr);
    // Set after KrIOClone returns; ReadDatagram loads it atomically.
    reader->channel = clone;
    // The test thread reads clones under the same lock.
    std::lock_guard<std::mutex> hold(g_listener->lock);
    g_listener->clones.push_back(std::move(reader));
    g_listener->accepts++;
}

TEST_F(Udp, TheFirstDatagramOfANewSourceReachesItsNewClone) {
    Listener& listener = Keep<Listener>();
    g_listener = &listener;
    // A remote with only the family set, so the passive channel takes datagrams from any source.
    sockaddr_in local = Loopback(0), anyRemote{};
    anyRemote.sin_family = AF_INET;
    KRIO_HNDL* passive =
        KrIOOpen(KRIO_PASSIVE, KRIO_TYPE_UDP, &local, &anyRemote, AcceptDatagram, nullptr, KRIO_READABLE, nullptr, 0);
    ASSERT_NE(passive, nullptr);
    listener.passive = passive;
    RawSocket a(SOCK_DGRAM), b(SOCK_DGRAM);
    auto send = [&](const RawSocket& from, const std::string& text) {
        ASSERT_EQ(sendto(from.fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&passive->local),
                         sizeof passive->local),
                  (ssize_t)text.size());
    };
    auto clone = [&](size_t i) {
        std::lock_guard<std::mutex> hold(listener.lock);
        // Null until the accept for that source has run.
        return i < listener.clones.size() ? listener.clones[i].get() : nullptr;
    };
    send(a, "hello from a");
    ASSERT_TRUE(kio::WaitUntil([&] { return clone(0) && clone(0)->events.Count() == 1; }));
    send(a, "again from a");
    // A second datagram from a goes to a's clone; no second accept happens for it.
    ASSERT_TRUE(clone(0)->events.AtLeast(2));
    send(b, "hello from b");
    ASSERT_TRUE(kio::WaitUntil([&] { return clone(1) && clone(1)->events.Count() == 1; }));
    EXPECT_EQ(listener.accepts.load(), 2) << "one accept per source";
    {
        std::lock_guard<std::mutex> hold(clone(0)->lock);
        EXPECT_EQ(std::string(clone(0)->stream.begin(), clone(0)->stream.end()), "hello from aagain from a");
    }
    {
        std::lock_guard<std::mutex> hold(clone(1)->lock);
        EXPECT_EQ(std::string(clone(1)->stream.begin(), clone(1)->stream.end()), "hello from b");
    }
    KRIO_HNDL* toA = clone(0)->channel.load();
    EXPECT_EQ(toA->remote.sin_port, a.address.sin_port);
    // The clone has no socket of its own and shares the passive socket, bound to the same port.
    EXPECT_EQ(toA->socket, INVALID_SOCKET) << "a clone has no socket of its own";
    EXPECT_EQ(PortOf(toA->local), PortOf(passive->local));

    // A clone answers through the passive socket.
    ASSERT_EQ(KrIOTx(toA, "answer", 6), 6);
    char answer[16] = {};
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ASSERT_EQ(recvfrom(a.fd, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 6);
    EXPECT_STREQ(answer, "answer");
    // The answer leaves from the passive channel's port.
    EXPECT_EQ(from.sin_port, passive->local.sin_port);
    EXPECT_EQ(KrIOTx(passive, "no", 2), -1) << "a passive channel does not transmit";
    EXPECT_EQ(KrErrorGet(), KRERR_BAD_DATA);
    // Cloning a clone is refused with KRERR_PARAM.
    EXPECT_EQ(KrIOClone(toA, nullptr, nullptr, 0), nullptr) << "only a passive channel is cloned";
    EXPECT_EQ(KrErrorGet(), KRERR_PARAM);

    // Closing the passive channel first leaves the clones able to answer until they close.
    KRIO_HNDL* toB = clone(1)->channel.load();
    // The passive channel is closed while two clones still use its socket; the trace notes the
    // remaining clones.
    KrIOClose(passive);
    EXPECT_EQ(TraceCount("still has cloned active channels"), 1);
    // b's clone can still send after the passive channel has closed.
    EXPECT_EQ(KrIOTx(toB, "late", 4), 4);
    ASSERT_EQ(recv(b.fd, answer, sizeof answer, 0), 4);
    KrIOClose(toA);
    KrIOClose(toB);
}

// ---- binding ----

// Four free ports in a row, held by test sockets; false when none are found.
bool HoldFourPorts(std::vector<std::unique_ptr<RawSocket>>* held, uint16_t* first) {
    // The starting base depends on the process id, so that test processes running side by side
    // search different ports. For example, pid 1003 gives 42000 + 3*8 = 42024. The base then steps
    // by 8 below 60000.
    for (uint16_t base = (uint16_t)(42000 + (getpid() % 500) * 8); base < 60000; base += 8) {
        // Releases the ports held for a base that failed part way through.
        held->clear();
        for (uint16_t p = base; p < base + 4; ++p) {
            // Each port is first checked with a throwaway bind, then held by a RawSocket bound to
            // it.
            int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a = Loopback(p);
            bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(s);
            if (!ok) break;
            held->push_back(std::make_unique<RawSocket>(SOCK_DGRAM, p));
        }
        if (held->size() == 4) {
            *first = base;
            return true;
        }
    }
    return false;
}

TEST_F(Udp, TheWildcardPortIsSearchedThroughTheRangeOnce) {
    std::vector<std::unique_ptr<RawSocket>> held;
    uint16_t first = 0;
    ASSERT_TRUE(HoldFourPorts(&held, &first));
    // The wildcard search is limited to the four held ports, so it can find none free.
    ASSERT_EQ(KrIOOptionSet(0, KRIO_TYPE_UDP, KRIO_UDP_PORT_RANGE, KrPortRange(first, 4)), 0);
    sockaddr_in local = Loopback(0), anyRemote{};
    anyRemote.sin_family = AF_INET;
    KrErrorSet(KRERR_NONE);
    EXPECT_EQ(KrIOOpen(KRIO_PASSIVE, KRIO_TYPE_UDP, &local, &anyRemote, nullptr, nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(KrErrorGet(), KRERR_SOCKET);
    EXPECT_EQ(TraceCount("KrIOInetBind: Unable to find a port to bind (base=" + std::to_string(first) + ", extent=4"), 1);
    // Each of the four ports is tried exactly once.
    EXPECT_EQ(TraceCount("tried 4 ports"), 1) << "each port once";

    // Frees the last and then the first port in turn. Each open must find that single free port.
    // The port is held again after the close, so the next round again has exactly one free port.
    for (int freed : {3, 0}) {
        uint16_t port = (uint16_t)(first + freed);
        held[(size_t)freed].reset();
        KRIO_HNDL* channel =
            KrIOOpen(KRIO_PASSIVE, KRIO_TYPE_UDP, &local, &anyRemote, nullptr, nullptr, 0, nullptr, 0);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(PortOf(channel->local), port) << "the one free port is found";
        KrIOClose(channel);
        held[(size_t)freed] = std::make_unique<RawSocket>(SOCK_DGRAM, port);
    }
    // The port range applies to the whole protocol, so it is restored for the tests that follow.
    ASSERT_EQ(KrIOOptionSet(0, KRIO_TYPE_UDP, KRIO_UDP_PORT_RANGE, KRIO_PORT_RANGE_DEFAULT), 0);
}

TEST_F(Udp, AnExplicitPortIsBoundAsItIs) {
    RawSocket taken(SOCK_DGRAM);
    sockaddr_in local = taken.address, anyRemote{};
    anyRemote.sin_family = AF_INET;
    // An explicit port that is already taken fails at once with KRERR_SOCKET.
    EXPECT_EQ(KrIOOpen(KRIO_PASSIVE, KRIO_TYPE_UDP, &local, &anyRemote, nullptr, nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(KrErrorGet(), KRERR_SOCKET);
    EXPECT_EQ(TraceCount("which was already in use"), 1);
    sockaddr_in specificRemote = taken.address;
    local = Loopback(0);
    EXPECT_EQ(KrIOOpen(KRIO_PASSIVE, KRIO_TYPE_UDP, &local, &specificRemote, nullptr, nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(KrErrorGet(), KRERR_PARAM) << "a passive channel listens to any remote";
    EXPECT_EQ(KrIOOpen(KRIO_ACTIVE, KRIO_TYPE_UDP, &local, &anyRemote, nullptr, nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(KrErrorGet(), KRERR_PARAM) << "an active channel needs a specific remote";
}

TEST_F(Udp, ABindErrorOtherThanInUseEndsTheSearchAtOnce) {
    // An address that is not this machine's: the first bind fails, and no other port is tried.
    sockaddr_in foreign = Loopback(0), anyRemote{};
    // With an address that is not local, the bind fails for a reason other than "in use".
    foreign.sin_addr.s_addr = inet_addr("192.0.2.1");
    anyRemote.sin_family = AF_INET;
    EXPECT_EQ(KrIOOpen(KRIO_PASSIVE, KRIO_TYPE_UDP, &foreign, &anyRemote, nullptr, nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(KrErrorGet(), KRERR_SOCKET);
    EXPECT_EQ(TraceCount("KrIOInetBind: bind of 192.0.2.1:"), 1);
    // Exactly one attempt is made, and the open then fails.
    EXPECT_EQ(TraceCount("failed unexpectedly, 1 attempt, error 10049"), 1);
    EXPECT_EQ(TraceCount("UDPPassiveOpen"), 1);
    EXPECT_EQ(TraceCount("Remote Initiator Handle Open failed."), 1);
}

TEST_F(Udp, ARefusedDatagramReadsAsNothing) {
    // Nothing listens at the remote port: the system's refusal comes back to the connected socket.
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    // Binding and then closing gives a port with no socket bound to it.
    sockaddr_in closed = Loopback(0);
    socklen_t length = sizeof closed;
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&closed), sizeof closed), 0);
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&closed), &length), 0);
    close(s);
    DatagramReader& reader = Keep<DatagramReader>();
    KRIO_HNDL* channel = OpenActive(closed, &reader);
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(KrIOTx(channel, "anyone?", 7), 7);
    ASSERT_TRUE(reader.events.AtLeast(1));
    {
        std::lock_guard<std::mutex> hold(reader.lock);
        // The refusal that comes back to the connected socket is read as 0 bytes, not as a
        // failure, and is traced as a refusal.
        EXPECT_EQ(reader.results[0], 0);
    }
    EXPECT_EQ(TraceCount("UDP \"connection\" refused."), 1);
    EXPECT_EQ(TraceCount("Failed to read datagram"), 0);
    KrIOClose(channel);
}

TEST_F(Udp, ProtocolAndChannelOptions) {
    // Settings on the protocol (handle 0), each with its return value and the error left behind. A
    // port range starting at 0, running past 65535 (65530 + 10), or of extent 0 is refused with
    // KRERR_PARAM. A range of 30000 with extent 20 is accepted.
    struct Case {
        uint32_t id, value;
        int result;
        uint32_t error;
    } protocolSets[] = {
        {KRIO_UDP_DATAGRAM_SIZE, 1024, 1, KRERR_NONE},
        {0x60007, 1, 1, KRERR_NO_ENTRY},
        {KRIO_UDP_PORT_RANGE, KrPortRange(0, 10), 1, KRERR_PARAM},
        {KRIO_UDP_PORT_RANGE, KrPortRange(65530, 10), 1, KRERR_PARAM},
        {KRIO_UDP_PORT_RANGE, KrPortRange(30000, 0), 1, KRERR_PARAM},
        {KRIO_UDP_PORT_RANGE, KrPortRange(30000, 20), 0, KRERR_NONE},
    };
    for (const Case& c : protocolSets) {
        KrErrorSet(KRERR_NONE);
        EXPECT_EQ(KrIOOptionSet(0, KRIO_TYPE_UDP, c.id, c.value), c.result) << std::hex << c.id << " " << c.value;
        EXPECT_EQ(KrErrorGet(), c.error) << std::hex << c.id << " " << c.value;
    }
    uint32_t value = 0;
    ASSERT_EQ(KrIOProtococolOptionsGet(0, KRIO_TYPE_UDP, KRIO_UDP_PORT_RANGE, &value), 0);
    EXPECT_EQ(value, KrPortRange(30000, 20));
    ASSERT_EQ(KrIOProtococolOptionsGet(0, KRIO_TYPE_UDP, KRIO_UDP_DATAGRAM_SIZE, &value), 0);
    // The protocol's datagram size still reads 512, although setting 1024 above returned 1.
    EXPECT_EQ(value, 512u);
    KRIO_OPTION stopsAtUnknown[] = {{KRIO_UDP_PORT_RANGE, KrPortRange(31000, 5)}, {0x99, 0},
                                    {KRIO_UDP_PORT_RANGE, KrPortRange(32000, 5)}};
    // Stops at the unknown id: it returns 1 with KRERR_NO_ENTRY. The first entry is applied and
    // the third is not, so the range reads 31000/5.
    EXPECT_EQ(KrIOOptionsSetV(0, KRIO_TYPE_UDP, stopsAtUnknown, 3), 1);
    EXPECT_EQ(KrErrorGet(), KRERR_NO_ENTRY);
    ASSERT_EQ(KrIOProtococolOptionsGet(0, KRIO_TYPE_UDP, KRIO_UDP_PORT_RANGE, &value), 0);
    EXPECT_EQ(value, KrPortRange(31000, 5));
    ASSERT_EQ(KrIOOptionSet(0, KRIO_TYPE_UDP, KRIO_UDP_PORT_RANGE, KRIO_PORT_RANGE_DEFAULT), 0);

    RawSocket peer(SOCK_DGRAM);
    KRIO_HNDL* channel = OpenActive(peer.address, nullptr);
    ASSERT_NE(channel, nullptr);
    KRIO_OPTION onChannel[] = {{KRIO_UDP_DATAGRAM_SIZE, 100}};
    // Returns 1 for a datagram size set on an open channel.
    EXPECT_EQ(KrIOOptionsSet(channel, onChannel, 1), 1);
    KRIO_OPTION range[] = {{KRIO_UDP_PORT_RANGE, 1}};
    // A port range set on a channel is refused with KRERR_PARAM.
    EXPECT_EQ(KrIOOptionsSet(channel, range, 1), 1);
    EXPECT_EQ(KrErrorGet(), KRERR_PARAM);
    KRIO_OPTION others[] = {{KRIO_OPT_CONNECT_TIMEOUT, 900}, {0x50001, 5}};
    // Ids that the UDP back end does not handle itself return 0, and one of them is traced as
    // unimplemented.
    EXPECT_EQ(KrIOOptionsSet(channel, others, 2), 0) << "other ids pass by the back end";
    EXPECT_EQ(KrIOOptionGet(channel, 0x60000, &value), 1);
    EXPECT_EQ(TraceCount("Attempted to set UDP option receive buffer (unimplemented)"), 1);
    uint32_t words[8];
    // 32 bytes, less than the 16 words (64 bytes) UdpStatistic passes, so the get returns 1 and is
    // traced.
    uint32_t length = 16 + 16;
    EXPECT_EQ(KrIOStatisticsGet(channel, words, &length), 1);
    EXPECT_EQ(TraceCount("UDPStatisticsGet"), 1);
    KrIOClose(channel);
}

// ---- datagrams lost on the way ----

// Through the proxy, which drops the second datagram from the client: the reader sees the first
// message's head (a full datagram) and then its tail (a short datagram) with nothing between, and
// can tell from the marks that the message was broken. The next message starts a datagram.
TEST_F(Udp, ALostDatagramShowsAsAMessageEndingEarly) {
    DatagramReader& reader = Keep<DatagramReader>();
    reader.piece = 2048;
    sockaddr_in local = Loopback(0), anyRemote{};
    anyRemote.sin_family = AF_INET;
    Listener& listener = Keep<Listener>();
    g_listener = &listener;
    KRIO_HNDL* passive =
        KrIOOpen(KRIO_PASSIVE, KRIO_TYPE_UDP, &local, &anyRemote, AcceptDatagram, nullptr, KRIO_READABLE, nullptr, 0);
    ASSERT_NE(passive, nullptr);
    listener.passive = passive;
    // The proxy drops the second client-to-server datagram and sends the fifth one twice.
    kio::Child proxy(kio::ToolPath("krfault"),
                     {"udp", "127.0.0.1:" + std::to_string(PortOf(passive->local)), "drop:c2s#2", "dup:c2s#5"});
    const uint16_t proxyPort = proxy.ListeningPort();
    ASSERT_NE(proxyPort, 0);
    KRIO_HNDL* sender = OpenActive(Loopback(proxyPort), nullptr);
    ASSERT_NE(sender, nullptr);
    std::vector<uint8_t> first = Pattern(1300, 1), second = Pattern(600, 2);
    ASSERT_EQ(KrIOTx(sender, first.data(), 1300), 1300);  // datagrams 1 2 3
    ASSERT_EQ(KrIOTx(sender, second.data(), 600), 600);  // datagrams 4 5 (5 twice)
    auto clone = [&]() -> DatagramReader* {
        std::lock_guard<std::mutex> hold(listener.lock);
        return listener.clones.empty() ? nullptr : listener.clones[0].get();
    };
    // On timeout the proxy is told to quit and is reaped before the test fails, so the child does
    // not outlive it.
    if (!kio::WaitUntil([&] { return clone() && clone()->events.Count() >= 5; })) {
        proxy.Send("quit");
        proxy.CloseInput();
        proxy.Wait();
        FAIL() << "events " << (clone() ? clone()->events.Count() : 0) << "; proxy: " << proxy.Errors();
    }
    {
        std::lock_guard<std::mutex> hold(clone()->lock);
        std::vector<std::pair<uint32_t, uint32_t>> seen;
        for (const KRIO_RXMARK& m : clone()->marks) seen.emplace_back(m.length, m.full);
        // 1300 bytes leave as 512, 512 and 276, and 600 bytes as 512 and 88. With datagram 2
        // dropped and datagram 5 doubled, the reader sees 512, 276, 512, 88 and 88. Only the
        // 512-byte datagrams are marked full.
        EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{512, 1}, {276, 0}, {512, 1}, {88, 0}, {88, 0}}));
        std::vector<uint8_t> expected(first.begin(), first.begin() + 512);
        expected.insert(expected.end(), first.begin() + 1024, first.end());
        expected.insert(expected.end(), second.begin(), second.end());
        // The doubled 88-byte tail appears twice in the stream.
        expected.insert(expected.end(), second.begin() + 512, second.end());
        EXPECT_EQ(clone()->stream, expected);
    }
    proxy.Send("quit");
    proxy.CloseInput();
    EXPECT_EQ(proxy.Wait(), 0);
    EXPECT_NE(proxy.Errors().find("krfault: c2s #2 drop (512 bytes)"), std::string::npos) << proxy.Errors();
    EXPECT_NE(proxy.Errors().find("krfault: c2s #5 dup (88 bytes)"), std::string::npos) << proxy.Errors();
    KrIOClose(sender);
    // The clone is closed before the passive channel whose socket it shares.
    KrIOClose(clone()->channel.load());
    KrIOClose(passive);
}

TEST_F(Udp, TwoProcessesExchangeMessagesOverUdp) {
    kio::Child echo(kio::ToolPath("krpeer"), {"echo", "udp"});
    const uint16_t port = echo.ListeningPort();
    ASSERT_NE(port, 0);
    // The sender is pointed at the port the echo process printed.
    kio::Child sender(kio::ToolPath("krpeer"), {"send", "udp", "127.0.0.1:" + std::to_string(port), "300", "5", "1500"});
    EXPECT_EQ(sender.Wait(), 0) << sender.Output() << sender.Errors();
    EXPECT_NE(sender.Output().find("sent 300 messages, received 300 intact"), std::string::npos) << sender.Output();
    // The echo process's standard input is closed, and it must then exit with code 0.
    echo.CloseInput();
    EXPECT_EQ(echo.Wait(), 0) << echo.Errors();
}

}  // namespace
