// The status tree (module "krstatus"): the program's own node (the root) with its details, child
// nodes for the sessions it holds and connector children that stand for other nodes, and the
// STATUS_QUERY (2036) and STATUS_RESULT (2037) requests that read it or travel through it along a
// path of session words. The exports are in lobbex_exports.h; this header holds the node record
// and the tree operations that programs building their tree (gics-testserver) and the tests use.
//
// Locks: the module lock guards every child list and every reference count and is taken before a
// node's own lock, which guards its name, details and state. Neither is held while a request goes
// out. A node lives until its last reference is dropped; a child in a list holds one reference.
#pragma once
#include <cstddef>
#include <cstdint>

#include "krevent.h"
#include "krxdrtypes.h"
#include "lobbex_exports.h"

constexpr uint32_t KRST_CODE_QUERY = 2036;
constexpr uint32_t KRST_CODE_RESULT = 2037;
// Paths carry at most this many session words.
constexpr uint32_t KRST_PATH_MAX = 10;
// Node types sent on the wire; KRST_TYPE_SAME keeps a node's type in an update.
enum : uint32_t {
    KRST_TYPE_MCP = 0,
    KRST_TYPE_SERVORUM = 1,
    KRST_TYPE_MATCHMAKER = 2,
    KRST_TYPE_GICS = 3,
    KRST_TYPE_GULP = 4,
    KRST_TYPE_MONITOR = 5,
    KRST_TYPE_USER = 6,
    KRST_TYPE_GAME = 7,
    KRST_TYPE_VIRTUAL = 8,
    KRST_TYPE_SAME = 9,
    KRST_TYPE_GASP = 10,
    KRST_TYPE_CONNECTOR = 11,
};
// The module's result codes.
enum : int {
    KRST_OK = 0,
    KRST_NO_ROOT = 1,
    KRST_BAD_ARGUMENT = 2,
    KRST_INTERNAL = 4,
    KRST_NO_MEMORY = 5,
    KRST_CHILD_EXISTS = 12,
    KRST_NO_CHILD = 14,
};
// The printable name of a node type ("GICS", "(connector)", ...); "?" outside 0 to 11.
const char* KrSTTypeName(uint32_t type);

struct KRST_NODE_HNDL {
    uint32_t type;
    // The session word: how paths name this node's session (children), or the node a connector
    // stands for. Given by the module, unique among the process's nodes; 0 for the root.
    uint32_t session;
    KRSESS_HNDL* sessionHndl; // the request session the node stands for (referenced), or null
    KRST_NODE_HNDL* target;   // a connector: the node it stands for (referenced)
    KRTLADDR address;         // the session's peer
    uint32_t status;
    int32_t detailsOn;
    char tag[KRST_TAG_MAX];
    char name[KRST_NAME_MAX];
    uint32_t number1;
    uint32_t number2;
    int32_t flag;
    KRST_NODE_HNDL* children; // under the module lock
    KRST_NODE_HNDL* next;
    uint32_t reportedDetails; // the detail count while details are on, else 0
    KRST_DETAIL* details;
    uint32_t detailCount;
    uint32_t mark;            // a search may pass over a child whose mark is set
    uint32_t spare;
    KRST_RESULT_CBF user;     // the root: the STATUS_RESULT handler
    KRLOCK lock;
    int32_t refs;             // under the module lock
    uint32_t life;            // 1 alive, 2 being freed
};

// ---- nodes ----
// A new node with one reference, or null when memory is short.
KRST_NODE_HNDL* KrSTNodeNew(const char* name, uint32_t type, const char* tag, KRST_RESULT_CBF user);
void KrSTNodeRef(KRST_NODE_HNDL* node);
// Drops a reference; the last one frees the node, drops its children and its connector's target.
void KrSTNodeDeref(KRST_NODE_HNDL* node);
// The root with a reference taken (drop it with KrSTNodeDeref), or null before KrSTInit.
KRST_NODE_HNDL* KrSTRootRef(void);
// The detail rules of KrSTSetDetail on any node.
int KrSTNodeSetDetail(KRST_NODE_HNDL* node, const char* name, const char* value);
// Name (when given), type (unless KRST_TYPE_SAME) and status word (unless 0) of a node.
int KrSTNodeSetState(KRST_NODE_HNDL* node, const char* name, uint32_t type, uint32_t status);
// The session a node stands for (a reference is taken on it) and its peer's address.
int KrSTNodeSetSession(KRST_NODE_HNDL* node, KRSESS_HNDL* session);

// ---- children ----
// A child for `session` (its address taken from the session); its session word in *word.
// KRST_CHILD_EXISTS when the node has a child for that session already.
int KrSTChildAdd(KRST_NODE_HNDL* node, KRSESS_HNDL* session, uint32_t type, const char* name, uint32_t* word);
// A connector child standing for `target` (a reference is taken on it); its session word in *word.
int KrSTConnectorAdd(KRST_NODE_HNDL* node, KRST_NODE_HNDL* target, const char* name, uint32_t* word);
// The child of that session word, referenced; null when none (marked children are passed over
// when `skipMarked`).
KRST_NODE_HNDL* KrSTChildFind(KRST_NODE_HNDL* node, uint32_t word, int skipMarked);
// The child standing for `session`, referenced, or null.
KRST_NODE_HNDL* KrSTChildFindSession(KRST_NODE_HNDL* node, KRSESS_HNDL* session);
// Unlinks the child of that session word and drops it (KRST_NO_CHILD when none).
int KrSTChildRemove(KRST_NODE_HNDL* node, uint32_t word);
int KrSTChildRemoveSession(KRST_NODE_HNDL* node, KRSESS_HNDL* session);
int KrSTChildUpdate(KRST_NODE_HNDL* node, uint32_t word, const char* name, uint32_t type, uint32_t status);

// ---- the requests ----
// A decoded STATUS_QUERY or STATUS_RESULT body: both paths, then the header (query) or the
// message (result).
struct KRST_REQUEST {
    uint32_t code;
    uint32_t forwardCount;
    uint32_t forward[KRST_PATH_MAX];
    uint32_t returnCount;
    uint32_t returns[KRST_PATH_MAX];
    KRST_HEADER header;   // a query's
    KRST_MESSAGE message; // a result's
};
// Decodes a body of `code` from exactly `length` bytes: 1, or 0 when it does not decode (nothing
// is then left to free).
int KrSTDecode(uint32_t code, const void* data, uint32_t length, KRST_REQUEST* request);
void KrSTFree(KRST_REQUEST* request);
// Encodes a body (paths, then header or message) into a malloc'd buffer: 1, or 0 when it fails.
int KrSTEncode(const KRST_REQUEST* request, char** bytes, uint32_t* length);
// The common request handler: a request of `code` for `node` that came on `session` (completed
// through `request`), or was handed on in this process by `from` (no session or request).
void KrSTHandleRequest(KRST_NODE_HNDL* node, KRSESS_HNDL* session, KRREQ_HNDL* request, uint32_t code,
                       const uint8_t* data, uint32_t length, KRST_NODE_HNDL* from);
// Requests dropped because their path named neither a child of the node they reached nor a session
// that a request came on (for checks).
uint32_t KrSTDroppedCount(void);
// Sessions that requests came on, without a child, whose words are remembered (for checks).
size_t KrSTArrivalWordCount(void);
