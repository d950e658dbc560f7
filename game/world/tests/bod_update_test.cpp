// Bods: the list kept in creation order through creation and removal anywhere, everything a bod
// owns freed with it, and the per-frame update: handler then hook in creation order, bods
// destroyed or created from inside a handler or hook, the player rules (attack command at the
// level's end, the active slot in a network game) and handler indexes outside the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mdl.h"
#include "common/mem.h"
#include "common/calltrace.h"
#include "world/wo.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world_fixture.h"

namespace {

// Counts the blocks on the allocator's live list by following the older links from g_MemHead; the
// tests compare the count before and after, so every block a bod owns must be freed with it.
int LiveBlocks() {
    int count = 0;
    for (const MemBlockHeader* h = g_MemHead; h; h = h->older)
        ++count;
    return count;
}

// The list from the head, checking every back link and the tail on the way.
std::vector<Bod*> ListOf(const BodList& list) {
    // Walks forward from the head and checks that each prev link names the bod visited just before
    // it.
    std::vector<Bod*> bods;
    const Bod* prev = nullptr;
    // The size bound stops the walk after count + 1 bods, so a cycle or a stray next link ends in
    // a failed size check instead of an endless loop.
    for (Bod* bod = list.head; bod && bods.size() <= list.count; bod = bod->next) {
        EXPECT_EQ(bod->prev, prev);
        bods.push_back(bod);
        prev = bod;
    }
    // After the walk, prev is the last bod reached, which must be the tail; for an empty list both
    // are null.
    EXPECT_EQ(list.tail, prev);
    EXPECT_EQ(bods.size(), list.count);
    return bods;
}

// Names each logged call by the bod's position in names, so b[0] is "b1"; a bod not in names shows
// as "?".
std::vector<std::string> Log(const std::vector<Bod*>& names) {
    std::vector<std::string> out;
    for (const WhCall& call : WH_HandlerLog()) {
        std::string who = "?";
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == call.bod)
                who = "b" + std::to_string(i + 1);
        // A negative action marks a call of the bod's hook rather than of a handler.
        out.push_back(call.action < 0 ? who + ".hook" : who + "." + std::to_string(call.action));
    }
    return out;
}

class BodUpdateTest : public WorldTest {
protected:
    // Four characters b1..b4 with actions 1..4 and the logging hook.
    void MakeFour() {
        // Actions 1..4 make each bod's handler call log as "bK.K", so the order of the update can
        // be read straight from the log.
        for (int i = 0; i < 4; ++i) {
            Bod* bod = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0});
            WH_Character(bod)->head.action = i + 1;
            bod->hook = WH_LoggingHook;
            b.push_back(bod);
        }
    }
    std::vector<Bod*> b;
};

TEST_F(BodUpdateTest, ListKeepsCreationOrderThroughRemovalsAnywhere) {
    const int before = LiveBlocks();
    std::vector<Bod*> bods;
    // The class masks are arbitrary; only their order matters, since the list must match creation
    // order.
    for (uint32_t classMask : {4u, 8u, 64u, 128u, 16u})
        bods.push_back(BOD_Create(&g_WorldBods, classMask, WH_LoggingHook));
    EXPECT_EQ(ListOf(g_WorldBods), bods);
    EXPECT_EQ(bods[2]->classMask, 64u);
    EXPECT_EQ(bods[2]->hook, WH_LoggingHook);
    // BOD_Create zero-fills the new bod, so active starts at 0.
    EXPECT_EQ(bods[2]->active, 0u) << "zero-filled";

    // Removing from the middle, then the head, then the tail covers each way the neighbours' links
    // and the list's ends can change.
    BOD_Destroy(&g_WorldBods, bods[2]);  // middle
    BOD_Destroy(&g_WorldBods, bods[0]);  // head
    BOD_Destroy(&g_WorldBods, bods[4]);  // tail
    EXPECT_EQ(ListOf(g_WorldBods), (std::vector<Bod*>{bods[1], bods[3]}));
    BOD_DestroyWorld();
    EXPECT_EQ(ListOf(g_WorldBods), std::vector<Bod*>{});
    EXPECT_EQ(LiveBlocks(), before);
}

