// The team order at a clicked point: what lies under the click (a character, a world object, a
// landscape object or plain ground), the order it gives the member, the walk and use plans of an
// order, the standing order taken up again whenever the member falls idle, the acknowledgement
// sounds, and the reactions of a walking AI character blocked by a wall or a landscape object.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "net/net.h"
#include "shell/snd.h"
#include "ui/hud.h"
#include "ui/txt.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/cam.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/mdl_world.h"
#include "world/phy.h"
#include "world/wo.h"
#include "world/world_label.h"

int32_t g_AiOrderGiven = 0;
Vec3 g_AiOrderClick = {0.0f, 0.0f, 0.0f};

namespace {

constexpr float kOrderPickBeyond = 50.0f;
constexpr float kOrderNearSq = 2500.0f;
constexpr float kOrderSteepNy = 0.1f;
constexpr int32_t kOrderPassableObject = 240;
constexpr uint32_t kOrderPickMask =
    BOD_CLASS_PLAYER | BOD_CLASS_NPC | BOD_CLASS_HUMAN | BOD_CLASS_OBJECT | BOD_CLASS_PLACED_BIT;
constexpr const char* kOrderCableBoat = "cable boat";

CharacterControl* OrderCtl(const AICharacter* ai) {
    return ai && ai->bod ? BOD_CharacterOf(ai->bod) : nullptr;
}

Vec3 OrderPos(const CharacterControl* c) {
    return c ? Vec3{c->transform.m[9], c->transform.m[10], c->transform.m[11]} : Vec3{0.0f, 0.0f, 0.0f};
}

bool OrderClient() {
    return APP_IsMultiplayerGame() && !NET_IsHost();
}

int32_t OrderLocate(int32_t from, const Vec3& point) {
    int32_t surface = LND_LocateSurface(from, &point);
    if (!surface) surface = LND_FindSurfaceByScan(&point);
    return surface;
}

// A text of the member's for the player, shown only while the member is the selected one.
void OrderTellSelected(const AICharacter* ai, const char* text) {
    const CharacterControl* c = OrderCtl(ai);
    if (!c || ai->kind != AI_KIND_MEMBER || !APP_IsSelectedTeamMember(c->playerId)) return;
    char line[256];
    std::snprintf(line, sizeof line, "%s %s", AI_DisplayName(c->playerId).c_str(), text);
    HUD_AddMessage(line);
}

// The destination surface cannot be walked to: a floor trigger or a steep face, unless the
// first landscape object listed on it is the passable object.
bool OrderUnreachable(int32_t surface) {
    if (!g_Landscape || surface < 1 || surface > g_Landscape->surfaceCount) return true;
    const LandscapeSurface& s = g_Landscape->surfaces[surface];
    if (s.objectCount > 0 && s.objectList[0] == kOrderPassableObject) return false;
    return PHY_SurfaceHasFloorTrigger(surface) || s.normal.y <= kOrderSteepNy;
}

// The member goes for a character at once (turn to face it, then the attack).
void OrderGoFor(AICharacter* ai, AICharacter* target) {
    AI_SetIdle(ai);
    BOD_SetAction(ai->bod, 0);
    AI_TakeTarget(ai, target);
    ai->state = AI_FACE_TARGET;
    ai->speed = ai->walkSpeed;
    ai->aiDrives = 1;
}

// A client tells the host of an attack order: {0x57, member, 0 NPC / 1 player, slot}.
void OrderAnnounce(const AICharacter* ai, const AICharacter* target) {
    if (!OrderClient() || !target || !target->bod) return;
    const bool player = target->bod->classMask == BOD_CLASS_PLAYER;
    AI_SendAttackOrder(OrderCtl(ai), player ? 1 : 0, target->bodIndex);
}

// A member in its first skin, the zombie look (ACT_WearsAltSkin), is a zombie player.
bool OrderFirstSkin(const AICharacter* ai) {
    return ACT_WearsAltSkin(OrderCtl(ai));
}

// A network order on a team member: a game of type 5 attacks it; in type 6 the two sides (a
// member in its first skin is a zombie player, one in its own skin is not) fight, and two of one
// side select and stand. The other game types have no order on a member: the click only
// acknowledges.
void OrderOnMember(AICharacter* ai, AICharacter* other) {
    const int type = g_Match.settings.gameType;
    if (type == 5 || (type == 6 && OrderFirstSkin(ai) != OrderFirstSkin(other))) {
        // A member clicked on itself would attack itself: it does nothing more.
        if (other == ai) return;
        OrderGoFor(ai, other);
        OrderAnnounce(ai, other);
        return;
    }
    if (type != 6) return;
    // The selection is this machine's interface: it follows the click of its own player only.
    // The host applying another player's order would otherwise lose its own player's selection.
    const CharacterControl* c = OrderCtl(ai);
    const CharacterControl* oc = OrderCtl(other);
    if (c && oc && MSG_IsLocalPlayerId(c->playerId)) APP_SelectTeamMember(oc->playerId);
    BOD_SetAction(other->bod, 0);
    BOD_SetAction(ai->bod, 11);
}

// Plans the way to a point as a walk order does, for the standing attack order too.
void OrderPlanTo(AICharacter* ai, CharacterControl* control, const Vec3& point) {
    WP_FreeNodes(&ai->path);
    WP_ResetAgent(&ai->path);
    PathAgent& a = ai->path;
    const Vec3 p = OrderPos(control);
    a.mode = 1;
    // The surface under the member, looked up from the one it stood on last.
    a.walkerSurface = OrderLocate(int32_t(control->surface), p);
    a.walkerX = p.x, a.walkerZ = p.z;
    a.walkerY = float(LND_GetGroundHeight(&p, a.walkerSurface));
    a.destSurface = OrderLocate(a.walkerSurface, point);
    a.destX = point.x, a.destZ = point.z;
    a.destY = float(LND_GetGroundHeight(&point, a.destSurface));
}

// The walk of a planned path begins: state 1 with the steer point and its heading.
void OrderStartWalking(AICharacter* ai, CharacterControl* control, int direct) {
    const Vec3 p = OrderPos(control);
    const int result = WP_StartAgent(&ai->path, 0, direct);
    ai->state = AI_WALK;
    ai->aiDrives = 1;
    if (result == 2) {
        ai->steerX = ai->path.steerX;
        ai->steerZ = ai->path.steerZ;
    } else {
        ai->steerX = p.x;
        ai->steerZ = p.z;
    }
    ai->wantedHeading = AI_HeadingTo(p.x, p.z, ai->steerX, ai->steerZ);
    const bool stand = result != 2 || AI_SteerDistanceSq(ai) < kOrderNearSq;
    if (!stand) {
        AI_ChooseMoveAnimation(ai);
        return;
    }
    if (APP_IsMultiplayerGame() && ai->health < 1.0f) return;
    if (OrderClient() && ai->bod->classMask != BOD_CLASS_PLAYER) return;
    if (!ACT_IsPlaying(control, "stand")) ACT_Play(control, "stand", 0);
}

// The carried item that fits the use order's object, and the use itself once the member faces
// the object (within 5 degrees): action 41 (swipe a card) for the item types in [cardLo, cardHi]
// and the two others the walk lists, else 29. 1 when the use began.
int OrderUseNow(AICharacter* ai) {
    const CharacterControl* c = OrderCtl(ai);
    if (!c) return 0;
    const Vec3 p = OrderPos(c);
    if (std::fabs(AI_TurnTowards(ai, AI_HeadingTo(p.x, p.z, ai->usePoint.x, ai->usePoint.z))) > 5.0f) return 0;
    AI_SetIdle(ai);
    AI_SelectItemForObject(ai);
    AI_ClearOrder(ai);
    const uint32_t type = ACT_SelectedType(c);
    BOD_SetAction(ai->bod, type >= 93 && type <= 104 ? 41 : 29);
    return 1;
}

// The wall and object reactions leave these characters alone.
bool BumpExcluded(const AICharacter* ai, const CharacterControl* c) {
    if (OrderClient() || AI_IsFocusUnderPlayer(ai->bod) || c->head.action == 99) return true;
    return APP_IsMultiplayerGame() && ai->bod->classMask == BOD_CLASS_PLAYER && MSG_GetPlayerFlag(c->playerId);
}

// The blocking landscape object is the one the member's use order names.
bool BumpIsUseObject(const AICharacter* ai, int32_t object) {
    if (ai->kind != AI_KIND_MEMBER || ai->orderKind != 2 || !g_Landscape || object < 1 ||
        object > g_Landscape->objectCount)
        return false;
    return std::strncmp(g_Landscape->objects[object].name, ai->useObjectName, sizeof ai->useObjectName) == 0;
}

}  // namespace

