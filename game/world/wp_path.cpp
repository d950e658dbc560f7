// The path agent: a walker's way over a waypoint graph found a little per call (nearest-8 scans of
// 32 waypoints, one sight test, one search node), a greedy best-first search by plan distance to
// the end, the path followed leg by leg while objects leave it open, and the random wander.
#include <cmath>
#include <cstring>

#include "common/mem.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/wp.h"
#include "plat.h"

namespace {

// Memory tag passed to MEM_Alloc for every search node.
constexpr uint32_t kWpNodeTag = 4;
// Waypoints examined per scan call, so that a large set is scanned over several steps.
constexpr uint32_t kWpScanPerCall = 32;
// Squared distance given to an empty candidate slot; any real waypoint nearer than this displaces
// it.
constexpr float kWpEmptySq = 1.0e10f;
// Both ends of a leg are lifted by this height before the trace, so the ground itself does not
// block a leg.
constexpr float kWpLegRaise = 95.0f;
// 90 squared: a waypoint within 90 plan units of a character is skipped by the wander.
constexpr float kWpWanderAvoidSq = 8100.0f;
// Order kind under which the walker's own use object does not block a leg.
constexpr uint32_t kWpUseOrder = 2;

// Squared distance in the x-z plane; height is ignored.
float WpPlanSq(float x0, float z0, float x1, float z1) {
    const float dx = x0 - x1, dz = z0 - z1;
    return dx * dx + dz * dz;
}

// Up to 32 waypoints into the nearest-8 list of the reference point; 1 when the scan completed.
int WpScanNearest(PathAgent* a, float x, float z, Waypoint** slots, float* distances) {
    // The scan resumes at scanIndex. With 100 waypoints it takes four calls, covering 32, 32, 32
    // and then 4.
    uint32_t done = 0;
    while (a->scanIndex < a->waypointCount && done < kWpScanPerCall) {
        Waypoint* w = &a->waypoints[a->scanIndex];
        const float d = WpPlanSq(w->x, w->z, x, z);
        // Sorted insertion: entries shift down one and the eighth is dropped. The strict
        // comparison keeps an earlier waypoint ahead on a tie.
        for (int i = 0; i < WP_CANDIDATES; ++i) {
            if (distances[i] > d) {
                for (int k = WP_CANDIDATES - 1; k > i; --k) {
                    slots[k] = slots[k - 1];
                    distances[k] = distances[k - 1];
                }
                slots[i] = w;
                distances[i] = d;
                break;
            }
        }
        ++a->scanIndex;
        ++done;
    }
    // scanIndex goes back to 0 because the candidate states reuse it as their failure count.
    if (a->scanIndex < a->waypointCount) return 0;
    a->scanIndex = 0;
    return 1;
}

// The next candidate slot to test: the number of failures so far is kept in the scan index.
Waypoint* WpNextCandidate(PathAgent* a, Waypoint** slots, bool* exhausted) {
    *exhausted = false;
    // After WP_CANDIDATES failed tests, the list is used up.
    if (a->scanIndex >= uint32_t(WP_CANDIDATES)) {
        *exhausted = true;
        return nullptr;
    }
    return slots[a->scanIndex];
}

// When the hint surface does not locate the point, a full scan of the surfaces is tried.
int32_t WpLocateFrom(int32_t hint, const Vec3* at) {
    int32_t s = LND_LocateSurface(hint, at);
    if (!s) s = LND_FindSurfaceByScan(at);
    return s;
}

// The open list is kept in ascending cost. A node of equal cost goes after the ones already there,
// so ties come out first in, first out.
void WpInsertNode(PathAgent* a, PathNode* node) {
    PathNode* before = nullptr;
    PathNode* after = a->open;
    while (after && !(after->cost > node->cost)) {
        before = after;
        after = after->next;
    }
    node->prev = before;
    node->next = after;
    if (before)
        before->next = node;
    else
        a->open = node;
    if (after) after->prev = node;
}

PathNode* WpNewNode(PathAgent* a, Waypoint* from, Waypoint* to, float cost) {
    auto* node = static_cast<PathNode*>(MEM_Alloc(sizeof(PathNode), kWpNodeTag));
    if (!node) return nullptr;
    node->from = from;
    node->to = to;
    node->cost = cost;
    node->status = 0;
    WpInsertNode(a, node);
    return node;
}

// The pair is matched in either direction and over expanded nodes too, so no link is queued twice.
bool WpPairListed(const PathAgent* a, const Waypoint* x, const Waypoint* y) {
    for (const PathNode* n = a->open; n; n = n->next)
        if ((n->from == x && n->to == y) || (n->from == y && n->to == x)) return true;
    return false;
}

// Result 1 reports failure. The nodes are freed and the agent goes idle.
int WpNoPath(PathAgent* a) {
    WP_FreeNodes(a);
    a->found = 0;
    a->state = 0;
    return 1;
}

// The path from the expanded nodes, end first. 0 when the chain back to the start breaks.
int WpBuildPath(PathAgent* a) {
    int count = 0;
    Waypoint* current = a->end;
    // path[0] holds the end and later entries lead back toward the start. The walk then runs
    // downward from the last entry.
    a->path[count++] = current;
    // At least one step back, so that a start equal to the end stands in the path twice.
    while (count < WP_PATH_MAX) {
        PathNode* match = nullptr;
        for (PathNode* n = a->open; n; n = n->next)
            if (n->status == 1 && n->to == current) {
                match = n;
                break;
            }
        if (!match) return 0;
        current = match->from;
        a->path[count++] = current;
        if (current == a->start) break;
        match->status = 2;
    }
    // pathIndex points at the start. A prevPathIndex of -1 makes the first leg run from the
    // walker's own position.
    a->pathIndex = count - 1;
    a->prevPathIndex = -1;
    return 1;
}

int WpSearchStep(PathAgent* a) {
    // The first unexpanded node has the lowest cost. Cost is the straight plan distance from its
    // waypoint to the end, not the length walked, so the search is greedy.
    PathNode* node = a->open;
    while (node && node->status != 0) node = node->next;
    if (!node) return WpNoPath(a);
    node->status = 1;
    // The goal is tested when a node is expanded, not when it is queued.
    if (node->to == a->end) {
        if (!WpBuildPath(a)) return WpNoPath(a);
        WP_FreeNodes(a);
        a->found = 1;
        // The search ends with state 6, and the path is followed on the next calls.
        a->state = 6;
        return 0;
    }
    Waypoint* here = node->to;
    bool added = false;
    for (int k = 0; k < here->linkCount && k < WP_LINKS_MAX; ++k) {
        const int32_t link = here->links[k];
        // Link indices outside the set are skipped.
        if (link < 0 || uint32_t(link) >= a->waypointCount) continue;
        Waypoint* next = &a->waypoints[link];
        if (WpPairListed(a, here, next)) continue;
        // A failed allocation abandons the whole search.
        if (!WpNewNode(a, here, next, std::sqrt(WpPlanSq(next->x, next->z, a->end->x, a->end->z)))) return WpNoPath(a);
        added = true;
    }
    // A node that queued nothing is a dead end and is left out of the path chain.
    if (!added) node->status = 2;
    return 0;
}

// 1 when nothing but the walker's own use object stands on the raised leg.
int WpLegOpen(const AICharacter* walker, Vec3 from, int32_t fromSurface, Vec3 to, int32_t toSurface) {
    from.y += kWpLegRaise;
    to.y += kWpLegRaise;
    TraceHit hit{};
    // Only a hit of kind 2 blocks; no hit, or any other kind, leaves the leg open.
    if (!LND_TraceSegment(&hit, fromSurface, toSurface, &from, &to) || hit.kind != 2) return 1;
    // The object index must lie in 1..objectCount. Names are compared up to LND_OBJECT_NAME_SIZE
    // characters.
    if (walker && walker->orderKind == kWpUseOrder && g_Landscape && hit.object >= 1 &&
        hit.object <= g_Landscape->objectCount &&
        std::strncmp(g_Landscape->objects[hit.object].name, walker->useObjectName, LND_OBJECT_NAME_SIZE) == 0)
        return 1;
    return 0;
}

// Returns 0 while a leg is blocked, so the same leg is retried next call. Returns 2 when a new
// steer point is set, and 1 through WpNoPath.
int WpFollowStep(AICharacter* walker, PathAgent* a) {
    // A negative pathIndex means every waypoint has been passed and the last leg runs to the
    // destination. If no waypoint was ever reached, there is nothing to run that leg from.
    if (a->pathIndex < 0) {
        if (a->prevPathIndex < 0) return WpNoPath(a);
        const Waypoint* last = a->path[a->prevPathIndex];
        Vec3 dest{a->destX, 0.0f, a->destZ};
        const int32_t destSurface = WpLocateFrom(last->surface, &dest);
        // The destination has only x and z, so its height is taken from the ground.
        dest.y = float(LND_GetGroundHeight(&dest, destSurface));
        if (!WpLegOpen(walker, {last->x, last->y, last->z}, last->surface, dest, destSurface)) return 0;
        a->steerX = a->destX;
        a->steerZ = a->destZ;
        // After the final leg the agent goes idle, and later steps return 3.
        a->state = 0;
        return 2;
    }
    const Waypoint* target = a->path[a->pathIndex];
    int open;
    if (a->prevPathIndex < 0) {
        Vec3 walker3{a->walkerX, 0.0f, a->walkerZ};
        const int32_t surface = WpLocateFrom(target->surface, &walker3);
        walker3.y = float(LND_GetGroundHeight(&walker3, surface));
        open = WpLegOpen(walker, walker3, surface, {target->x, target->y, target->z}, target->surface);
    } else {
        const Waypoint* prev = a->path[a->prevPathIndex];
        open = WpLegOpen(walker, {prev->x, prev->y, prev->z}, prev->surface, {target->x, target->y, target->z},
                       target->surface);
    }
    if (!open) return 0;
    // The agent advances only when the leg is open.
    a->prevPathIndex = a->pathIndex;
    a->steerX = target->x;
    a->steerZ = target->z;
    --a->pathIndex;
    return 2;
}

// 1 when a character of the AI list that is not dying stands within 90 units of the waypoint.
bool WpWanderCrowded(const Waypoint* w) {
    for (const AICharacter* ai = g_AiList; ai; ai = ai->next) {
        // Characters in state 3 and those without a bod are ignored.
        if (ai->state == 3 || !ai->bod) continue;
        const CharacterControl* c = BOD_CharacterOf(ai->bod);
        // Transform entries 9 and 11 are read as the character's plan x and z.
        if (c && WpPlanSq(c->transform.m[9], c->transform.m[11], w->x, w->z) <= kWpWanderAvoidSq) return true;
    }
    return false;
}

// State 1 scans for the waypoint nearest the walker. State 6 then moves one link per call.
int WpWanderStep(PathAgent* a) {
    if (a->state == 1) {
        if (!WpScanNearest(a, a->walkerX, a->walkerZ, a->nearWalker, a->nearWalkerSq)) return 0;
        Waypoint* nearest = a->nearWalker[0];
        if (!nearest) {
            a->state = 0;
            // Result 3 when the set has no waypoint.
            return 3;
        }
        a->start = nearest;
        a->steerX = nearest->x;
        a->steerZ = nearest->z;
        a->wanderCurrent = nullptr;
        a->wanderPrevious = nullptr;
        a->state = 6;
        return 2;
    }
    if (a->state != 6) return 3;
    Waypoint* departure = a->start;
    if (!departure) {
        a->state = 0;
        return 3;
    }
    // Remembering the current and previous waypoints keeps the walker from going straight back
    // over its last two.
    a->wanderPrevious = a->wanderCurrent;
    a->wanderCurrent = departure;
    for (int k = 0; k < departure->linkCount && k < WP_LINKS_MAX; ++k) {
        const int32_t link = departure->links[k];
        if (link < 0 || uint32_t(link) >= a->waypointCount) continue;
        Waypoint* next = &a->waypoints[link];
        if (next == a->wanderCurrent || next == a->wanderPrevious || WpWanderCrowded(next)) continue;
        // Each eligible link is taken when the draw exceeds 50, which is 50 chances in 101. Links
        // are tried in order, so earlier links are favoured.
        const int value = plat::rand() % 101;
        if (value <= 50) continue;
        a->start = next;
        a->steerX = next->x;
        a->steerZ = next->z;
        return 2;
    }
    // No link was taken, so the wander stops.
    a->state = 0;
    return 3;
}

// Steps run 1 scan near the walker, 2 sight to a candidate, 3 scan near the destination, 4 sight
// from a candidate, 5 search, 6 follow. Results are 0 continue, 1 fail, 2 new steer point, 3 idle,
// 5 bad state.
int WpPathStep(AICharacter* walker, PathAgent* a) {
    bool exhausted = false;
    switch (a->state) {
    case 0:
        return 3;
    case 1:
        if (WpScanNearest(a, a->walkerX, a->walkerZ, a->nearWalker, a->nearWalkerSq)) a->state = 2;
        return 0;
    case 2: {
        Waypoint* c = WpNextCandidate(a, a->nearWalker, &exhausted);
        if (exhausted) {
            a->scanIndex = 0;
            a->state = 0;
            return 1;
        }
        const Vec3 walker3{a->walkerX, a->walkerY, a->walkerZ};
        const Vec3 at = c ? Vec3{c->x, c->y, c->z} : Vec3{0.0f, 0.0f, 0.0f};
        // An empty slot counts as a failed test. The last argument 0 makes a failed surface walk
        // block the sight line.
        if (!c || !WP_LineOfSight(&walker3, &at, a->walkerSurface, 0)) {
            if (++a->scanIndex < uint32_t(WP_CANDIDATES)) return 0;
            a->scanIndex = 0;
            a->state = 0;
            return 1;
        }
        a->start = c;
        a->scanIndex = 0;
        a->state = 3;
        return 0;
    }
    case 3:
        if (WpScanNearest(a, a->destX, a->destZ, a->nearDest, a->nearDestSq)) a->state = 4;
        return 0;
    case 4: {
        Waypoint* c = WpNextCandidate(a, a->nearDest, &exhausted);
        // Here an empty slot ends the search at once. Empty slots sort after all real ones, so
        // every slot after it is empty too.
        if (exhausted || !c) {
            a->scanIndex = 0;
            a->state = 0;
            return 1;
        }
        const Vec3 at{c->x, c->y, c->z};
        const Vec3 dest{a->destX, a->destY, a->destZ};
        const int32_t surface = WpLocateFrom(a->destSurface, &at);
        // With the last argument 1, only objects can block the line; a failed surface walk is
        // ignored.
        if (!WP_LineOfSight(&at, &dest, surface, 1)) {
            if (++a->scanIndex < uint32_t(WP_CANDIDATES)) return 0;
            a->scanIndex = 0;
            a->state = 0;
            return 1;
        }
        a->end = c;
        a->scanIndex = 0;
        // While the search runs, the walker steers at the start waypoint.
        a->steerX = a->start->x;
        a->steerZ = a->start->z;
        WP_FreeNodes(a);
        // The seed node runs from start to start. As the only node, it is expanded first.
        if (!WpNewNode(a, a->start, a->start, 1.0e10f)) return WpNoPath(a);
        a->state = 5;
        return 2;
    }
    case 5:
        return WpSearchStep(a);
    case 6:
        return WpFollowStep(walker, a);
    default:
        return 5;
    }
}

}  // namespace

