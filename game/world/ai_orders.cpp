// Team orders kept in a member's record (walk, use, attack), the dead-target fallback, the moves the
// network receiver asks for (AI_MoveTo, AI_Attack), and the attack order message 'W' a client sends
// its host: {0x57, ordering member's player index, 0 NPC / nonzero player, target index}. The host
// checks the message's length and every index before it touches a bod.
#include <cstdio>
#include <cstring>

#include "common/calltrace.h"
#include "common/match.h"
#include "net/msg.h"
#include "net/net.h"
#include "win32.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/world_label.h"

namespace {

// A character that can take a move: a bod that is active, alive and has its AI record.
AICharacter* AiOrderable(Bod* bod) {
    const CharacterControl* c = bod ? BOD_CharacterOf(bod) : nullptr;
    if (!c || !bod->active || c->dead) return nullptr;
    return static_cast<AICharacter*>(c->ai);
}

void AiOrderStore(AICharacter* ai, uint32_t kind, const Vec3& point) {
    AI_ClearOrder(ai);
    ai->orderKind = kind;
    ai->orderPoint = point;
    ai->orderStarted = 0;
}

void AiOrderRefused(int slot, const char* why) {
    char line[96];
    std::snprintf(line, sizeof line, "W message from slot %d ignored: %s\n", slot, why);
    OutputDebugStringA(line);
    TRC_Trace("AI_OrderRefused", "%d,%s", slot, why);
}

}  // namespace

void AI_ClearOrder(AICharacter* ai) {
    ai->orderKind = 0;
    ai->orderTarget = nullptr;
    ai->orderPoint = {0.0f, 0.0f, 0.0f};
    std::memset(ai->useObjectName, 0, sizeof ai->useObjectName);
    ai->usePoint = {0.0f, 0.0f, 0.0f};
    ai->orderStarted = 0;
}

void AI_OrderWalk(AICharacter* ai, const Vec3& point) {
    AiOrderStore(ai, 1, point);
}

void AI_OrderUse(AICharacter* ai, const Vec3& point, const char* objectName) {
    AiOrderStore(ai, 2, point);
    if (objectName) std::snprintf(ai->useObjectName, sizeof ai->useObjectName, "%s", objectName);
}

void AI_OrderAttack(AICharacter* ai, AICharacter* target) {
    // Where the target stood is kept too: should it die first, the order becomes a walk there.
    Vec3 at{0.0f, 0.0f, 0.0f};
    if (const CharacterControl* c = target && target->bod ? BOD_CharacterOf(target->bod) : nullptr)
        at = {c->transform.m[9], c->transform.m[10], c->transform.m[11]};
    AiOrderStore(ai, 3, at);
    ai->orderTarget = target ? target->bod : nullptr;
}

void AI_DropDeadTarget(AICharacter* ai) {
    if (ai->kind != AI_KIND_MEMBER || ai->orderKind != 3) return;
    const AICharacter* target = ai->orderTarget ? AI_Of(ai->orderTarget) : nullptr;
    if (target && target->health >= 1.0f) return;
    ai->orderKind = 1;
    ai->orderTarget = nullptr;
    ai->orderStarted = 0;
}

int AI_MoveTo(Bod* bod, const Vec3* point) {
    TRC_Trace("AI_MoveTo", "%.1f,%.1f", point ? point->x : 0.0f, point ? point->z : 0.0f);
    AICharacter* ai = point ? AiOrderable(bod) : nullptr;
    if (!ai) return 0;
    AI_SetIdle(ai);
    ai->state = AI_WALK;
    ai->steerX = point->x;
    ai->steerZ = point->z;
    ai->aiDrives = 1;
    AI_ChooseMoveAnimation(ai);
    return 1;
}

int AI_Attack(Bod* bod, Bod* targetBod) {
    TRC_Trace("AI_Attack", "%s", bod && targetBod ? "pair" : "none");
    AICharacter* ai = AiOrderable(bod);
    AICharacter* target = AiOrderable(targetBod);
    if (!ai || !target) return 0;
    AI_SetIdle(ai);
    AI_TakeTarget(ai, target);
    ai->state = AI_ATTACK;
    ai->speed = ai->walkSpeed;
    ai->aiDrives = 1;
    AI_ChooseMoveAnimation(ai);
    return 1;
}

int AI_SendAttackOrder(const CharacterControl* control, int targetIsPlayer, int targetIndex) {
    if (!control || NET_IsHost()) return 0;
    const int member = MSG_PlayerIdIndex(control->playerId);
    const int host = NET_GetHostSlot();
    if (member < 0 || host < 0 || targetIndex < 0 || targetIndex > 0xff) return 0;
    const uint8_t message[AI_ORDER_MESSAGE_SIZE] = {AI_ORDER_MESSAGE, uint8_t(member), uint8_t(targetIsPlayer ? 1 : 0),
                                                    uint8_t(targetIndex)};
    return NET_Send(NET_GetLocalSlot(), host, message, AI_ORDER_MESSAGE_SIZE);
}

int AI_ReceiveOrder(int slot, const uint8_t* data, size_t size) {
    if (!NET_IsHost()) return 0;
    if (!data || size != AI_ORDER_MESSAGE_SIZE) {
        AiOrderRefused(slot, "length");
        return 0;
    }
    if (data[0] != AI_ORDER_MESSAGE) {
        AiOrderRefused(slot, "type");
        return 0;
    }
    const int member = data[1], side = data[2], index = data[3];
    if (member >= MSG_PLAYERS || !g_PlayerBods[member]) {
        AiOrderRefused(slot, "member");
        return 0;
    }
    Bod* target = nullptr;
    if (side == 0 && index < MSG_NPCS)
        target = g_NpcBods[index];
    else if (side != 0 && index < MSG_PLAYERS)
        target = g_PlayerBods[index];
    if (!target || target == g_PlayerBods[member]) {
        AiOrderRefused(slot, "target");
        return 0;
    }
    AICharacter* ai = AiOrderable(g_PlayerBods[member]);
    AICharacter* targetAi = AiOrderable(target);
    if (!ai || !targetAi) {
        AiOrderRefused(slot, "no character");
        return 0;
    }
    // Started as the ordering machine started it, so that the member's copies agree: it stands,
    // turns to face the target, then goes for it.
    AI_SetIdle(ai);
    BOD_SetAction(g_PlayerBods[member], 0);
    AI_TakeTarget(ai, targetAi);
    ai->state = AI_FACE_TARGET;
    ai->aiDrives = 1;
    return 1;
}