void AI_OrderAck(AICharacter* ai, uint32_t soundId) {
    TRC_Trace("AI_OrderAck", "0x%x", soundId);
    const CharacterControl* c = OrderCtl(ai);
    if (APP_IsMultiplayerGame() && (!c || !MSG_IsLocalPlayerId(c->playerId))) return;
    SND_PlayAtVolume(soundId, 60);
}

int AI_PickTarget(const Vec3* point, Bod* bod, Vec3* outPoint, Bod** outBod, int32_t* outObject, int* outBoat) {
    if (outBod) *outBod = nullptr;
    if (outObject) *outObject = 0;
    if (outBoat) *outBoat = 0;
    if (outPoint && point) *outPoint = *point;
    if (!point) return 0;
    const Vec3 from = CAM_GetPose()->translation;
    Vec3 d{point->x - from.x, point->y - from.y, point->z - from.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length};
    const Vec3 to{point->x + d.x * kOrderPickBeyond, point->y + d.y * kOrderPickBeyond,
                  point->z + d.z * kOrderPickBeyond};

    TraceHit hit{};
    bool landscapeHit = false;
    if (g_Landscape) {
        const CharacterControl* c = bod ? BOD_CharacterOf(bod) : nullptr;
        const int32_t start = OrderLocate(c ? int32_t(c->surface) : 0, from);
        if (start) landscapeHit = LND_TraceSegment(&hit, start, 0, &from, &to) != 0;
        if (landscapeHit && outPoint) *outPoint = hit.point;
    }
    // The last bod in the world's list that the segment hits is taken, not the nearest.
    Bod* picked = nullptr;
    for (Bod* b = BOD_FindFirst(&g_WorldBods, kOrderPickMask); b; b = BOD_FindNext(&g_WorldBods, kOrderPickMask, b)) {
        if (b->active != 1 || !b->control) continue;
        ModelTraceHit body{};
        body.t = 1.001f;
        if (CharacterControl* c = BOD_CharacterOf(b)) {
            const Vec3 centre = OrderPos(c);
            if (!c->instance || !MDL_SegmentHitsSphere(&from, &to, &centre, MDL_GetRadius(c->instance))) continue;
            if (MDL_TraceSegmentBody(c, &from, &to, &body) >= 0) picked = b;
        } else if (WorldObjectControl* o = BOD_ObjectOf(b)) {
            const Vec3 centre{o->transform.m[9], o->transform.m[10], o->transform.m[11]};
            if (!o->instance || !MDL_SegmentHitsSphere(&from, &to, &centre, MDL_GetRadius(o->instance))) continue;
            if (MDL_TraceSegmentBody(o, &from, &to, &body) >= 0) picked = b;
        }
    }
    if (picked) {
        if (outBod) *outBod = picked;
        return 1;
    }
    if (landscapeHit && hit.kind == 2 && hit.object >= 1 && g_Landscape && hit.object <= g_Landscape->objectCount) {
        if (std::strncmp(g_Landscape->objects[hit.object].name, kOrderCableBoat, LND_OBJECT_NAME_SIZE) == 0) {
            if (outBoat) *outBoat = 1;
            return 0;
        }
        if (outObject) *outObject = hit.object;
        return 1;
    }
    return 0;
}

