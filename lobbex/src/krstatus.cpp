// The status tree (krstatus.h): nodes with their references and locks, the root's exports, the
// child operations, and the STATUS_QUERY / STATUS_RESULT handler that answers from the tree or
// passes a request on along its path. A path entry is only ever followed to a child of the node
// it reaches, or to a session that a request came on and that the module gave a word: a word from
// the network is never taken for a session handle.
#include "krstatus.h"

#include <cstdlib>
#include <cstring>

#include "krlog.h"
#include "krnetdb.h"
#include "krrq_sess.h"
#include "krxdr.h"

namespace {
constexpr char kKrModule[] = "krstatus";

// The module lock lives as long as the process: a request can reach the handler while the
// program stops the module.
KRLOCK& ModuleLock() {
    static KRLOCK* lock = [] {
        auto* l = new KRLOCK;
        KrLockInit(l, 0);
        return l;
    }();
    return *lock;
}

KRST_NODE_HNDL* g_StRoot = nullptr; // under the module lock
uint32_t g_StInits = 0;
uint32_t g_StNextWord = 1;          // session words of children and connectors
uint32_t g_StDropped = 0;

// Sessions that requests came on and that no child stands for, each with the word that names it
// in the return paths this node wrote, so that what comes back along them goes out on that
// session again. The session is not held: a use finds it in the session registry first and checks
// its serial, so a later session at the same address is never taken for it. An entry lasts as long
// as its session is open: entries of closed sessions make room when a new one is needed, and the
// table grows while every entry's session is open.
struct ArrivalWord {
    uint32_t word;
    KRSESS_HNDL* session;
    uint64_t serial;
};
ArrivalWord* g_StArrivals = nullptr; // under the module lock
size_t g_StArrivalCount = 0;
size_t g_StArrivalRoom = 0;

constexpr const char* kTypeNames[] = {"MCP",  "Servorum",  "Matchmaker",  "GICS", "GULP", "Monitor",
                                      "User", "Game",      "(virtual)",   "(no change)", "GASP", "(connector)"};

void CopyText(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    if (text) std::strncpy(field, text, size - 1);
}

// A node's name as it is now.
void NameOf(KRST_NODE_HNDL* node, char (&name)[KRST_NAME_MAX]) {
    KrLockEnter(&node->lock);
    std::memcpy(name, node->name, sizeof name);
    KrLockLeave(&node->lock);
}

bool NodeOk(const KRST_NODE_HNDL* node, unsigned line) {
    if (node) return true;
    KrCheckFailed(kKrModule, line, "Precondition");
    return false;
}

// ---- copies of nodes for encoding ----

void FreeCopy(KRST_NODE* list) {
    while (list) {
        KRST_NODE* next = list->next;
        FreeCopy(list->children);
        std::free(list->details);
        std::free(list);
        list = next;
    }
}

// A wire copy of `node`: its fields under its lock, its details when asked and shown, and its
// children (at most 200) while `childDepth` lasts. Module lock held.
KRST_NODE* CopyNL(KRST_NODE_HNDL* node, int childDepth, int detailDepth) {
    auto* c = static_cast<KRST_NODE*>(std::calloc(1, sizeof(KRST_NODE)));
    if (!c) return nullptr;
    KrLockEnter(&node->lock);
    c->type = node->type;
    c->session = node->session;
    c->address = node->address;
    c->status = node->status;
    c->detailsOn = node->detailsOn;
    std::memcpy(c->tag, node->tag, sizeof node->tag);
    std::memcpy(c->name, node->name, sizeof node->name);
    c->number1 = node->number1;
    c->number2 = node->number2;
    c->flag = node->flag;
    c->detailCount = node->reportedDetails;
    bool ok = true;
    if (detailDepth > 0 && node->detailsOn && node->detailCount) {
        c->details = static_cast<KRST_DETAIL*>(std::malloc(node->detailCount * sizeof(KRST_DETAIL)));
        if (c->details) {
            std::memcpy(c->details, node->details, node->detailCount * sizeof(KRST_DETAIL));
            c->detailLength = node->detailCount;
        } else {
            ok = false;
        }
    }
    KrLockLeave(&node->lock);
    if (ok && node->target) {
        // A connector reports the type and status word of the node it stands for.
        KrLockEnter(&node->target->lock);
        c->type = node->target->type;
        c->status = node->target->status;
        KrLockLeave(&node->target->lock);
    }
    if (ok && childDepth > 0) {
        KRST_NODE** tail = &c->children;
        uint32_t n = 0;
        for (KRST_NODE_HNDL* child = node->children; ok && child && n < KRST_LIST_MAX; child = child->next, ++n) {
            *tail = CopyNL(child, childDepth - 1, detailDepth);
            ok = *tail != nullptr;
            if (ok) tail = &(*tail)->next;
        }
    }
    if (!ok) {
        FreeCopy(c);
        return nullptr;
    }
    return c;
}

// ---- paths ----

int CodePath(XDR* xdrs, uint32_t* count, uint32_t* words) {
    if (!krxdr_u_long(xdrs, count) || *count > KRST_PATH_MAX) return 0;
    for (uint32_t i = 0; i < *count; ++i)
        if (!krxdr_u_long(xdrs, &words[i])) return 0;
    return 1;
}

int CodeRequest(XDR* xdrs, KRST_REQUEST* r) {
    if (!CodePath(xdrs, &r->forwardCount, r->forward) || !CodePath(xdrs, &r->returnCount, r->returns)) return 0;
    return r->code == KRST_CODE_QUERY ? xdr_KRST_HEADER(xdrs, &r->header) : xdr_KRST_MESSAGE(xdrs, &r->message);
}

void Complete(KRSESS_HNDL* session, KRREQ_HNDL* request, uint32_t status) {
    if (session && request) KrSReqComplete(session, request, status, nullptr, 0);
}

void Send(KRST_NODE_HNDL* node, KRSESS_HNDL* session, uint32_t code, const char* bytes, uint32_t length,
          const char* childName, uint32_t word, bool result) {
    if (session && KrCReq(session, code, bytes, length, nullptr, nullptr) == 0) return;
    char name[KRST_NAME_MAX];
    NameOf(node, name);
    if (result)
        KR_LOG(KrNotice, "krstatus/send_result: %s can't send response to status query", name);
    else
        KR_LOG(KrWarning, "KrST route_request %s can't send to %s's session %x", name, childName, word);
}

// The word that names `session` (a session this node holds no child for), given once per session
// (module lock held); 0 when there is no memory for a new entry.
uint32_t ArrivalWordNL(KRSESS_HNDL* session, uint64_t serial) {
    for (size_t i = 0; i < g_StArrivalCount; ++i)
        if (g_StArrivals[i].session == session && g_StArrivals[i].serial == serial) return g_StArrivals[i].word;
    // Entries whose session has closed go first.
    size_t kept = 0;
    for (size_t i = 0; i < g_StArrivalCount; ++i)
        if (KrSessIsOpenSerial(g_StArrivals[i].session, g_StArrivals[i].serial)) g_StArrivals[kept++] = g_StArrivals[i];
    g_StArrivalCount = kept;
    if (g_StArrivalCount == g_StArrivalRoom) {
        const size_t room = g_StArrivalRoom ? 2 * g_StArrivalRoom : 32;
        auto* grown = static_cast<ArrivalWord*>(std::realloc(g_StArrivals, room * sizeof(ArrivalWord)));
        if (!grown) {
            KR_LOG(KrAlert, "KrST route_request out of memory");
            return 0;
        }
        g_StArrivals = grown;
        g_StArrivalRoom = room;
    }
    ArrivalWord& a = g_StArrivals[g_StArrivalCount++];
    a.word = g_StNextWord++;
    if (!g_StNextWord) g_StNextWord = 1;
    a.session = session;
    a.serial = serial;
    return a.word;
}

// The live session a return word names, referenced (drop it with KrSessRefDec); null when the word
// names none or the session has gone.
KRSESS_HNDL* ArrivalSessionRef(uint32_t word) {
    if (!word) return nullptr;
    KRSESS_HNDL* session = nullptr;
    uint64_t serial = 0;
    KrLockEnter(&ModuleLock());
    for (size_t i = 0; i < g_StArrivalCount; ++i) {
        if (g_StArrivals[i].word == word) {
            session = g_StArrivals[i].session;
            serial = g_StArrivals[i].serial;
            break;
        }
    }
    KrLockLeave(&ModuleLock());
    if (!session || KrSessRefInc(session, KRSESS_CLOSED) != 0) return nullptr;
    if (KrSessSerial(session) != serial) {
        KrSessRefDec(session);
        return nullptr;
    }
    return session;
}

// Passes a request on: to the child of the node named by the first forward word, or to the
// session a request came on that the word names, with the way back (the word of the child or of
// the session this request came through) in front of the return path.
void Route(KRST_NODE_HNDL* node, KRSESS_HNDL* session, KRST_NODE_HNDL* from, KRST_REQUEST* r) {
    const uint32_t hop = r->forward[0];
    KRST_NODE_HNDL* child = KrSTChildFind(node, hop, 0);
    KRSESS_HNDL* arrival = child ? nullptr : ArrivalSessionRef(hop);
    if (!child && !arrival) {
        char name[KRST_NAME_MAX];
        NameOf(node, name);
        KrLockEnter(&ModuleLock());
        ++g_StDropped;
        KrLockLeave(&ModuleLock());
        KR_LOG(KrWarning, "KrST route_request %s: no child for session %x, request %u dropped", name, hop, r->code);
        return;
    }
    // The word that leads back: the child for the session this came on, or the word given to that
    // session when no child stands for it; handed on in this process, a connector of this node
    // that stands for the node that handed it on (0 when there is none).
    const uint64_t serial = session ? KrSessSerial(session) : 0;
    uint32_t back = 0;
    KrLockEnter(&ModuleLock());
    for (KRST_NODE_HNDL* c = node->children; c; c = c->next) {
        if ((session && c->sessionHndl == session) || (!session && from && c->target == from)) {
            back = c->session;
            break;
        }
    }
    if (!back && session) back = ArrivalWordNL(session, serial);
    KrLockLeave(&ModuleLock());
    KRST_REQUEST out = *r;
    out.forwardCount = r->forwardCount - 1;
    std::memmove(out.forward, r->forward + 1, out.forwardCount * sizeof(uint32_t));
    char* bytes = nullptr;
    uint32_t length = 0;
    if (r->returnCount >= KRST_PATH_MAX) {
        // A return path one entry longer than a path may be cannot be encoded.
        KR_LOG(KrAlert, "KrST route_request out of memory");
    } else {
        out.returnCount = r->returnCount + 1;
        out.returns[0] = back;
        std::memcpy(out.returns + 1, r->returns, r->returnCount * sizeof(uint32_t));
        if (!KrSTEncode(&out, &bytes, &length)) KR_LOG(KrAlert, "KrST route_request out of memory");
    }
    if (bytes && arrival) {
        Send(node, arrival, r->code, bytes, length, "(unknown)", hop, false);
    } else if (bytes) {
        if (child->target) {
            KrSTHandleRequest(child->target, nullptr, nullptr, r->code, reinterpret_cast<uint8_t*>(bytes), length, node);
        } else {
            char childName[KRST_NAME_MAX];
            NameOf(child, childName);
            KrLockEnter(&child->lock);
            KRSESS_HNDL* next = child->sessionHndl;
            if (next && KrSessRefInc(next, KRSESS_DESTROYED) != 0) next = nullptr;
            KrLockLeave(&child->lock);
            Send(node, next, r->code, bytes, length, childName, hop, false);
            if (next) KrSessRefDec(next);
        }
    }
    std::free(bytes);
    if (arrival) KrSessRefDec(arrival);
    if (child) KrSTNodeDeref(child);
}

// Answers a query whose path ended here: this node, as deep as the header asks, to the way back.
void SendResult(KRST_NODE_HNDL* node, KRSESS_HNDL* session, KRST_NODE_HNDL* from, const KRST_REQUEST* query) {
    KRST_REQUEST result{};
    result.code = KRST_CODE_RESULT;
    result.forwardCount = query->returnCount;
    std::memcpy(result.forward, query->returns, sizeof result.forward);
    result.message.header = query->header;
    KrLockEnter(&ModuleLock());
    result.message.nodes = CopyNL(node, query->header.children, query->header.details);
    KrLockLeave(&ModuleLock());
    char* bytes = nullptr;
    uint32_t length = 0;
    if (!result.message.nodes || !KrSTEncode(&result, &bytes, &length)) {
        KR_LOG(KrAlert, "krstatus/send_result out of memory");
    } else if (from) {
        // Handed on in this process: the result goes back the same way.
        KrSTHandleRequest(from, nullptr, nullptr, KRST_CODE_RESULT, reinterpret_cast<uint8_t*>(bytes), length, nullptr);
    } else {
        Send(node, session, KRST_CODE_RESULT, bytes, length, "", 0, true);
    }
    std::free(bytes);
    FreeCopy(result.message.nodes);
}

// A request for the root, from a request handler.
void FromHandler(KRSESS_HNDL* session, uint8_t* data, uint32_t length, KRREQ_HNDL* request, uint32_t code) {
    KRST_NODE_HNDL* root = KrSTRootRef();
    if (!root) {
        KrCheckFailed(kKrModule, __LINE__, "Precondition");
        Complete(session, request, KRST_NO_ROOT);
        return;
    }
    KrSTHandleRequest(root, session, request, code, data, length, nullptr);
    KrSTNodeDeref(root);
}

}  // namespace

