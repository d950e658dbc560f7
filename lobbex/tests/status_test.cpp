// The status tree: the root's exports and their logged refusals, and status requests over real
// loopback sessions in one process (the process's one root plays server and monitor): the root's
// node as deep as asked, a query passed through a connector and through a child session and its
// result brought back along the return path, forged path entries dropped and logged, an answer
// for a closed session never handed to a later session at its address, bodies that do not decode
// completed with status 2. Then every truncation and a seeded mutation loop of
// query and result bodies through the decoder and the handler.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define GX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GX_ADDRESS_SANITIZER 1
#endif
#endif

#include "krlog.h"
#include "krrq_sess.h"
#include "krstatus.h"
#include "krxdr.h"
#include "lobbex_exports.h"
#include "plat.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr auto kStatusGuard = std::chrono::seconds(60); // bounds waits for what must happen

std::string StderrOf(void (*body)(void*), void* context) {
    const uint32_t saved = KrGetTrace();
    KrSetTrace(saved | KR_TRACE_WARN | KR_TRACE_INFO | KR_TRACE_ERROR);
    testing::internal::CaptureStderr();
    body(context);
    std::string text = testing::internal::GetCapturedStderr();
    KrSetTrace(saved);
    return text;
}

// A node as text: "TYPE NAME TAG session W details N [A=B ...] {children}".
std::string NodeLine(const KRST_NODE* n) {
    std::string out = std::to_string(n->type) + " " + n->name + " " + n->tag + " details " + std::to_string(n->detailCount);
    for (uint32_t i = 0; i < n->detailLength; ++i) out += std::string(" ") + n->details[i].name + "=" + n->details[i].value;
    if (n->children) {
        out += " {";
        for (const KRST_NODE* c = n->children; c; c = c->next) out += (c == n->children ? "" : "; ") + NodeLine(c);
        out += "}";
    }
    return out;
}

TEST(StatusRoot, ExportsKeepTheirRules) {
    KrSTCleanup();
    struct Refused {
        const char* what;
        int (*call)();
    } const before[] = {
        {"set detail", [] { return KrSTSetDetail("a", "b"); }},
        {"update name", [] { return KrSTUpdateName("x"); }},
        {"detail off", [] { return KrSTDetailOff(); }},
        {"detail on", [] { return KrSTDetailOn(); }},
    };
    for (const Refused& r : before) {
        int result = 0;
        std::pair<const Refused*, int*> call{&r, &result};
        const std::string log = StderrOf([](void* c) {
            auto* p = static_cast<std::pair<const Refused*, int*>*>(c);
            *p->second = p->first->call();
        }, &call);
        EXPECT_EQ(result, 2) << r.what;
        EXPECT_NE(log.find("Call to status module before initialization"), std::string::npos) << r.what << log;
    }
    ASSERT_EQ(KrSTInit("first-root", KRST_TYPE_GICS, "LONGTAG99", nullptr), 0);
    const std::string again = StderrOf([](void*) { EXPECT_EQ(KrSTInit("second", KRST_TYPE_USER, "T", nullptr), -1); }, nullptr);
    EXPECT_NE(again.find("Attempt to reinitialize status node"), std::string::npos) << again;
    KRST_NODE_HNDL* root = KrSTRootRef();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name, "first-root") << "the first root stays";
    EXPECT_STREQ(root->tag, "LONGTAG") << "at most 7 characters";

    struct Step {
        const char* call; // "set", "off", "on", "name"
        const char* name;
        const char* value;
        int result;
        uint32_t count, reported;
    } const steps[] = {
        {"set", "players", "1", 0, 1, 1},
        {"set", "players", "2", 0, 1, 1},      // replaced, not grown
        {"set", "Players", "3", 0, 2, 2},      // case counts
        {"off", "", "", 0, 2, 0},
        {"set", "gulps", "4", 0, 3, 0},        // grows while hidden
        {"on", "", "", 0, 3, 3},
        {"set", nullptr, "v", 2, 3, 3},
        {"set", "n", nullptr, 2, 3, 3},
        {"name", nullptr, "", 2, 3, 3},
    };
    for (const Step& s : steps) {
        const std::string call = s.call;
        int result = -99;
        if (call == "set") result = KrSTSetDetail(s.name, s.value);
        if (call == "off") result = KrSTDetailOff();
        if (call == "on") result = KrSTDetailOn();
        if (call == "name") result = KrSTUpdateName(s.name);
        EXPECT_EQ(result, s.result) << call << " " << (s.name ? s.name : "null");
        EXPECT_EQ(root->detailCount, s.count) << call;
        EXPECT_EQ(root->reportedDetails, s.reported) << call;
    }
    EXPECT_STREQ(root->details[0].value, "2");
    // Long texts are kept to their fields; a long detail name finds the entry it was kept as.
    const std::string longName(60, 'n'), longValue(100, 'v');
    EXPECT_EQ(KrSTSetDetail(longName.c_str(), "a"), 0);
    EXPECT_EQ(KrSTSetDetail(longName.c_str(), longValue.c_str()), 0);
    EXPECT_EQ(root->detailCount, 4u);
    EXPECT_EQ(std::string(root->details[3].name), longName.substr(0, 39));
    EXPECT_EQ(std::string(root->details[3].value), longValue.substr(0, 79));
    EXPECT_EQ(KrSTUpdateName(longValue.c_str()), 0);
    EXPECT_EQ(std::string(root->name), longValue.substr(0, 79));
    // A type outside the table is a failed precondition; "no change" keeps the type.
    const uint32_t exceptions = KrProgramExceptionCount();
    EXPECT_EQ(KrSTNodeSetState(root, nullptr, 12, 0), 2);
    EXPECT_EQ(KrProgramExceptionCount(), exceptions + 1);
    EXPECT_EQ(KrSTNodeSetState(root, nullptr, KRST_TYPE_SAME, 7), 0);
    EXPECT_EQ(root->type, KRST_TYPE_GICS);
    EXPECT_EQ(root->status, 7u);
    EXPECT_EQ(KrSTNodeSetState(root, nullptr, KRST_TYPE_GASP, 0), 0);
    EXPECT_EQ(root->status, 7u) << "0 leaves the status word";
    // The root is freed only when the last reference goes: here, after the cleanup.
    KrSTCleanup();
    EXPECT_EQ(KrSTRootRef(), nullptr);
    EXPECT_EQ(root->life, 1u);
    KrSTNodeDeref(root);
}