void AI_OrderAtPoint(float x, float y, float z, int member) {
    TRC_Trace("AI_OrderAtPoint", "%.1f,%.1f,%.1f,%d", x, y, z, member);
    if (!APP_IsMultiplayerGame() && g_FocusAiMode == 0) return;
    AICharacter* ai = g_AiList;
    while (ai && !(ai->kind == AI_KIND_MEMBER && int(ai->bodIndex) == member)) ai = ai->next;
    CharacterControl* c = OrderCtl(ai);
    if (!c) return;
    const Vec3 point{x, y, z};
    g_AiOrderGiven = 1;
    g_AiOrderClick = point;
    const int32_t action = c->head.action;
    if (ai->health < 1.0f || action == 79 || action == 80 || action == 82) return;
    WP_FreeNodes(&ai->path);
    WP_ResetAgent(&ai->path);
    AI_SetIdle(ai);
    AI_ClearOrder(ai);

    const bool network = APP_IsMultiplayerGame() != 0;
    Vec3 at = point;
    Bod* bod = nullptr;
    int32_t object = 0;
    int boat = 0;
    AI_PickTarget(&point, ai->bod, &at, &bod, &object, &boat);
    if (!bod && object) {
        const char* name = g_Landscape->objects[object].name;
        if (network)
            AI_StartUseOrder(ai, c, point, name);
        else
            AI_OrderUse(ai, point, name);
        return;
    }
    AICharacter* other = bod && BOD_CharacterOf(bod) ? AI_Of(bod) : nullptr;
    if (bod && BOD_CharacterOf(bod)) {
        if (!other) return;
        if (other->kind == AI_KIND_MEMBER) {
            // The member itself may be the one clicked: it acknowledges, and the rules of a click
            // on a member hold for it too, on the machine of its player. Elsewhere (the host
            // applying that player's order, or stopping a member its player steers where it
            // stands) a click on the member itself is only the place where it stands: nothing
            // more is ordered.
            AI_OrderAck(ai, 0x10004);
            if (network) {
                if (other != ai || MSG_IsLocalPlayerId(c->playerId)) OrderOnMember(ai, other);
            } else if (const CharacterControl* oc = OrderCtl(other)) {
                APP_SelectTeamMember(oc->playerId);
            }
        } else if (other->kind == AI_KIND_ZOMBIE) {
            AI_OrderAck(ai, 0x10006);
            if (network) {
                OrderGoFor(ai, other);
                OrderAnnounce(ai, other);
            } else {
                AI_OrderAttack(ai, other);
            }
        }
        return;
    }
    // A world object, plain ground or nothing: a walk to the clicked point.
    const uint32_t ack = bod ? 0x10004 : 0x10001;
    if (network) {
        if (AI_StartWalkOrder(ai, c, point)) AI_OrderAck(ai, ack);
    } else {
        AI_OrderAck(ai, ack);
        AI_OrderWalk(ai, point);
    }
}