const char* KrSTTypeName(uint32_t type) { return type <= KRST_TYPE_CONNECTOR ? kTypeNames[type] : "?"; }

// ---- nodes ----

KRST_NODE_HNDL* KrSTNodeNew(const char* name, uint32_t type, const char* tag, KRST_RESULT_CBF user) {
    auto* n = static_cast<KRST_NODE_HNDL*>(std::calloc(1, sizeof(KRST_NODE_HNDL)));
    if (!n) return nullptr;
    KrLockInit(&n->lock, 0);
    n->refs = 1;
    CopyText(n->name, sizeof n->name, name);
    CopyText(n->tag, sizeof n->tag, tag);
    n->type = type;
    n->user = user;
    n->detailsOn = 1;
    n->flag = 1;
    n->life = 1;
    return n;
}

void KrSTNodeRef(KRST_NODE_HNDL* node) {
    if (!NodeOk(node, __LINE__)) return;
    KrLockEnter(&ModuleLock());
    ++node->refs;
    KrLockLeave(&ModuleLock());
}

void KrSTNodeDeref(KRST_NODE_HNDL* node) {
    if (!NodeOk(node, __LINE__)) return;
    KrLockEnter(&ModuleLock());
    const bool last = --node->refs == 0;
    KRST_NODE_HNDL* children = nullptr;
    if (last) {
        node->life = 2;
        children = node->children;
        node->children = nullptr;
    }
    KrLockLeave(&ModuleLock());
    if (!last) return;
    // Nobody else can reach the node now: its children, its connector's target and its session
    // lose the references it held.
    while (children) {
        KRST_NODE_HNDL* next = children->next;
        children->next = nullptr;
        KrSTNodeDeref(children);
        children = next;
    }
    if (node->target) KrSTNodeDeref(node->target);
    if (node->sessionHndl) KrSessRefDec(node->sessionHndl);
    std::free(node->details);
    KrLockDestroy(&node->lock);
    std::free(node);
}