TEST_F(BodUpdateTest, DestroyFreesControlModelsAndOwnedBlock) {
    WH_AddModel(WH_Skinned("graphics\\models\\male.qkm", {"root", "hold_pos"}));
    WH_AddModel(WH_Rigid("graphics\\models\\weapons\\forcebolt.qmd", 10.0f));
    // Taken after the models are added, so the count covers only what the two bods own; the eight
    // blocks are listed in the message below.
    const int before = LiveBlocks();

    Bod* character = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 64.0f);  // AI record owned
    WH_GiveModel(character, "graphics\\models\\male.qkm");
    ASSERT_NE(WH_Character(character)->instance, nullptr);
    Bod* object = WH_MakeObject(BOD_CLASS_OBJECT, 135, {0, 0, 0});
    WH_GiveModel(object, "graphics\\models\\weapons\\forcebolt.qmd");
    // A second load into linkedInstance gives the object a third instance, which it must free as
    // well.
    ASSERT_EQ(MDL_Load("graphics\\models\\weapons\\forcebolt.qmd", &WH_Object(object)->linkedInstance), 0);
    EXPECT_EQ(LiveBlocks(), before + 8) << "2 bods, 2 controls, 1 AI record, 3 instances";

    BOD_Destroy(&g_WorldBods, character);
    BOD_Destroy(&g_WorldBods, object);
    EXPECT_EQ(LiveBlocks(), before);
}

// A character removed at the end of its update (a team member lost after long at no health)
// leaves the AI list with its record, and nothing in the list still points at it: the AI's next
// tick walks only the characters that remain.
TEST_F(BodUpdateTest, ARemovedCharacterLeavesTheAiList) {
    Bod* lost = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 64.0f);
    Bod* kept = WH_MakeCharacter(BOD_CLASS_PLAYER, {100, 0, 0}, 0.0f, 64.0f);
    AICharacter* lostAi = WH_Ai(lost);
    AICharacter* keptAi = WH_Ai(kept);
    // Each record is pushed at the front, so the list runs lost, then kept.
    for (AICharacter* ai : {keptAi, lostAi}) {
        AI_InitCharacter(ai, AI_KIND_MEMBER);
        ai->health = 64.0f;
        ai->next = g_AiList;
        g_AiList = ai;
    }
    lostAi->bod = lost;
    keptAi->bod = kept;
    // Kept points at the lost character in two ways; the removal must clear both.
    keptAi->target = lostAi;
    keptAi->orderTarget = lost;
    lost->flags |= BOD_FLAG_REMOVE;
    BOD_UpdateAll(&g_WorldBods);
    std::vector<AICharacter*> listed;
    for (AICharacter* ai = g_AiList; ai; ai = ai->next)
        listed.push_back(ai);
    EXPECT_EQ(listed, std::vector<AICharacter*>{keptAi});
    EXPECT_EQ(keptAi->target, nullptr);
    EXPECT_EQ(keptAi->orderTarget, nullptr);
    // The tick walks the list after the removal, so any record still left from the lost character
    // would be reached here.
    AI_Tick();
    g_AiList = nullptr;
}

TEST_F(BodUpdateTest, HandlerThenHookInCreationOrder) {
    MakeFour();
    // Made without a control record, so only its hook can run; noTable has a control record but no
    // action table, so it also runs only its hook.
    Bod* hookOnly = BOD_Create(&g_WorldBods, BOD_CLASS_NPC, WH_LoggingHook);  // no control record
    Bod* noTable = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0});
    WH_Character(noTable)->head.actionTable = nullptr;
    noTable->hook = WH_LoggingHook;
    b.push_back(hookOnly);
    b.push_back(noTable);

    BOD_UpdateAll(&g_WorldBods);
    EXPECT_EQ(Log(b), (std::vector<std::string>{"b1.1", "b1.hook", "b2.2", "b2.hook", "b3.3", "b3.hook", "b4.4",
                                                "b4.hook", "b5.hook", "b6.hook"}));
    EXPECT_EQ(WH_Character(b[0])->head.action, 1) << "the update does not change actions";
}

// What a handler (or hook) of b2 does during the update, and what must follow.
struct DuringUpdate {
    const char* name;
    // The reaction fires only when b2's call has this action, so each case acts exactly once.
    int when;  // the action of b2's handler (2), or -1 for b2's hook
    void (*act)(std::vector<Bod*>& b);
    std::vector<std::string> log;
    // The numbers are positions in b, so 5 is a bod created during the update.
    std::vector<int> remaining;  // b1..b4 numbers still listed afterwards
};

void PrintTo(const DuringUpdate& c, std::ostream* os) {
    *os << c.name;
}

class BodDestroyDuringUpdateTest : public BodUpdateTest, public ::testing::WithParamInterface<DuringUpdate> {};