int AI_StartWalkOrder(AICharacter* ai, CharacterControl* control, const Vec3& point) {
    if (!ai || !control || ai->state == AI_DYING) return 0;
    TRC_Trace("AI_StartWalkOrder", "%.1f,%.1f", point.x, point.z);
    OrderPlanTo(ai, control, point);
    const PathAgent& a = ai->path;
    if (OrderUnreachable(a.destSurface)) {
        AI_SetIdle(ai);
        OrderTellSelected(ai, AI_Text(AI_TEXT_UNREACHABLE));
        return 0;
    }
    int direct = 0;
    if (!ai->orderStarted) {
        const Vec3 from{a.walkerX, a.walkerY, a.walkerZ}, to{a.destX, a.destY, a.destZ};
        direct = WP_LineOfSight(&from, &to, a.walkerSurface, 0);
        ai->orderStarted = 1;
    }
    OrderStartWalking(ai, control, direct);
    return 1;
}

int AI_StartUseOrder(AICharacter* ai, CharacterControl* control, const Vec3& point, const char* objectName) {
    if (!ai || !control || !objectName || ai->state == AI_DYING) return 0;
    TRC_Trace("AI_StartUseOrder", "%s", objectName);
    if (objectName != ai->useObjectName)
        std::snprintf(ai->useObjectName, sizeof ai->useObjectName, "%s", objectName);
    const Bod* staticBod = BOD_FindStaticByName(objectName);
    const WorldObjectControl* s = staticBod ? BOD_ObjectOf(const_cast<Bod*>(staticBod)) : nullptr;
    if (!s) {
        const int walks = AI_StartWalkOrder(ai, control, point);
        if (!APP_IsMultiplayerGame()) {
            // Nothing there to use: the order is a walk.
            ai->orderKind = 1;
            ai->orderPoint = point;
            if (walks) AI_OrderAck(ai, 0x10001);
        }
        return walks;
    }
    const uint32_t needs = s->requiredItem;
    if (needs != WO_NO_TYPE) {
        bool carried = false;
        for (int slot = 1; slot < ACT_ITEM_SLOTS; ++slot)
            if (control->items[slot].itemType == needs) carried = true;
        if (!carried) {
            const char* item = needs < uint32_t(TXT_OBJECT_NAMES) ? TXT_Str(g_ObjectNames[needs]) : "";
            char line[256];
            std::snprintf(line, sizeof line, "%s %s", AI_Text(AI_TEXT_NEEDS), item);
            HUD_AddMessage(line);
            return 0;
        }
    }
    const int32_t index = g_Landscape ? LND_FindObject(objectName) : 0;
    if (index < 1 || index > g_Landscape->objectCount) return 0;
    const LandscapeObject& o = g_Landscape->objects[index];
    const Vec3 at = (o.positionRef >= 1 && o.positionRef <= g_Landscape->vertexCount)
                        ? g_Landscape->vertices[o.positionRef].position
                        : Vec3{0.0f, 0.0f, 0.0f};
    Vec3 waypoint{};
    if (!WP_NearestWaypoint(&at, &waypoint, 0)) return 0;
    const bool firstLeg = ai->orderStarted == 0;
    // A walk that cannot start (the waypoint is unreachable: the member is idle and has said so)
    // gives 0 with no acknowledgement, and the caller drops the order. Kept, the order would be
    // resumed on every idle tick and fail, and say "unreachable", again and again.
    if (!AI_StartWalkOrder(ai, control, waypoint)) return 0;
    ai->usePoint = at;
    if (firstLeg) AI_OrderAck(ai, 0x10005);
    return 1;
}