KRST_NODE_HNDL* KrSTRootRef(void) {
    KrLockEnter(&ModuleLock());
    KRST_NODE_HNDL* root = g_StRoot;
    if (root) ++root->refs;
    KrLockLeave(&ModuleLock());
    return root;
}

int KrSTNodeSetDetail(KRST_NODE_HNDL* node, const char* name, const char* value) {
    if (!NodeOk(node, __LINE__)) return KRST_BAD_ARGUMENT;
    if (!name) {
        KR_LOG(KrErr, "KrSTSetDetail: name is NULL");
        return KRST_BAD_ARGUMENT;
    }
    if (!value) {
        KR_LOG(KrErr, "KrSTSetDetail: value is NULL");
        return KRST_BAD_ARGUMENT;
    }
    // Names are kept to 39 characters: a longer one finds the entry it was kept as.
    char key[KRST_DETAIL_NAME_MAX];
    CopyText(key, sizeof key, name);
    KrLockEnter(&node->lock);
    if (node->detailCount > 0 && !node->details) {
        KrLockLeave(&node->lock);
        KR_LOG(KrCrit, "KrSTSetDetail: Internal error: no detail array");
        return KRST_INTERNAL;
    }
    for (uint32_t i = 0; i < node->detailCount; ++i) {
        if (std::strcmp(node->details[i].name, key) == 0) {
            CopyText(node->details[i].value, KRST_DETAIL_VALUE_MAX, value);
            KrLockLeave(&node->lock);
            return KRST_OK;
        }
    }
    auto* grown = static_cast<KRST_DETAIL*>(std::realloc(node->details, (node->detailCount + 1) * sizeof(KRST_DETAIL)));
    if (!grown) {
        KrLockLeave(&node->lock);
        KR_LOG(KrAlert, "KrSTSetDetail: out of memory");
        return KRST_INTERNAL;
    }
    node->details = grown;
    KRST_DETAIL& d = node->details[node->detailCount];
    std::memset(&d, 0, sizeof d);
    CopyText(d.value, KRST_DETAIL_VALUE_MAX, value);
    std::memcpy(d.name, key, sizeof key);
    ++node->detailCount;
    if (node->detailsOn) node->reportedDetails = node->detailCount;
    KrLockLeave(&node->lock);
    return KRST_OK;
}