// A connector holds the node it stands for; removing children frees them once unreferenced.
TEST(StatusRoot, ChildrenAndConnectorsHoldTheirNodes) {
    KRST_NODE_HNDL* parent = KrSTNodeNew("parent", KRST_TYPE_GICS, "P", nullptr);
    KRST_NODE_HNDL* other = KrSTNodeNew("other", KRST_TYPE_GULP, "O", nullptr);
    uint32_t word = 0;
    ASSERT_EQ(KrSTConnectorAdd(parent, other, "link", &word), 0);
    EXPECT_NE(word, 0u);
    EXPECT_EQ(other->refs, 2);
    KRST_NODE_HNDL* found = KrSTChildFind(parent, word, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->target, other);
    found->mark = 1;
    EXPECT_EQ(KrSTChildFind(parent, word, 1), nullptr) << "a marked child is passed over";
    EXPECT_EQ(KrSTChildUpdate(parent, word, "renamed", KRST_TYPE_SAME, 5), 0);
    EXPECT_STREQ(found->name, "renamed");
    EXPECT_EQ(KrSTChildRemove(parent, word), 0);
    EXPECT_EQ(KrSTChildRemove(parent, word), KRST_NO_CHILD);
    EXPECT_EQ(found->life, 1u) << "the search's reference keeps it";
    EXPECT_EQ(other->refs, 2);
    KrSTNodeDeref(found);
    EXPECT_EQ(other->refs, 1) << "the connector's reference went with it";
    EXPECT_EQ(KrSTChildAdd(parent, nullptr, KRST_TYPE_USER, "x", nullptr), KRST_BAD_ARGUMENT);
    const uint32_t exceptions = KrProgramExceptionCount();
    EXPECT_EQ(KrSTChildFind(nullptr, 1, 0), nullptr);
    EXPECT_EQ(KrProgramExceptionCount(), exceptions + 1) << "a null node is a failed precondition";
    KrSTNodeDeref(other);
    KrSTNodeDeref(parent);
}

// ---- requests over loopback sessions ----

// A request as the library encodes it.
Bytes Encoded(const KRST_REQUEST& r) {
    char* bytes = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(KrSTEncode(&r, &bytes, &length), 1);
    Bytes out(bytes, bytes + length);
    std::free(bytes);
    return out;
}

Bytes Be(std::initializer_list<uint32_t> words) {
    Bytes b;
    for (uint32_t w : words)
        for (int i = 3; i >= 0; --i) b.push_back((uint8_t)(w >> (8 * i)));
    return b;
}