TEST_P(BodDestroyDuringUpdateTest, OthersAreStillUpdatedAndNothingFreedIsTouched) {
    const DuringUpdate& c = GetParam();
    MakeFour();
    // Taken after MakeFour; the slack of three in the final check allows for the blocks of b5, so
    // destroyed bods must really be freed.
    const int before = LiveBlocks();
    // Gives Log and the remaining lookup a slot for b5, which stays null except in the last case.
    b.resize(5, nullptr);  // a bod created during the update is b5
    Bod* b2 = b[1];
    WH_SetReaction([&](Bod* bod, int action) {
        if (bod == b2 && action == c.when)
            c.act(b);
    });
    BOD_UpdateAll(&g_WorldBods);
    WH_SetReaction(nullptr);
    EXPECT_EQ(Log(b), c.log);
    std::vector<int> remaining;
    for (Bod* bod : ListOf(g_WorldBods))
        for (int i = 0; i < 5; ++i)
            if (b[i] == bod)
                remaining.push_back(i + 1);
    EXPECT_EQ(remaining, c.remaining);
    // After the update, neither of the list's two iteration fields still points at a bod, whatever
    // was destroyed along the way.
    EXPECT_EQ(g_WorldBods.cursor, nullptr);
    EXPECT_EQ(g_WorldBods.current, nullptr);
    EXPECT_LE(LiveBlocks(), before + 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodDestroyDuringUpdateTest,
    ::testing::Values(
        DuringUpdate{"ItselfByFlag", 2, [](std::vector<Bod*>& b) { b[1]->flags |= BOD_FLAG_REMOVE; },
                     {"b1.1", "b1.hook", "b2.2", "b2.hook", "b3.3", "b3.hook", "b4.4", "b4.hook"}, {1, 3, 4}},
        DuringUpdate{"ItselfDirectly", 2, [](std::vector<Bod*>& b) { BOD_Destroy(&g_WorldBods, b[1]); },
                     {"b1.1", "b1.hook", "b2.2", "b3.3", "b3.hook", "b4.4", "b4.hook"}, {1, 3, 4}},
        DuringUpdate{"ItselfFromItsHook", -1,
                     [](std::vector<Bod*>& b) {
                         // The destroy follows its own hook, so the log is the same as for the
                         // flag alone.
                         b[1]->flags |= BOD_FLAG_REMOVE;  // and destroyed at once as well
                         BOD_Destroy(&g_WorldBods, b[1]);
                     },
                     {"b1.1", "b1.hook", "b2.2", "b2.hook", "b3.3", "b3.hook", "b4.4", "b4.hook"}, {1, 3, 4}},
        DuringUpdate{"TheNextBod", 2, [](std::vector<Bod*>& b) { BOD_Destroy(&g_WorldBods, b[2]); },
                     {"b1.1", "b1.hook", "b2.2", "b2.hook", "b4.4", "b4.hook"}, {1, 2, 4}},
        DuringUpdate{"TheNextTwoBods", 2,
                     [](std::vector<Bod*>& b) {
                         BOD_Destroy(&g_WorldBods, b[2]);
                         BOD_Destroy(&g_WorldBods, b[3]);
                     },
                     {"b1.1", "b1.hook", "b2.2", "b2.hook"}, {1, 2}},
        DuringUpdate{"AnEarlierBod", 2, [](std::vector<Bod*>& b) { BOD_Destroy(&g_WorldBods, b[0]); },
                     {"b1.1", "b1.hook", "b2.2", "b2.hook", "b3.3", "b3.hook", "b4.4", "b4.hook"}, {2, 3, 4}},
        DuringUpdate{"TheWholeWorld", 2, [](std::vector<Bod*>&) { BOD_DestroyWorld(); },
                     {"b1.1", "b1.hook", "b2.2"}, {}},
        DuringUpdate{"TheNextAndMakesANewOne", 2,
                     [](std::vector<Bod*>& b) {
                         BOD_Destroy(&g_WorldBods, b[2]);
                         b[2] = nullptr;  // its block may well be reused for the new bod
                         // The new bod goes to the tail, so the same pass reaches it and logs
                         // b5.9; it has no hook, so no hook call follows.
                         b[4] = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0});
                         WH_Character(b[4])->head.action = 9;
                     },
                     {"b1.1", "b1.hook", "b2.2", "b2.hook", "b4.4", "b4.hook", "b5.9"}, {1, 2, 4, 5}}),
    [](const ::testing::TestParamInfo<DuringUpdate>& info) { return std::string(info.param.name); });