int KrSTNodeSetState(KRST_NODE_HNDL* node, const char* name, uint32_t type, uint32_t status) {
    if (!NodeOk(node, __LINE__)) return KRST_BAD_ARGUMENT;
    if (type > KRST_TYPE_GASP && type != KRST_TYPE_SAME) {
        KrCheckFailed(kKrModule, __LINE__, "Precondition");
        return KRST_BAD_ARGUMENT;
    }
    KrLockEnter(&node->lock);
    if (name) CopyText(node->name, sizeof node->name, name);
    if (type != KRST_TYPE_SAME) node->type = type;
    if (status) node->status = status;
    KrLockLeave(&node->lock);
    return KRST_OK;
}

int KrSTNodeSetSession(KRST_NODE_HNDL* node, KRSESS_HNDL* session) {
    if (!NodeOk(node, __LINE__)) return KRST_BAD_ARGUMENT;
    if (session && KrSessRefInc(session, KRSESS_DESTROYED) != 0) return KRST_BAD_ARGUMENT;
    KRTLADDR peer{};
    if (session) KrSessGetRemoteTlAddr(session, &peer);
    KrLockEnter(&node->lock);
    KRSESS_HNDL* old = node->sessionHndl;
    node->sessionHndl = session;
    node->address = peer;
    KrLockLeave(&node->lock);
    if (old) KrSessRefDec(old);
    return KRST_OK;
}

