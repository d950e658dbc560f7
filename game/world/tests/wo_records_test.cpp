// The landscape record getters over names and numbers in and out of range (no record, never a
// stand-in text, for a missing one), the default use handlers' order and output, and counting
// carried items by their world-object flags.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world/wo_create.h"
#include "world_fixture.h"

namespace {

// Every test here reads the landscape that SetUp builds after the base fixture's own SetUp has
// run.
class RecordsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_BuildLandscape({{-2000, -2000, 0, 2000, 0}, {0, -2000, 2000, 2000, 0}},
                          {{-100, 100, 100, 100, 0, 200}, {-100, 300, 100, 300, 0, 200}});
    }
};

TEST_F(RecordsTest, ObjectsByNameAreFoundByExactNameOnly) {
    ASSERT_GE(g_Landscape->objectCount, 2);
    // The objects array is read from index 1 up to objectCount, so with at least two records index
    // 2 is a real entry whose name can be looked up.
    const std::string present = g_Landscape->objects[2].name;
    ASSERT_FALSE(present.empty());
    // The name minus its last character and the name plus "x" both fail, so lookup neither matches
    // a prefix nor stops at the stored name's length.
    const std::string shorter = present.substr(0, present.size() - 1), longer = present + "x";
    struct {
        const char* name;
        int32_t index;  // 0: no record
    } const cases[] = {
        {present.c_str(), 2},
        {nullptr, 0},
        {"", 0},
        {"nosuch", 0},
        {shorter.c_str(), 0},
        {longer.c_str(), 0},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE is given a printable label because one case's name is a null pointer.
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const LandscapeObject* record = LND_GetObjectRecord(c.name);
        // A hit must be the address of the entry in g_Landscape->objects itself.
        EXPECT_EQ(record, c.index ? &g_Landscape->objects[c.index] : nullptr);
    }
}

TEST_F(RecordsTest, NumbersOutsideTheLandscapeGiveNoRecord) {
    const int32_t objects = g_Landscape->objectCount;
    const int32_t surfaces = g_Landscape->surfaceCount;
    ASSERT_GE(surfaces, 2);
    // Index 0 and count + 1 sit just outside the valid range 1..count, and the INT32 limits catch
    // a range check that wraps.
    for (const int32_t index : {INT32_MIN, -1, 0, 1, objects, objects + 1, INT32_MAX}) {
        SCOPED_TRACE("object " + std::to_string(index));
        const bool valid = index >= 1 && index <= objects;
        EXPECT_EQ(LND_GetObjectByIndex(index), valid ? &g_Landscape->objects[index] : nullptr);
    }
    for (const int32_t index : {INT32_MIN, -1, 0, 1, surfaces, surfaces + 1, INT32_MAX}) {
        SCOPED_TRACE("surface " + std::to_string(index));
        const bool valid = index >= 1 && index <= surfaces;
        EXPECT_EQ(LND_GetSurfaceRecord(index), valid ? &g_Landscape->surfaces[index] : nullptr);
    }
    // With no landscape all three getters give null; the pointer is put back so the rest of the
    // test run sees the fixture's landscape.
    Landscape* kept = g_Landscape;
    g_Landscape = nullptr;
    EXPECT_EQ(LND_GetObjectByIndex(1), nullptr);
    EXPECT_EQ(LND_GetSurfaceRecord(1), nullptr);
    EXPECT_EQ(LND_GetObjectRecord("wall1"), nullptr);
    g_Landscape = kept;
}

TEST_F(RecordsTest, DefaultUseHandlersOnlyReportThemselves) {
    ::testing::internal::CaptureStderr();
    // Each handler is called with two nulls, and the table order gives the text order: cant-use,
    // then use, then combine.
    for (const WOUseHandler handler : g_WODefaultUseHandlers)
        handler(nullptr, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\ncalled WOCantUse \n\ncalled WOUse \n\ncalled WOCombine \n");
}

TEST_F(RecordsTest, CarriedItemsAreCountedByAnyFlagOfTheMask) {
    Bod* player = WH_MakeCharacter(BOD_CLASS_PLAYER, {100, 0, 200}, 0.0f, 40.0f);
    ASSERT_NE(player, nullptr);
    // Emptying the inventory first makes the first count zero.
    WOClearInventory(player);
    EXPECT_EQ(WOCountCarried(player, 0x1), 0) << "nothing carried";
    // The axe's flags are 0x21, the grenade's 0x259, the pistol's 0x1.
    for (const uint32_t type : {2u, 27u, 47u}) {
        const Vec3 at{0, 0, 0};
        Bod* object = WOCreateAt(&at, 0, type, nullptr, nullptr);
        ASSERT_NE(object, nullptr) << type;
        WOAddToInventory(object, player);
    }
    struct {
        uint32_t mask;
        int count;
    } const cases[] = {{0x1, 3}, {0x8, 1}, {0x20, 1}, {0x28, 2}, {0x400, 0}, {0, 0}};
    // Worked mask 0x28: the axe (0x21) has bit 0x20 and the grenade (0x259) has bit 0x8, giving 2.
    // Mask 0 shares no bit with any item, giving 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(WOCountCarried(player, c.mask), c.count);
    }
    EXPECT_EQ(WOCountCarried(nullptr, 0x1), 0);
    const Vec3 at{0, 0, 0};
    // This object is created but never added to an inventory, so it is not a character and carries
    // nothing.
    Bod* notACharacter = WOCreateAt(&at, 0, 2, nullptr, nullptr);
    EXPECT_EQ(WOCountCarried(notACharacter, 0x1), 0);
}

}  // namespace
