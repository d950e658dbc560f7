// The server queries on a joined game: a game instance server of the test's own (a join listener
// and a game listener on one loopback port) takes the player in through its game definition, then
// answers the queries with a reply that does not decode. Each query fails and names the request
// whose reply it could not read.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "krcgame.h"
#include "krcgame_join.h"
#include "krmux.h"
#include "krrq_sess.h"
#include "krxdr.h"
#include "krxdrtypes.h"
#include "lobbex_exports.h"
#include "sess_fixture.h"
#include "test_machine.h"
#include "transport_fixture.h"

// A namespace of its own: the tests may be built as one unit with the other test files.
namespace ksq {
namespace {

constexpr uint32_t kCodeJoin = 16;
constexpr KRADDR kServer = 0x1000, kPlayer = 7;
constexpr HGAME kGame = 3;

// The listeners' port (host order), set before any session can reach them.
uint16_t g_Port = 0;
// The sessions the listeners made, closed by the test.
ks::Clones g_Clones;

KRTLADDR Local(KRADDR qualifier) {
    KRTLADDR plain{};
    plain.family = KRTL_TCP;
    plain.port = htons(g_Port);
    plain.addr = htonl(INADDR_LOOPBACK);
    return qualifier ? KrQualifiedTlAddr(qualifier, plain) : plain;
}

// The server: a join gets the player address kPlayer and the game listener; every other request
// gets status 0 with a reply cut short after its first word.
void Serve(KRSESS_HNDL* session, void*, uint32_t code, uint8_t*, uint32_t, KRREQ_HNDL* request) {
    if (g_Clones.EndNotice(session, code, request)) return;
    if (code == kCodeJoin) {
        KRGICS_CLIENT_JOIN_RESP reply{kPlayer, kServer, Local(0)};
        char* bytes = nullptr;
        uint32_t length = 0;
        if (KrGameEncode(KRXDR_CAST(xdr_KRGICS_CLIENT_JOIN_RESP), &reply, &bytes, &length)) {
            KrSReqComplete(session, request, 0, bytes, length);
            std::free(bytes);
            return;
        }
        KrSReqComplete(session, request, 1, nullptr, 0);
        return;
    }
    const uint8_t cut[] = {0, 0, 0, 0, 0, 0};
    KrSReqComplete(session, request, 0, cut, sizeof cut);
}

class ServerQuery : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("PLATFORM_HOST_ADDRESS", "127.0.0.1", 1);
        traceDir_ = kt::FreshTraceDir();
        ASSERT_EQ(LobbexInit(), 0);
        g_Port = 0;
        KRTLADDR any = Local(0);
        KRSESS_HNDL* join = KrSessOpenEx(1, &any, nullptr, Serve, nullptr, (uint32_t)KRSESS_OPTID_END);
        ASSERT_NE(join, nullptr);
        listeners_.push_back(join);
        KRTLADDR bound{};
        ASSERT_EQ(KrSessGetLocalTlAddr(join, &bound), 0);
        g_Port = ntohs(bound.port);
        const KRTLADDR game = Local(kServer);
        KRSESS_HNDL* listener = KrSessOpenEx(1, &game, nullptr, Serve, nullptr, (uint32_t)KRSESS_OPTID_END);
        ASSERT_NE(listener, nullptr);
        listeners_.push_back(listener);
        // The lobby's game definition: the slot and the join listener as a tcp address.
        std::vector<uint8_t> record(GAMEDEF_GAME_SIZE, 0);
        record[0] = uint8_t(kGame);
        const KRTLADDR gics = Local(0);
        record[GAMEDEF_GICS] = uint8_t(gics.family);
        std::memcpy(record.data() + GAMEDEF_GICS + 2, &gics.port, 2);
        std::memcpy(record.data() + GAMEDEF_GICS + 4, &gics.addr, 4);
        std::memcpy(record.data() + GAMEDEF_NAME, "Ghoul", 6);
        // Byte 892 on: the trace word in force while the game runs, the default one.
        const uint32_t trace = KrGetTrace();
        for (int i = 0; i < 4; ++i) record[GAMEDEF_TRACE + i] = uint8_t(trace >> (8 * i));
        kt::SetBinary("TEMP", "GAMEDEF", record);
        std::vector<uint8_t> buffer(GAMEDEF_GAME_SIZE);
        ASSERT_EQ(KrLoadGameDef(reinterpret_cast<GAMEDEF*>(buffer.data()), int16_t(buffer.size())), 0);
        ASSERT_EQ(KrJoinGame(kGame, "Ghoul"), 0);
        ASSERT_EQ(KrGetKrAddr(kGame), kPlayer);
    }
    void TearDown() override {
        while (KrLeaveGame(kGame) == 0) {
        }
        std::vector<KRSESS_HNDL*> all = listeners_;
        g_Clones.MoveTo(&all);
        for (KRSESS_HNDL* s : all)
            if (KrSessState(s) != KRSESS_DESTROYED) KrSessClose(s);
        EXPECT_TRUE(kio::WaitUntil([] { return KrSessCount() == 0 && KrMuxCount() == 0; }))
            << KrSessCount() << " sessions and " << KrMuxCount() << " muxes left";
        LobbexDestroy();
        kt::DeleteValue("TEMP", "GAMEDEF");
    }
    // The lines of the trace so far that hold `text`.
    int TraceCount(const std::string& text) {
        KrTraceClose();
        int n = 0;
        for (const std::string& line : kt::Lines(kt::ReadFile(traceDir_ + "/krtrace.txt")))
            n += line.find(text) != std::string::npos;
        return n;
    }
    std::string traceDir_;
    std::vector<KRSESS_HNDL*> listeners_;
};