// ---- children ----

namespace {
int LinkChild(KRST_NODE_HNDL* node, KRST_NODE_HNDL* child, KRSESS_HNDL* session, uint32_t* word) {
    KrLockEnter(&ModuleLock());
    for (KRST_NODE_HNDL* c = node->children; session && c; c = c->next) {
        if (c->sessionHndl == session) {
            KrLockLeave(&ModuleLock());
            return KRST_CHILD_EXISTS;
        }
    }
    child->session = g_StNextWord++;
    if (!g_StNextWord) g_StNextWord = 1;
    if (word) *word = child->session;
    child->next = node->children;
    node->children = child;
    KrLockLeave(&ModuleLock());
    return KRST_OK;
}
}  // namespace

int KrSTChildAdd(KRST_NODE_HNDL* node, KRSESS_HNDL* session, uint32_t type, const char* name, uint32_t* word) {
    if (!NodeOk(node, __LINE__) || !session) return KRST_BAD_ARGUMENT;
    KRST_NODE_HNDL* child = KrSTNodeNew(name, type, "", nullptr);
    if (!child) return KRST_INTERNAL;
    if (KrSTNodeSetSession(child, session) != KRST_OK) {
        KrSTNodeDeref(child);
        return KRST_BAD_ARGUMENT;
    }
    const int linked = LinkChild(node, child, session, word);
    if (linked != KRST_OK) KrSTNodeDeref(child);
    return linked;
}