void WP_FreeNodes(PathAgent* agent) {
    PathNode* n = agent->open;
    while (n) {
        PathNode* next = n->next;
        MEM_Free(n);
        n = next;
    }
    agent->open = nullptr;
}

void WP_ResetAgent(PathAgent* agent) {
    // Zero-fill clears every pointer and count. The path indices then take their "none" value of
    // -1.
    std::memset(agent, 0, sizeof *agent);
    agent->pathIndex = -1;
    agent->prevPathIndex = -1;
    agent->state = 0;
}

int WP_StartAgent(PathAgent* agent, int set, int direct) {
    // Only sets 0 and 1 exist; any other set gives result 4.
    if (set < 0 || set > 1) return 4;
    // A direct start bypasses the graph and steers straight at the destination.
    if (direct == 1) {
        agent->steerX = agent->destX;
        agent->steerZ = agent->destZ;
        agent->state = 0;
        return 2;
    }
    WP_FreeNodes(agent);
    // With no waypoints loaded, the scan ends at once with empty slots. State 2 then fails after
    // WP_CANDIDATES calls.
    agent->waypoints = g_WpLoaded ? g_WpSets[set] : nullptr;
    agent->waypointCount = g_WpLoaded ? g_WpCounts[set] : 0;
    for (int i = 0; i < WP_CANDIDATES; ++i) {
        agent->nearWalker[i] = agent->nearDest[i] = nullptr;
        agent->nearWalkerSq[i] = agent->nearDestSq[i] = kWpEmptySq;
    }
    agent->pathIndex = -1;
    agent->prevPathIndex = -1;
    agent->scanIndex = 0;
    agent->found = 0;
    agent->state = 1;
    // Wander starts from the set's first waypoint; an empty set leaves nothing to walk to.
    if (agent->mode == 0) agent->start = agent->end = agent->waypointCount ? &agent->waypoints[0] : nullptr;
    return 0;
}

int WP_StepAgent(AICharacter* walker, PathAgent* agent) {
    if (!agent) return 3;
    // States past 6 are rejected with 5 before either mode's step runs.
    if (agent->state > 6) return 5;
    if (agent->mode == 0) return WpWanderStep(agent);
    return WpPathStep(walker, agent);
}