// A query body: the forward path, an empty return path and the header (word, details, children).
Bytes Query(std::vector<uint32_t> path, uint32_t details = 1, uint32_t children = 1) {
    Bytes b = Be({(uint32_t)path.size()});
    for (uint32_t w : path) {
        const Bytes one = Be({w});
        b.insert(b.end(), one.begin(), one.end());
    }
    const Bytes rest = Be({0, 77, details, children});
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

struct Results {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> texts;
    std::vector<uint32_t> statuses; // completions of the queries sent
} g_Results;

void ResultSink(const KRST_MESSAGE* message, KRSESS_HNDL*, const uint32_t*, uint32_t returns) {
    std::string text = "word " + std::to_string(message->header.word) + " returns " + std::to_string(returns);
    for (const KRST_NODE* n = message->nodes; n; n = n->next) text += " [" + NodeLine(n) + "]";
    std::lock_guard<std::mutex> hold(g_Results.lock);
    g_Results.texts.push_back(text);
    g_Results.changed.notify_all();
}

void QueryDone(KRSESS_HNDL*, uint32_t status, uint8_t*, uint32_t, void*) {
    std::lock_guard<std::mutex> hold(g_Results.lock);
    g_Results.statuses.push_back(status);
    g_Results.changed.notify_all();
}

std::atomic<uint32_t> g_PeerWord{0}; // the word of the child the server side's clone became

// Both ends: status requests go to the tree; a peer's opened session becomes a child of the root.
void StatusHandler(KRSESS_HNDL* session, void* context, uint32_t code, uint8_t* data, uint32_t length, KRREQ_HNDL* request) {
    const bool server = context != nullptr;
    if (code == KRST_CODE_QUERY) {
        KrSTQueryRequest(session, data, length, request);
    } else if (code == KRST_CODE_RESULT) {
        KrSTResultRequest(session, data, length, request);
    } else {
        KrSReqNoRespComplete(session, request);
        KRST_NODE_HNDL* root = KrSTRootRef();
        uint32_t word = 0;
        if (server && root && code == KRSESS_CODE_OPENED && KrSTChildAdd(root, session, KRST_TYPE_USER, "peer", &word) == 0)
            g_PeerWord = word;
        if (server && root && code == KRSESS_CODE_CLOSED) KrSTChildRemoveSession(root, session);
        if (root) KrSTNodeDeref(root);
        if (server && code == KRSESS_CODE_CLOSED) KrSessClose(session);
    }
}

// The sessions a test opens, closed as it leaves, whichever way: an assertion that fails returns
// at once, and a session left open would still take requests while the fixture stops the library.
struct SessionsClosed {
    std::vector<KRSESS_HNDL*> open;
    KRSESS_HNDL* Add(KRSESS_HNDL* session) {
        if (session) open.push_back(session);
        return session;
    }
    void Close(KRSESS_HNDL* session) {
        open.erase(std::remove(open.begin(), open.end(), session), open.end());
        KrSessClose(session);
    }
    ~SessionsClosed() {
        for (auto it = open.rbegin(); it != open.rend(); ++it) KrSessClose(*it);
    }
};

// A peer that holds the status queries routed to it, as a child of the tree, and a listener whose
// clones pass status requests on and stand for no child (StatusRequests::OpenRouteRig).
struct RouteRig {
    KRSESS_HNDL* holder = nullptr;
    uint32_t holderWord = 0; // the holder's child
    KRSESS_HNDL* routeOnly = nullptr;
    KRTLADDR routeBound{};   // where the route-only listener is reached
};

class StatusRequests : public ::testing::Test {
public:
    void SetUp() override {
        setenv("PLATFORM_HOST_ADDRESS", "127.0.0.1", 1);
        LobbexInit();
        g_PeerWord = 0;
        {
            std::lock_guard<std::mutex> hold(g_Results.lock);
            g_Results.texts.clear();
            g_Results.statuses.clear();
        }
        ASSERT_EQ(KrSTInit("server", KRST_TYPE_GICS, "SRV", ResultSink), 0);
        root_ = KrSTRootRef();
        KrSTSetDetail("players", "2");
        relay_ = KrSTNodeNew("relay", KRST_TYPE_GULP, "RLY", nullptr);
        KrSTNodeSetDetail(relay_, "members", "5");
        ASSERT_EQ(KrSTConnectorAdd(root_, relay_, "to-relay", &connector_), 0);
        KRTLADDR local{};
        local.family = KRTL_TCP;
        local.addr = htonl(INADDR_LOOPBACK);
        listener_ = KrSessOpenEx(1, &local, nullptr, StatusHandler, this, (uint32_t)KRSESS_OPTID_END);
        ASSERT_NE(listener_, nullptr);
        KRTLADDR bound{};
        KrSessGetLocalTlAddr(listener_, &bound);
        client_ = KrSessOpenEx(0, nullptr, &bound, StatusHandler, nullptr, (uint32_t)KRSESS_OPTID_END);
        ASSERT_NE(client_, nullptr);
        // The server side's clone joins the tree.
        const auto until = std::chrono::steady_clock::now() + kStatusGuard;
        while (!(peer_ = PeerChild()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_NE(peer_, 0u);
    }
    void TearDown() override {
        // The tree lets go of its sessions first; then every session goes.
        if (relay_) KrSTNodeDeref(relay_);
        if (root_) KrSTNodeDeref(root_);
        KrSTCleanup();
        if (client_) KrSessClose(client_);
        if (listener_) KrSessClose(listener_);
        const auto until = std::chrono::steady_clock::now() + kStatusGuard;
        while (KrSessCount() != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(KrSessCount(), 0u);
        LobbexDestroy();
    }
    uint32_t PeerChild() { return g_PeerWord.exchange(0); }
    // Opens a RouteRig whose sessions `sessions` closes; fails the test when it cannot.
    void OpenRouteRig(SessionsClosed& sessions, RouteRig* rig);
    // Sends a query (or any body) and waits for its completion; the status.
    uint32_t Send(uint32_t code, const Bytes& body) {
        size_t before;
        {
            std::lock_guard<std::mutex> hold(g_Results.lock);
            before = g_Results.statuses.size();
        }
        EXPECT_EQ(KrCReq(client_, code, body.empty() ? nullptr : body.data(), (uint32_t)body.size(), QueryDone, nullptr), 0);
        std::unique_lock<std::mutex> hold(g_Results.lock);
        if (!g_Results.changed.wait_for(hold, kStatusGuard, [&] { return g_Results.statuses.size() > before; })) return 999;
        return g_Results.statuses.back();
    }
    std::string NextResult(size_t index) {
        std::unique_lock<std::mutex> hold(g_Results.lock);
        if (!g_Results.changed.wait_for(hold, kStatusGuard, [&] { return g_Results.texts.size() > index; })) return "<none>";
        return g_Results.texts[index];
    }

    KRST_NODE_HNDL* root_ = nullptr;
    KRST_NODE_HNDL* relay_ = nullptr;
    uint32_t connector_ = 0, peer_ = 0;
    KRSESS_HNDL* listener_ = nullptr;
    KRSESS_HNDL* client_ = nullptr;
};

TEST_F(StatusRequests, QueriesAreAnsweredDirectlyThroughConnectorsAndThroughSessions) {
    const std::string rootNode = "3 server SRV details 1 players=2";
    const std::string children = " {6 peer  details 0; 4 to-relay  details 0}"; // newest child first
    struct Case {
        const char* what;
        Bytes body;
        std::string result;
    } const cases[] = {
        {"the root with details and children", Query({}), "word 77 returns 0 [" + rootNode + children + "]"},
        {"neither details nor children", Query({}, 0, 0), "word 77 returns 0 [3 server SRV details 1]"},
        // Through the connector: the relay's node comes back through the root and the session.
        {"through the connector", Query({connector_}), "word 77 returns 1 [4 relay RLY details 1 members=5]"},
        // Through the server's child session to the client's end, whose root (this process's)
        // answers back along the return path.
        {"through a child session", Query({peer_}, 1, 0), "word 77 returns 1 [" + rootNode + "]"},
    };
    size_t index = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Send(KRST_CODE_QUERY, c.body), 0u) << c.what;
        EXPECT_EQ(NextResult(index++), c.result) << c.what;
    }
    EXPECT_EQ(KrSTDroppedCount(), 0u);
}

TEST_F(StatusRequests, ForgedPathsAndBadBodiesGoNowhere) {
    struct Case {
        const char* what;
        uint32_t code;
        Bytes body;
        uint32_t status;
        uint32_t dropped; // added to the drop count
        const char* logged;
    } const cases[] = {
        {"no body", KRST_CODE_QUERY, {}, 2, 0, "KrST handle_request: No parameters"},
        {"cut header", KRST_CODE_QUERY, Be({0, 0, 1}), 2, 0, "KrSTQueryRequest: Couldn't decode args"},
        {"path of 11", KRST_CODE_QUERY, Be({11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 0}), 2, 0,
         "Couldn't decode args"},
        {"forged path entry", KRST_CODE_QUERY, Query({0xBAD0BAD}), 0, 1, "no child for session bad0bad"},
        {"forged result path", KRST_CODE_RESULT, Be({1, 0xFEED, 0, 0, 0, 0, 0, 0}), 0, 1, "no child for session feed"},
        {"result with no path and a handler", KRST_CODE_RESULT, Be({0, 0, 5, 0, 0, 0, 0}), 0, 0, ""},
        // Passed on, its return path would need an eleventh entry: it cannot be encoded.
        {"full return path", KRST_CODE_QUERY, Be({1, connector_, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 77, 1, 1}), 0, 0,
         "level=KrAlert KrST route_request out of memory"},
    };
    for (const Case& c : cases) {
        const uint32_t dropped = KrSTDroppedCount();
        struct Call {
            StatusRequests* self;
            const Case* c;
            uint32_t status;
        } call{this, &c, 0};
        const std::string log = StderrOf([](void* p) {
            auto* k = static_cast<Call*>(p);
            k->status = k->self->Send(k->c->code, k->c->body);
        }, &call);
        EXPECT_EQ(call.status, c.status) << c.what;
        EXPECT_EQ(KrSTDroppedCount(), dropped + c.dropped) << c.what;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
    }
    EXPECT_EQ(NextResult(0), "word 5 returns 0") << "only the well-formed result reached the handler";
    // Without a root the handlers complete with status 1.
    KrSTCleanup();
    EXPECT_EQ(Send(KRST_CODE_QUERY, Query({})), 1u);
    EXPECT_EQ(Send(KRST_CODE_RESULT, Be({0, 0, 0, 0, 0, 0, 0})), 1u);
}

// A query that reaches this end on a session it holds no child for (the client's end) and is
// passed on: its way back names that session, and the result comes home on it.
TEST_F(StatusRequests, AQueryFromASessionWithoutAChildIsAnsweredOnThatSession) {
    KRST_NODE_HNDL* peer = KrSTChildFind(root_, peer_, 0);
    ASSERT_NE(peer, nullptr);
    KRSESS_HNDL* serverEnd = peer->sessionHndl;
    KrSTNodeDeref(peer);
    const uint32_t dropped = KrSTDroppedCount();
    // Sent by the server's end to the client's, which routes it back to the server's child.
    const Bytes body = Query({peer_}, 1, 0);
    ASSERT_EQ(KrCReq(serverEnd, KRST_CODE_QUERY, body.data(), (uint32_t)body.size(), QueryDone, nullptr), 0);
    EXPECT_EQ(NextResult(0), "word 77 returns 1 [3 server SRV details 1 players=2]");
    EXPECT_EQ(KrSTDroppedCount(), dropped);
    // A word that names neither a child nor a session a request came on still goes nowhere.
    EXPECT_EQ(Send(KRST_CODE_RESULT, Be({1, 0xBAD0BAD, 0, 5, 0, 0, 0, 0})), 0u);
    EXPECT_EQ(KrSTDroppedCount(), dropped + 1);
}

// Many sessions without a child: the answers to their queries come back on each of them however
// many there are, and once they have closed, their words name nothing and their entries go.
struct Held {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<uint32_t> returnWords; // of the queries that reached the holding peer
    std::vector<uintptr_t> answered;   // the sessions' numbers, as their results arrive
} g_Held;

// The peer that holds the queries routed to it (it answers later, all at once).
void HoldingPeer(KRSESS_HNDL* session, void*, uint32_t code, uint8_t* data, uint32_t length, KRREQ_HNDL* request) {
    KRST_REQUEST r{};
    if (code == KRST_CODE_QUERY && KrSTDecode(code, data, length, &r)) {
        std::lock_guard<std::mutex> hold(g_Held.lock);
        if (r.forwardCount == 0 && r.returnCount == 1) g_Held.returnWords.push_back(r.returns[0]);
        g_Held.changed.notify_all();
        KrSTFree(&r);
    }
    if (code == KRST_CODE_QUERY) KrSReqComplete(session, request, 0, nullptr, 0);
    else KrSReqNoRespComplete(session, request);
}

// The asking sessions: note which one a result reached.
void AskingPeer(KRSESS_HNDL* session, void* context, uint32_t code, uint8_t*, uint32_t, KRREQ_HNDL* request) {
    if (code == KRST_CODE_RESULT) {
        std::lock_guard<std::mutex> hold(g_Held.lock);
        g_Held.answered.push_back((uintptr_t)context);
        g_Held.changed.notify_all();
        KrSReqComplete(session, request, 0, nullptr, 0);
        return;
    }
    KrSReqNoRespComplete(session, request);
}

// The clones of the route-only listener, as they open and as queries come on them.
struct RouteClones {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<KRSESS_HNDL*> opened;
    std::vector<KRSESS_HNDL*> asked;
} g_RouteClones;

// A listener whose clones pass status requests to the tree and stand for no child.
void RouteOnly(KRSESS_HNDL* session, void*, uint32_t code, uint8_t* data, uint32_t length, KRREQ_HNDL* request) {
    if (code == KRST_CODE_QUERY) {
        {
            std::lock_guard<std::mutex> hold(g_RouteClones.lock);
            g_RouteClones.asked.push_back(session);
        }
        KrSTQueryRequest(session, data, length, request);
    } else if (code == KRST_CODE_RESULT) {
        KrSTResultRequest(session, data, length, request);
    } else {
        KrSReqNoRespComplete(session, request);
        if (code == KRSESS_CODE_OPENED) {
            std::lock_guard<std::mutex> hold(g_RouteClones.lock);
            g_RouteClones.opened.push_back(session);
            g_RouteClones.changed.notify_all();
        }
        if (code == KRSESS_CODE_CLOSED) KrSessClose(session);
    }
}

Bytes ResultTo(uint32_t word) {
    KRST_REQUEST r{};
    r.code = KRST_CODE_RESULT;
    r.forwardCount = 1;
    r.forward[0] = word;
    r.message.header = {77, 0, 0};
    return Encoded(r);
}

void StatusRequests::OpenRouteRig(SessionsClosed& sessions, RouteRig* rig) {
    {
        std::lock_guard<std::mutex> hold(g_Held.lock);
        g_Held.returnWords.clear();
        g_Held.answered.clear();
    }
    {
        std::lock_guard<std::mutex> hold(g_RouteClones.lock);
        g_RouteClones.opened.clear();
        g_RouteClones.asked.clear();
    }
    KRTLADDR bound{};
    KrSessGetLocalTlAddr(listener_, &bound);
    rig->holder = sessions.Add(KrSessOpenEx(0, nullptr, &bound, HoldingPeer, nullptr, (uint32_t)KRSESS_OPTID_END));
    ASSERT_NE(rig->holder, nullptr);
    const auto until = std::chrono::steady_clock::now() + kStatusGuard;
    while (!(rig->holderWord = PeerChild()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(rig->holderWord, 0u);
    KRTLADDR local{};
    local.family = KRTL_TCP;
    local.addr = htonl(INADDR_LOOPBACK);
    rig->routeOnly = sessions.Add(KrSessOpenEx(1, &local, nullptr, RouteOnly, nullptr, (uint32_t)KRSESS_OPTID_END));
    ASSERT_NE(rig->routeOnly, nullptr);
    KrSessGetLocalTlAddr(rig->routeOnly, &rig->routeBound);
}

TEST_F(StatusRequests, EverySessionWithoutAChildGetsItsAnswerUntilItCloses) {
    SessionsClosed sessions;
    RouteRig rig;
    ASSERT_NO_FATAL_FAILURE(OpenRouteRig(sessions, &rig));
    KRSESS_HNDL* holder = rig.holder;
    const uint32_t holderWord = rig.holderWord;
    const KRTLADDR routeBound = rig.routeBound;
    const size_t arrivalsBefore = KrSTArrivalWordCount();

    // Many more asking sessions than a small table would hold; every query is held before any
    // result is sent, so each word must still name its session when its result comes.
    constexpr size_t kAsking = 80;
    std::vector<KRSESS_HNDL*> asking;
    const Bytes query = Query({holderWord}, 0, 0);
    for (size_t i = 0; i < kAsking; ++i) {
        KRSESS_HNDL* s =
            sessions.Add(KrSessOpenEx(0, nullptr, &routeBound, AskingPeer, (void*)(i + 1), (uint32_t)KRSESS_OPTID_END));
        ASSERT_NE(s, nullptr) << i;
        asking.push_back(s);
        ASSERT_EQ(KrCReq(s, KRST_CODE_QUERY, query.data(), (uint32_t)query.size(), nullptr, nullptr), 0) << i;
    }
    std::vector<uint32_t> words;
    {
        std::unique_lock<std::mutex> hold(g_Held.lock);
        ASSERT_TRUE(g_Held.changed.wait_for(hold, kStatusGuard, [] { return g_Held.returnWords.size() == kAsking; }));
        words = g_Held.returnWords;
    }
    EXPECT_EQ(KrSTArrivalWordCount(), arrivalsBefore + kAsking);
    const uint32_t dropped = KrSTDroppedCount();
    for (uint32_t word : words) {
        const Bytes result = ResultTo(word);
        ASSERT_EQ(KrCReq(holder, KRST_CODE_RESULT, result.data(), (uint32_t)result.size(), nullptr, nullptr), 0);
    }
    {
        std::unique_lock<std::mutex> hold(g_Held.lock);
        // What follows counts on every answer having come.
        ASSERT_TRUE(g_Held.changed.wait_for(hold, kStatusGuard, [] { return g_Held.answered.size() == kAsking; }))
            << g_Held.answered.size() << " of " << kAsking << " answered";
        std::vector<uintptr_t> answered = g_Held.answered;
        std::sort(answered.begin(), answered.end());
        for (size_t i = 0; i < answered.size(); ++i) EXPECT_EQ(answered[i], i + 1);
    }
    EXPECT_EQ(KrSTDroppedCount(), dropped);

    // The asking sessions close: their words name nothing now, and the next session that asks
    // takes the room their entries held.
    for (KRSESS_HNDL* s : asking) sessions.Close(s);
    const auto closed = std::chrono::steady_clock::now() + kStatusGuard;
    // Left: the two listeners, the client and the holder with their clones.
    while (KrSessCount() > 6 && std::chrono::steady_clock::now() < closed)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(KrSessCount(), 6u);
    const Bytes stale = ResultTo(words[0]);
    ASSERT_EQ(KrCReq(holder, KRST_CODE_RESULT, stale.data(), (uint32_t)stale.size(), nullptr, nullptr), 0);
    KRSESS_HNDL* late =
        sessions.Add(KrSessOpenEx(0, nullptr, &routeBound, AskingPeer, (void*)(kAsking + 1), (uint32_t)KRSESS_OPTID_END));
    ASSERT_NE(late, nullptr);
    ASSERT_EQ(KrCReq(late, KRST_CODE_QUERY, query.data(), (uint32_t)query.size(), nullptr, nullptr), 0);
    uint32_t lateWord = 0;
    {
        std::unique_lock<std::mutex> hold(g_Held.lock);
        ASSERT_TRUE(g_Held.changed.wait_for(hold, kStatusGuard, [] { return g_Held.returnWords.size() == kAsking + 1; }));
        lateWord = g_Held.returnWords.back();
    }
    EXPECT_EQ(KrSTArrivalWordCount(), arrivalsBefore + 1);
    const Bytes fresh = ResultTo(lateWord);
    ASSERT_EQ(KrCReq(holder, KRST_CODE_RESULT, fresh.data(), (uint32_t)fresh.size(), nullptr, nullptr), 0);
    {
        std::unique_lock<std::mutex> hold(g_Held.lock);
        ASSERT_TRUE(g_Held.changed.wait_for(hold, kStatusGuard, [] { return g_Held.answered.size() == kAsking + 1; }));
        EXPECT_EQ(g_Held.answered.back(), kAsking + 1) << "only the open session's result arrives";
    }
    EXPECT_EQ(KrSTDroppedCount(), dropped + 1) << "the closed session's word names nothing";
}

// A session that asked and closed leaves its word in the table until a new word is needed, and
// the system may put a later session at the address the closed one had. An answer that comes back
// for the closed session's word must go nowhere: the later session never asked for it. Its own
// answers still reach it.
TEST_F(StatusRequests, AnAnswerForAClosedSessionNeverReachesALaterSessionAtItsAddress) {
#if GX_ADDRESS_SANITIZER
    // AddressSanitizer keeps freed memory in a quarantine (a use after free is caught there) and
    // hands it out again only after hundreds of megabytes: no later session is ever put at a
    // closed one's address within a test. The plain and thread-sanitizer builds run this test.
    GTEST_SKIP() << "freed sessions' memory is not handed out again under AddressSanitizer";
#endif
    SessionsClosed sessions;
    RouteRig rig;
    ASSERT_NO_FATAL_FAILURE(OpenRouteRig(sessions, &rig));
    const Bytes query = Query({rig.holderWord}, 0, 0);
    const uint32_t sessionsBefore = KrSessCount();

    // Earlier sessions ask, each through a clone of its own, and their queries are held.
    constexpr size_t kEarlier = 32;
    std::vector<KRSESS_HNDL*> earlier;
    for (size_t i = 0; i < kEarlier; ++i) {
        KRSESS_HNDL* s =
            sessions.Add(KrSessOpenEx(0, nullptr, &rig.routeBound, AskingPeer, (void*)(i + 1), (uint32_t)KRSESS_OPTID_END));
        ASSERT_NE(s, nullptr) << i;
        earlier.push_back(s);
        ASSERT_EQ(KrCReq(s, KRST_CODE_QUERY, query.data(), (uint32_t)query.size(), nullptr, nullptr), 0) << i;
    }
    std::vector<uint32_t> words;
    {
        std::unique_lock<std::mutex> hold(g_Held.lock);
        ASSERT_TRUE(g_Held.changed.wait_for(hold, kStatusGuard, [] { return g_Held.returnWords.size() == kEarlier; }));
        words = g_Held.returnWords;
    }
    std::vector<KRSESS_HNDL*> askedOn;
    {
        std::lock_guard<std::mutex> hold(g_RouteClones.lock);
        askedOn = g_RouteClones.asked;
    }
    ASSERT_EQ(askedOn.size(), kEarlier);
    // They close, and so do their clones.
    for (KRSESS_HNDL* s : earlier) sessions.Close(s);
    const auto gone = std::chrono::steady_clock::now() + kStatusGuard;
    while (KrSessCount() > sessionsBefore && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(KrSessCount(), sessionsBefore);

    // Later sessions open, and stay open, until the clone of one is at the address of a clone
    // that asked. They ask nothing: the closed sessions' entries stay in the table.
    constexpr size_t kLaterAtMost = 256;
    KRSESS_HNDL* later = nullptr;
    uintptr_t laterName = 0;
    for (size_t j = 0; j < kLaterAtMost && !later; ++j) {
        size_t opened;
        {
            std::lock_guard<std::mutex> hold(g_RouteClones.lock);
            opened = g_RouteClones.opened.size();
        }
        const uintptr_t name = 1000 + j;
        KRSESS_HNDL* s = sessions.Add(KrSessOpenEx(0, nullptr, &rig.routeBound, AskingPeer, (void*)name, (uint32_t)KRSESS_OPTID_END));
        ASSERT_NE(s, nullptr) << j;
        KRSESS_HNDL* clone = nullptr;
        {
            std::unique_lock<std::mutex> hold(g_RouteClones.lock);
            ASSERT_TRUE(g_RouteClones.changed.wait_for(hold, kStatusGuard, [&] { return g_RouteClones.opened.size() > opened; })) << j;
            clone = g_RouteClones.opened.back();
        }
        if (std::find(askedOn.begin(), askedOn.end(), clone) != askedOn.end()) {
            later = s;
            laterName = name;
        }
    }
    ASSERT_NE(later, nullptr) << "no later clone of " << kLaterAtMost << " was put where an earlier one had been";

    // The answers for the closed sessions' words come back: each goes nowhere.
    const uint32_t dropped = KrSTDroppedCount();
    for (uint32_t word : words) {
        const Bytes result = ResultTo(word);
        ASSERT_EQ(KrCReq(rig.holder, KRST_CODE_RESULT, result.data(), (uint32_t)result.size(), nullptr, nullptr), 0);
    }
    const auto handled = std::chrono::steady_clock::now() + kStatusGuard;
    auto answeredCount = [] {
        std::lock_guard<std::mutex> hold(g_Held.lock);
        return g_Held.answered.size();
    };
    while (KrSTDroppedCount() < dropped + kEarlier && answeredCount() == 0 && std::chrono::steady_clock::now() < handled)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        std::lock_guard<std::mutex> hold(g_Held.lock);
        EXPECT_TRUE(g_Held.answered.empty()) << g_Held.answered.size()
                                             << " answers for closed sessions reached later sessions, the first at session "
                                             << (g_Held.answered.empty() ? 0 : g_Held.answered[0]);
    }
    EXPECT_EQ(KrSTDroppedCount(), dropped + kEarlier) << "every closed session's word names nothing";

    // The later session at the reused address asks: its own answer reaches it.
    ASSERT_EQ(KrCReq(later, KRST_CODE_QUERY, query.data(), (uint32_t)query.size(), nullptr, nullptr), 0);
    uint32_t laterWord = 0;
    {
        std::unique_lock<std::mutex> hold(g_Held.lock);
        ASSERT_TRUE(g_Held.changed.wait_for(hold, kStatusGuard, [] { return g_Held.returnWords.size() == kEarlier + 1; }));
        laterWord = g_Held.returnWords.back();
    }
    const Bytes own = ResultTo(laterWord);
    ASSERT_EQ(KrCReq(rig.holder, KRST_CODE_RESULT, own.data(), (uint32_t)own.size(), nullptr, nullptr), 0);
    {
        std::unique_lock<std::mutex> hold(g_Held.lock);
        ASSERT_TRUE(g_Held.changed.wait_for(hold, kStatusGuard, [] { return !g_Held.answered.empty(); }));
        EXPECT_EQ(g_Held.answered, std::vector<uintptr_t>{laterName});
    }
}

// Memory that runs out while a request is decoded: status 5 and its line; the same body decodes
// when memory is there.
TEST_F(StatusRequests, OutOfMemoryWhileDecodingAnswers5) {
    // A result for this end: header (word 5, no details, no children), word 0, one node of
    // type 1 with empty texts and no details.
    const Bytes body = Be({0, 0, 5, 0, 0, 0, 1, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    struct Call {
        StatusRequests* self;
        const Bytes* body;
        uint32_t status;
    } call{this, &body, 0};
    KrXdrAllocFailAfter(0);
    const std::string log = StderrOf([](void* p) {
        auto* k = static_cast<Call*>(p);
        k->status = k->self->Send(KRST_CODE_RESULT, *k->body);
    }, &call);
    KrXdrAllocFailAfter(-1);
    EXPECT_EQ(call.status, 5u);
    EXPECT_NE(log.find("KrST handle_request: Out of memory"), std::string::npos) << log;
    EXPECT_EQ(log.find("Couldn't decode args"), std::string::npos) << log;
    EXPECT_EQ(Send(KRST_CODE_RESULT, body), 0u);
    EXPECT_EQ(NextResult(0), "word 5 returns 0 [1   details 0]");
}

// ---- hostile bodies ----

// A result body carrying a node with two details and one child.
Bytes ResultBody() {
    KRST_REQUEST r{};
    r.code = KRST_CODE_RESULT;
    r.forwardCount = 2;
    r.forward[0] = 3;
    r.forward[1] = 4;
    r.returnCount = 1;
    r.returns[0] = 9;
    r.message.header = {1, 1, 1};
    KRST_DETAIL details[2] = {{"alpha", "one"}, {"beta", "two"}};
    KRST_NODE child{};
    std::strcpy(child.name, "child");
    KRST_NODE node{};
    node.type = 3;
    std::strcpy(node.name, "node");
    std::strcpy(node.tag, "TAG");
    node.details = details;
    node.detailLength = node.detailCount = 2;
    node.children = &child;
    r.message.nodes = &node;
    return Encoded(r);
}

TEST(StatusBodies, EveryTruncationAndMutationIsRefusedOrDecodedWithinBounds) {
    const Bytes query = Query({1, 2}), result = ResultBody();
    KRST_REQUEST r;
    ASSERT_EQ(KrSTDecode(KRST_CODE_QUERY, query.data(), (uint32_t)query.size(), &r), 1);
    EXPECT_EQ(r.forwardCount, 2u);
    EXPECT_EQ(r.header.word, 77u);
    KrSTFree(&r);
    ASSERT_EQ(KrSTDecode(KRST_CODE_RESULT, result.data(), (uint32_t)result.size(), &r), 1);
    ASSERT_NE(r.message.nodes, nullptr);
    EXPECT_EQ(NodeLine(r.message.nodes), "3 node TAG details 2 alpha=one beta=two {0 child  details 0}");
    EXPECT_EQ(r.returns[0], 9u);
    KrSTFree(&r);
    KRST_NODE_HNDL* node = KrSTNodeNew("hostile", KRST_TYPE_GICS, "H", nullptr);
    for (uint32_t code : {KRST_CODE_QUERY, KRST_CODE_RESULT}) {
        const Bytes& whole = code == KRST_CODE_QUERY ? query : result;
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            const Bytes part(whole.begin(), whole.begin() + (long)cut);
            EXPECT_EQ(KrSTDecode(code, part.data(), (uint32_t)part.size(), &r), 0) << code << " cut " << cut;
            KrSTHandleRequest(node, nullptr, nullptr, code, part.data(), (uint32_t)part.size(), nullptr);
        }
    }
    // Mutations: whatever decodes stays within the record's bounds and encodes again.
    plat::srand(2036);
    for (int round = 0; round < 3000; ++round) {
        const uint32_t code = round % 2 ? KRST_CODE_RESULT : KRST_CODE_QUERY;
        Bytes b = code == KRST_CODE_QUERY ? query : result;
        for (int flips = 1 + plat::rand() % 4; flips > 0; --flips) {
            const size_t at = (size_t)plat::rand() % b.size();
            switch (plat::rand() % 3) {
            case 0: b[at] = (uint8_t)plat::rand(); break;
            case 1: b[at & ~(size_t)3] = 0xFF; break; // a huge count or length
            default: b.resize(at + 1);
            }
        }
        if (KrSTDecode(code, b.data(), (uint32_t)b.size(), &r)) {
            EXPECT_LE(r.forwardCount, KRST_PATH_MAX);
            EXPECT_LE(r.returnCount, KRST_PATH_MAX);
            uint32_t nodes = 0;
            for (const KRST_NODE* n = r.message.nodes; n; n = n->next) {
                ++nodes;
                EXPECT_LT(std::strlen(n->name), sizeof n->name);
            }
            EXPECT_LE(nodes, KRST_LIST_MAX);
            char* again = nullptr;
            uint32_t length = 0;
            EXPECT_EQ(KrSTEncode(&r, &again, &length), 1) << "round " << round;
            std::free(again);
            KrSTFree(&r);
        }
        KrSTHandleRequest(node, nullptr, nullptr, code, b.data(), (uint32_t)b.size(), nullptr);
    }
    KrSTNodeDeref(node);
}

}  // namespace