int KrSTConnectorAdd(KRST_NODE_HNDL* node, KRST_NODE_HNDL* target, const char* name, uint32_t* word) {
    if (!NodeOk(node, __LINE__) || !NodeOk(target, __LINE__)) return KRST_BAD_ARGUMENT;
    KRST_NODE_HNDL* child = KrSTNodeNew(name, KRST_TYPE_CONNECTOR, "", nullptr);
    if (!child) return KRST_INTERNAL;
    KrSTNodeRef(target);
    child->target = target;
    return LinkChild(node, child, nullptr, word);
}

KRST_NODE_HNDL* KrSTChildFind(KRST_NODE_HNDL* node, uint32_t word, int skipMarked) {
    if (!NodeOk(node, __LINE__)) return nullptr;
    KrLockEnter(&ModuleLock());
    KRST_NODE_HNDL* found = nullptr;
    for (KRST_NODE_HNDL* c = node->children; c && !found; c = c->next)
        if (c->session == word && !(skipMarked && c->mark)) found = c;
    if (found) ++found->refs;
    KrLockLeave(&ModuleLock());
    return found;
}

KRST_NODE_HNDL* KrSTChildFindSession(KRST_NODE_HNDL* node, KRSESS_HNDL* session) {
    if (!NodeOk(node, __LINE__)) return nullptr;
    KrLockEnter(&ModuleLock());
    KRST_NODE_HNDL* found = nullptr;
    for (KRST_NODE_HNDL* c = node->children; c && !found; c = c->next)
        if (session && c->sessionHndl == session) found = c;
    if (found) ++found->refs;
    KrLockLeave(&ModuleLock());
    return found;
}

namespace {
int UnlinkChild(KRST_NODE_HNDL* node, uint32_t word, KRSESS_HNDL* session) {
    if (!NodeOk(node, __LINE__)) return KRST_BAD_ARGUMENT;
    KrLockEnter(&ModuleLock());
    KRST_NODE_HNDL* gone = nullptr;
    for (KRST_NODE_HNDL** at = &node->children; *at; at = &(*at)->next) {
        if (session ? (*at)->sessionHndl == session : (*at)->session == word) {
            gone = *at;
            *at = gone->next;
            gone->next = nullptr;
            break;
        }
    }
    KrLockLeave(&ModuleLock());
    if (!gone) return KRST_NO_CHILD;
    KrSTNodeDeref(gone);
    return KRST_OK;
}
}  // namespace

int KrSTChildRemove(KRST_NODE_HNDL* node, uint32_t word) { return UnlinkChild(node, word, nullptr); }

int KrSTChildRemoveSession(KRST_NODE_HNDL* node, KRSESS_HNDL* session) {
    return session ? UnlinkChild(node, 0, session) : KRST_BAD_ARGUMENT;
}

int KrSTChildUpdate(KRST_NODE_HNDL* node, uint32_t word, const char* name, uint32_t type, uint32_t status) {
    KRST_NODE_HNDL* child = KrSTChildFind(node, word, 0);
    if (!child) return KRST_NO_CHILD;
    const int result = KrSTNodeSetState(child, name, type, status);
    KrSTNodeDeref(child);
    return result;
}

// ---- the requests ----