int AI_ResumeOrder(AICharacter* ai) {
    if (!ai || ai->kind != AI_KIND_MEMBER || ai->state != AI_IDLE || ai->orderKind == 0) return 0;
    CharacterControl* c = OrderCtl(ai);
    if (!c) return 0;
    AI_DropDeadTarget(ai);
    int result = 0;
    switch (ai->orderKind) {
    case 1:
        result = AI_StartWalkOrder(ai, c, ai->orderPoint);
        break;
    case 2:
        result = AI_StartUseOrder(ai, c, ai->orderPoint, ai->useObjectName);
        break;
    case 3: {
        AICharacter* target = ai->orderTarget ? AI_Of(ai->orderTarget) : nullptr;
        const CharacterControl* tc = OrderCtl(target);
        if (!tc) break;
        const Vec3 at = OrderPos(tc);
        OrderPlanTo(ai, c, at);
        int direct = 0;
        if (!ai->orderStarted) {
            const PathAgent& a = ai->path;
            const Vec3 from{a.walkerX, a.walkerY, a.walkerZ}, to{a.destX, a.destY, a.destZ};
            direct = WP_LineOfSight(&from, &to, a.walkerSurface, 0);
            ai->orderStarted = 1;
        }
        if (direct) {
            OrderGoFor(ai, target);
            OrderAnnounce(ai, target);
        } else {
            OrderStartWalking(ai, c, 0);
        }
        result = 1;
        break;
    }
    default:
        break;
    }
    if (!result) AI_ClearOrder(ai);
    return result;
}

void AI_OnBumpWall(Bod* bod, int32_t object) {
    TRC_Trace("AI_OnBumpWall", "%s", BOD_TraceLabel(bod));
    AICharacter* ai = AI_Of(bod);
    const CharacterControl* c = bod ? BOD_CharacterOf(bod) : nullptr;
    if (!ai || !c || ai->bod != bod || BumpExcluded(ai, c)) return;
    // A character that keeps running into walls gives up what it was doing; it still turns away
    // from the wall below, so that it does not stand facing it.
    if (ai->kind != AI_KIND_MEMBER && ++ai->bumpCount > 8) AI_SetIdle(ai);
    ai->aiDrives = 1;
    if (ai->state == AI_DYING) return;
    if (BumpIsUseObject(ai, object)) {
        OrderUseNow(ai);
        return;
    }
    if (ai->kind == AI_KIND_MEMBER) {
        // The member stands and keeps its order: idle, it takes the order up again
        // (AI_ResumeOrder), and that leg is planned over the waypoints, round the wall.
        AI_SetIdle(ai);
        ACT_Play(BOD_CharacterOf(bod), "stand", 0);
        return;
    }
    if (ai->state == AI_TURN) return;
    ai->savedState = ai->state;
    AI_StartTurn(ai, ai->heading + 120.0f + AI_Random(0.0f, 10.0f), 0);
}

int AI_OnBumpObject(Bod* bod, int32_t object) {
    TRC_Trace("AI_OnBumpObject", "%s", BOD_TraceLabel(bod));
    AICharacter* ai = AI_Of(bod);
    const CharacterControl* c = bod ? BOD_CharacterOf(bod) : nullptr;
    int result = 0;
    if (ai && c && ai->bod == bod && !BumpExcluded(ai, c) && BumpIsUseObject(ai, object)) {
        ai->aiDrives = 1;
        OrderUseNow(ai);
        result = 1;
    }
    return TRC_Result("AI_OnBumpObject", result);
}