TEST_F(BodUpdateTest, PlayerAttackCommandIsClearedWhileTheLevelIsFinished) {
    Bod* player = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0});
    Bod* npc = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0});
    // 99 is a sentinel that shows whether the player's handler ran at all.
    uint32_t seenByHandler = 99;
    WH_SetReaction([&](Bod* bod, int) {
        if (bod == player)
            seenByHandler = WH_Character(player)->attackCommand;
    });
    for (int finished : {0, 1}) {
        AI_SetLevelFinished(finished);
        WH_Character(player)->attackCommand = 1;
        WH_Character(npc)->attackCommand = 1;
        BOD_UpdateAll(&g_WorldBods);
        // When the level is finished, the player's attack command is cleared before its handler
        // sees it.
        EXPECT_EQ(seenByHandler, finished ? 0u : 1u) << "finished " << finished;
        EXPECT_EQ(WH_Character(npc)->attackCommand, 1u) << "only player characters";
    }
}

TEST_F(BodUpdateTest, ActiveSlotIsThePlayersOwnWhileItsHandlerRunsInANetworkGame) {
    Bod* player3 = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0});
    Bod* stray = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0});  // not in the player slots
    Bod* npc = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0});
    WH_SetPlayer(3, player3, 3);
    g_NpcBods[0] = npc;
    std::vector<int> seen;
    // Records g_ActiveSlot at each handler call, in list order: player3, stray, npc.
    WH_SetReaction([&](Bod*, int) { seen.push_back(g_ActiveSlot); });
    for (bool network : {false, true}) {
        if (network)
            WH_SetNetworkGame(true, 0);
        g_ActiveSlot = 1;
        seen.clear();
        BOD_UpdateAll(&g_WorldBods);
        // player3, then the player bod outside the slots and the NPC, which keep the slot.
        EXPECT_EQ(seen, network ? (std::vector<int>{3, 1, 1}) : (std::vector<int>{1, 1, 1}));
        // Confirms that list order, so the three recorded slots line up with the three bods.
        EXPECT_EQ(stray->next, npc);
        EXPECT_EQ(g_ActiveSlot, 1) << "restored after the handler";
    }
}

TEST_F(BodUpdateTest, HandlerIndexesOutsideTheTableAreNeverCalled) {
    Bod* character = WH_MakeCharacter(BOD_CLASS_HUMAN, {0, 0, 0});
    Bod* object = WH_MakeObject(BOD_CLASS_PLACED, 5, {0, 0, 0});
    character->hook = WH_LoggingHook;
    // The character's table rejects -1, 101 and 255, and the object's rejects 70, so only the
    // character's hook is logged.
    for (int action : {-1, 101, 255}) {
        WH_ClearHandlerLog();
        WH_Character(character)->head.action = action;
        WH_Object(object)->head.action = 70;
        BOD_UpdateAll(&g_WorldBods);
        EXPECT_EQ(Log({character, object}), std::vector<std::string>{"b1.hook"}) << "action " << action;
    }

    WH_ClearHandlerLog();
    WH_Character(character)->head.action = 7;
    // The character's table takes 100 but not 101, and the object's takes 69 but not 70.
    BOD_RunBehaviour(character, 100);
    BOD_RunBehaviour(object, 69);
    BOD_RunBehaviour(object, 70);
    BOD_RunBehaviour(object, 255);
    BOD_RunBehaviour(object, -2);
    // An action of -1 runs the bod's hook instead of a handler, giving b1.hook; -2 on the object
    // and a null bod log nothing.
    BOD_RunBehaviour(character, -1);
    BOD_RunBehaviour(nullptr, 3);
    EXPECT_EQ(Log({character, object}), (std::vector<std::string>{"b1.100", "b2.69", "b1.hook"}));
    EXPECT_EQ(WH_Character(character)->head.action, 7) << "running a behaviour does not change the action";
}

TEST_F(BodUpdateTest, AnUpdateStartedInsideTheUpdateDoesNothing) {
    MakeFour();
    // The nested update starts from b1's first handler; the log shows each call just once, so it
    // runs nothing.
    WH_SetReaction([&](Bod* bod, int action) {
        if (bod == b[0] && action == 1)
            BOD_UpdateAll(&g_WorldBods);
    });
    BOD_UpdateAll(&g_WorldBods);
    EXPECT_EQ(Log(b), (std::vector<std::string>{"b1.1", "b1.hook", "b2.2", "b2.hook", "b3.3", "b3.hook", "b4.4",
                                                "b4.hook"}));
}

}  // namespace