int KrSTDecode(uint32_t code, const void* data, uint32_t length, KRST_REQUEST* request) {
    std::memset(request, 0, sizeof *request);
    request->code = code;
    if ((code != KRST_CODE_QUERY && code != KRST_CODE_RESULT) || !data || !length) return 0;
    XDR xdrs;
    xdrdmem_create(&xdrs, static_cast<char*>(const_cast<void*>(data)), length, XDR_DECODE);
    const int ok = CodeRequest(&xdrs, request);
    XDR_DESTROY(&xdrs);
    if (!ok) {
        KrSTFree(request);
        request->code = code;
    }
    return ok;
}

// The routines are called by their own shape here, not through a cast to the three-argument one.
void KrSTFree(KRST_REQUEST* request) {
    if (request->code == KRST_CODE_RESULT) {
        XDR xdrs;
        std::memset(&xdrs, 0, sizeof xdrs);
        xdrs.x_op = XDR_FREE;
        xdr_KRST_MESSAGE(&xdrs, &request->message);
    }
    std::memset(request, 0, sizeof *request);
}

int KrSTEncode(const KRST_REQUEST* request, char** bytes, uint32_t* length) {
    *bytes = nullptr;
    *length = 0;
    KRST_REQUEST copy = *request;
    XDR xdrs;
    if (!xdrdmem_create(&xdrs, nullptr, 0, XDR_ENCODE)) return 0;
    const int ok = CodeRequest(&xdrs, &copy);
    *length = XDR_GETPOS(&xdrs);
    unsigned capacity = 0;
    if (ok) xdrdmem_takebuf(&xdrs, bytes, &capacity);
    XDR_DESTROY(&xdrs);
    if (!ok || (!*bytes && *length)) {
        std::free(*bytes);
        *bytes = nullptr;
        *length = 0;
        return 0;
    }
    return 1;
}

void KrSTHandleRequest(KRST_NODE_HNDL* node, KRSESS_HNDL* session, KRREQ_HNDL* request, uint32_t code,
                       const uint8_t* data, uint32_t length, KRST_NODE_HNDL* from) {
    if (!session || !request) {
        if (!from) KR_LOG(KrLevelDebug, "KrST handle_request: No session/context");
    }
    if (!node) {
        KrCheckFailed(kKrModule, __LINE__, "Precondition");
        Complete(session, request, KRST_NO_ROOT);
        return;
    }
    if (!data || !length) {
        KR_LOG(KrWarning, "KrST handle_request: No parameters");
        Complete(session, request, KRST_BAD_ARGUMENT);
        return;
    }
    KrSTNodeRef(node);
    KRST_REQUEST r;
    KrXdrOutOfMemoryClear();
    if (!KrSTDecode(code, data, length, &r)) {
        // Memory that ran out is told apart from a body that does not decode.
        if (KrXdrOutOfMemory()) {
            KR_LOG(KrAlert, "KrST handle_request: Out of memory");
            Complete(session, request, KRST_NO_MEMORY);
        } else {
            KR_LOG(KrWarning, "KrSTQueryRequest: Couldn't decode args");
            Complete(session, request, KRST_BAD_ARGUMENT);
        }
        KrSTNodeDeref(node);
        return;
    }
    Complete(session, request, KRST_OK);
    if (r.forwardCount > 0) {
        Route(node, session, from, &r);
    } else if (code == KRST_CODE_QUERY) {
        SendResult(node, session, from, &r);
    } else {
        KrLockEnter(&node->lock);
        const KRST_RESULT_CBF handler = node->user;
        KrLockLeave(&node->lock);
        if (handler)
            handler(&r.message, session, r.returns, r.returnCount);
        else
            KR_LOG(KrNotice, "Got unexpected STATUS_RESULT");
    }
    KrSTFree(&r);
    KrSTNodeDeref(node);
}

size_t KrSTArrivalWordCount(void) {
    KrLockEnter(&ModuleLock());
    const size_t n = g_StArrivalCount;
    KrLockLeave(&ModuleLock());
    return n;
}