TEST_F(ServerQuery, AReplyThatDoesNotDecodeFailsTheQueryAndSaysWhichOne) {
    struct Case {
        const char* what;
        std::function<int()> ask;
        int result;
        const char* line;
    } const cases[] = {
        {"enumerate",
         [] {
             uint32_t list[8] = {};
             return KrEnumServers(kGame, list, sizeof list, 0, "", 0);
         },
         -61, "KrEnumServersCompleteCBF: Failed to decode SERVER_ENUMERATE response XDR message."},
        {"query",
         [] {
             uint8_t flat[4380];
             return KrQueryServer(kGame, kServer, flat);
         },
         -141, "KrQueryServerCompleteCBF: Failed to decode GICS_QUERY_SERVER response XDR message."},
        {"find",
         [] {
             uint8_t flat[4380];
             return KrFindServer(kGame, "Gateway", flat);
         },
         -141, "KrFindServerCompleteCBF: Failed to decode GICS_FIND_SERVER response XDR message."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ask(), c.result) << c.what;
        EXPECT_EQ(TraceCount(c.line), 1) << c.what;
    }
}

// The game instance server closes the game session: the monitor hears event 4 with the error,
// the session in the address place and the close request's data, and no game handle.
struct Heard {
    std::mutex lock;
    std::vector<std::vector<uintptr_t>> events; // event 4's arguments, the data's first word last
} g_Heard;
void Monitor(uintptr_t event, uintptr_t error, uintptr_t game, uintptr_t gulp, uintptr_t address, uintptr_t list,
             uintptr_t length, uintptr_t data) {
    if (event != 4) return;
    const uint32_t first = length >= 4 && data ? ntohl(*reinterpret_cast<const uint32_t*>(data)) : 0xFFFFFFFFu;
    std::lock_guard<std::mutex> hold(g_Heard.lock);
    g_Heard.events.push_back({error, game, gulp, address, list, length, first});
}

TEST_F(ServerQuery, TheServerClosingTheGameSessionTellsTheMonitorItsSession) {
    KRSESS_HNDL* game = GetGamePtr(kGame)->gameSession;
    ASSERT_NE(game, nullptr);
    KrRegisterMonitorCallback(Monitor);
    // The server's end of the game session: the game listener's clone.
    std::vector<KRSESS_HNDL*> clones;
    g_Clones.MoveTo(&clones);
    KRSESS_HNDL* serverEnd = nullptr;
    for (KRSESS_HNDL* s : clones) {
        if (s->parent == listeners_[1])
            serverEnd = s;
        else
            listeners_.push_back(s);
    }
    ASSERT_NE(serverEnd, nullptr);
    KrSessClose(serverEnd);
    EXPECT_TRUE(kio::WaitUntil([] {
        std::lock_guard<std::mutex> hold(g_Heard.lock);
        return !g_Heard.events.empty();
    }));
    KrRegisterMonitorCallback(nullptr);
    std::lock_guard<std::mutex> hold(g_Heard.lock);
    ASSERT_EQ(g_Heard.events.size(), 1u);
    // error 0 (the peer disconnected), no game, no GULP, the session, no list, 4 bytes of reason 0.
    EXPECT_EQ(g_Heard.events[0], (std::vector<uintptr_t>{0, 0, 0, (uintptr_t)game, 0, 4, 0}));
    EXPECT_EQ(GetGamePtr(kGame)->gameSession, nullptr);
}

}  // namespace
}  // namespace ksq
