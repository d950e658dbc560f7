// The player status exchange: a member's carried entries with their ammunition in percent, its
// selected entry and health in percent; an object destroyed meanwhile reads as no object; the
// commands, the gait and a selected entry within range handed back (out-of-range entries and
// indexes refused); the interface's entries written back only with live objects. Also the lookup
// of objects by the message number a received message carries, over every byte value.
#include <gtest/gtest.h>

#include <string>

#include "ui/gui.h"
#include "ui/hud_records.h"
#include "world/act.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world/wo_create.h"
#include "world_fixture.h"

namespace {

class StatusTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {});
        player_ = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 48.0f);
        WH_SetPlayer(0, player_, 0);
        WOClearInventory(player_);
    }

    Bod* Give(uint32_t type, int ammo) {
        Bod* bod = WOCreateAt(nullptr, 0, type, nullptr, nullptr);
        EXPECT_EQ(pickupweapobj(bod, player_), 0);
        if (ammo >= 0)
            BOD_ObjectOf(bod)->ammo = ammo;
        return bod;
    }

    Bod* player_ = nullptr;
};

TEST_F(StatusTest, GetFillsEntriesAmmunitionSelectionAndHealth) {
    Give(47, 24);   // pistol: 24 of 48
    Give(33, 255);  // M16: 255 of 256, truncated
    Give(2, -1);    // axe: no ammunition
    PlayerStatus s{};
    ASSERT_EQ(ACT_GetPlayerStatus(0, &s), 1);
    EXPECT_EQ(s.bod, player_);
    const int32_t types[9] = {0, 47, 33, 2, 162, 162, 162, 162, 162};
    const int32_t values[9] = {0, 50, 99, 0, 0, 0, 0, 0, 0};
    for (int e = 0; e < 9; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(s.entryTypes[e], types[e]);
        EXPECT_EQ(s.entryValues[e], values[e]);
        EXPECT_EQ(s.entryBods[e] != nullptr, e >= 1 && e <= 3);
    }
    EXPECT_EQ(s.selectedEntry, int32_t(WH_Character(player_)->selectedSlot));
    EXPECT_EQ(s.controlFlag, 1);
    EXPECT_EQ(s.healthPercent, 75);

    // An object destroyed while carried: no object in its entry, the later ones move down.
    BOD_Destroy(&g_WorldBods, WH_Character(player_)->items[1].itemBod);
    ASSERT_EQ(ACT_GetPlayerStatus(0, &s), 1);
    EXPECT_EQ(s.entryTypes[1], 33);
    EXPECT_EQ(s.entryTypes[3], 162);
    EXPECT_EQ(s.entryBods[3], nullptr);

    for (int index : {-1, 1, 7, 8, 1000})
        EXPECT_EQ(ACT_GetPlayerStatus(index, &s), 0) << index;
    EXPECT_EQ(ACT_GetPlayerStatus(0, nullptr), 0);
}

TEST_F(StatusTest, SetHandsCommandsGaitAndEntryBack) {
    Give(47, 24);
    Give(2, -1);
    CharacterControl* c = WH_Character(player_);
    struct Case {
        const char* what;
        int32_t entry;
        int32_t run;
        bool direct;
        uint32_t selectedAfter;
        uint32_t changed;
        int32_t gait;
    } const cases[] = {
        {"entry 2, running", 2, 1, false, 2, 0, 2},
        {"entry 0 under direct control", 0, 0, true, 0, 1, 1},
        {"the same entry under direct control", 0, 0, true, 0, 0, 1},
        {"entry 9 is no entry", 9, 0, false, 0, 0, 1},
        {"entry -1 is no entry", -1, 1, true, 0, 0, 2},
        {"a huge entry", 0x7fffffff, 0, true, 0, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c->slotChanged = 0;
        g_DirectControl = k.direct ? 1 : 0;
        PlayerStatus s{};
        s.turnCommand = 2;
        s.moveCommand = 3;
        s.useCommand = 1;
        s.attackCommand = 1;
        s.kickCommand = 1;
        s.runFlag = k.run;
        s.selectedEntry = k.entry;
        ASSERT_EQ(ACT_SetPlayerStatus(0, &s), 1);
        EXPECT_EQ(c->turnCommand, 2);
        EXPECT_EQ(c->moveCommand, 3);
        EXPECT_EQ(c->attackCommand, 1u);
        EXPECT_EQ(c->kickCommand, 1u);
        EXPECT_EQ(c->gait, k.gait);
        EXPECT_EQ(c->selectedSlot, k.selectedAfter);
        EXPECT_EQ(c->slotChanged, k.changed);
    }
    g_DirectControl = 0;
    PlayerStatus s{};
    EXPECT_EQ(ACT_SetPlayerStatus(3, &s), 0);
    EXPECT_EQ(ACT_SetPlayerStatus(-1, &s), 0);
    EXPECT_EQ(ACT_SetPlayerStatus(0, nullptr), 0);
}

// The interface's entries come back as types and bods: a bod that is gone (or no object) and a
// type outside the object types give an empty entry.
TEST_F(StatusTest, InventoryWrittenBackOnlyWithLiveObjects) {
    Bod* pistol = Give(47, 24);
    Bod* axe = Give(2, -1);
    PlayerStatus s{};
    ASSERT_EQ(ACT_GetPlayerStatus(0, &s), 1);
    Bod stranger{};
    s.entryBods[2] = &stranger;   // not in the world
    s.entryTypes[3] = 162;
    s.entryBods[3] = axe;
    s.entryTypes[4] = -5;
    s.entryBods[4] = axe;
    s.entryTypes[5] = 47;
    s.entryBods[5] = player_;     // a character, no object
    ACT_SetPlayerInventory(0, &s);
    const CharacterControl* c = WH_Character(player_);
    EXPECT_EQ(c->items[1].itemBod, pistol);
    for (int slot = 2; slot <= 8; ++slot)
        EXPECT_EQ(c->items[slot].itemType, ACT_NO_ITEM) << slot;
}

// Every value a message's object byte can carry, and values outside a byte: only the numbers of
// live objects find them; 0 and 255 never do; an object being removed is not found.
TEST_F(StatusTest, ObjectsFoundByMessageNumberOverEveryByte) {
    WO_ResetNetIds();
    Bod* objects[3];
    for (Bod*& o : objects) {
        o = WOCreateAt(nullptr, 0, 47, nullptr, nullptr);
        BOD_ObjectOf(o)->netId = WO_TakeNetId();
    }
    objects[2]->flags |= BOD_FLAG_REMOVE;
    for (int value = -1; value <= 256; ++value) {
        SCOPED_TRACE(value);
        Bod* found = WO_FindByNetId(value);
        if (value == 1 || value == 2)
            EXPECT_EQ(found, objects[value - 1]);
        else
            EXPECT_EQ(found, nullptr);
    }
}

}  // namespace