uint32_t KrSTDroppedCount(void) {
    KrLockEnter(&ModuleLock());
    const uint32_t n = g_StDropped;
    KrLockLeave(&ModuleLock());
    return n;
}

// ---- the exports ----

LOBBEX_API int KrSTInit(const char* name, uint32_t type, const char* tag, KRST_RESULT_CBF resultHandler) {
    KrLockEnter(&ModuleLock());
    if (g_StRoot) {
        KrLockLeave(&ModuleLock());
        KR_LOG(KrWarning, "Attempt to reinitialize status node");
        return -1;
    }
    KrLockLeave(&ModuleLock());
    KRST_NODE_HNDL* root = KrSTNodeNew(name, type, tag, resultHandler);
    if (!root) {
        KR_LOG(KrErr, "Couldn't allocate memory for status module");
        return -1;
    }
    KrLockEnter(&ModuleLock());
    if (g_StRoot) {
        KrLockLeave(&ModuleLock());
        KrSTNodeDeref(root);
        KR_LOG(KrWarning, "Attempt to reinitialize status node");
        return -1;
    }
    g_StRoot = root;
    ++g_StInits;
    KrLockLeave(&ModuleLock());
    return 0;
}

LOBBEX_API void KrSTCleanup(void) {
    KrLockEnter(&ModuleLock());
    KRST_NODE_HNDL* root = g_StRoot;
    g_StRoot = nullptr;
    if (root && g_StInits) --g_StInits;
    // Without a root no request is passed on: the words given to sessions name nothing any more.
    ArrivalWord* arrivals = root ? g_StArrivals : nullptr;
    if (root) {
        g_StArrivals = nullptr;
        g_StArrivalCount = g_StArrivalRoom = 0;
    }
    KrLockLeave(&ModuleLock());
    std::free(arrivals);
    if (root) KrSTNodeDeref(root);
}

namespace {
// The root for one of the root functions, referenced; null (logged) before KrSTInit.
KRST_NODE_HNDL* RootOrLog() {
    KRST_NODE_HNDL* root = KrSTRootRef();
    if (!root) KR_LOG(KrErr, "Call to status module before initialization");
    return root;
}

int SetDetailsOn(int32_t on) {
    KRST_NODE_HNDL* root = RootOrLog();
    if (!root) return KRST_BAD_ARGUMENT;
    KrLockEnter(&root->lock);
    root->detailsOn = on;
    root->reportedDetails = on ? root->detailCount : 0;
    KrLockLeave(&root->lock);
    KrSTNodeDeref(root);
    return KRST_OK;
}
}  // namespace

LOBBEX_API int KrSTSetDetail(const char* name, const char* value) {
    KRST_NODE_HNDL* root = RootOrLog();
    if (!root) return KRST_BAD_ARGUMENT;
    const int result = KrSTNodeSetDetail(root, name, value);
    KrSTNodeDeref(root);
    return result;
}

LOBBEX_API int KrSTUpdateName(const char* name) {
    KRST_NODE_HNDL* root = RootOrLog();
    if (!root) return KRST_BAD_ARGUMENT;
    int result = KRST_OK;
    if (!name) {
        KR_LOG(KrErr, "KrSTSetName: name is NULL");
        result = KRST_BAD_ARGUMENT;
    } else {
        KrLockEnter(&root->lock);
        CopyText(root->name, sizeof root->name, name);
        KrLockLeave(&root->lock);
    }
    KrSTNodeDeref(root);
    return result;
}

LOBBEX_API int KrSTDetailOff(void) { return SetDetailsOn(0); }
LOBBEX_API int KrSTDetailOn(void) { return SetDetailsOn(1); }

LOBBEX_API void KrSTQueryRequest(KRSESS_HNDL* session, uint8_t* data, uint32_t length, KRREQ_HNDL* request) {
    FromHandler(session, data, length, request, KRST_CODE_QUERY);
}

LOBBEX_API void KrSTResultRequest(KRSESS_HNDL* session, uint8_t* data, uint32_t length, KRREQ_HNDL* request) {
    FromHandler(session, data, length, request, KRST_CODE_RESULT);
}
