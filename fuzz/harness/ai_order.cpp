// The attack order message 'W' on the host: the input is one message handed to the order receiver
// on a fresh harness world of eight players and the NPCs 0 and 19, all with AI records. A message
// is applied only when it is four bytes of type 0x57 naming a player bod and a living target.
#include <cstdlib>

#include "common/calltrace.h"
#include "fuzz_support.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world_harness.h"

namespace {

Bod* WithAi(uint32_t cls, Vec3 at) {
    Bod* bod = WH_MakeCharacter(cls, at, 0.0f, 64.0f);
    AICharacter* ai = WH_Ai(bod);
    AI_InitCharacter(ai, cls == BOD_CLASS_PLAYER ? AI_KIND_MEMBER : AI_KIND_ZOMBIE);
    ai->bod = bod;
    return bod;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64) return 0;
    WH_Reset();
    TRC_TraceEnable(false);
    WH_SetNetworkGame(true, 0, 8);
    for (int i = 0; i < 8; ++i) WH_SetPlayer(i, WithAi(BOD_CLASS_PLAYER, {float(100 * i), 0, 0}), i);
    WH_SetNpc(0, WithAi(BOD_CLASS_NPC, {0, 0, 500}));
    WH_SetNpc(19, WithAi(BOD_CLASS_NPC, {0, 0, 600}));
    const int applied = AI_ReceiveOrder(1, size ? data : nullptr, size);
    if (applied && (size != AI_ORDER_MESSAGE_SIZE || data[0] != AI_ORDER_MESSAGE)) std::abort();
    return 0;
}
