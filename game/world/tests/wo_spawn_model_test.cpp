// A bone of a character's model thrown out as a world object: the piece starts at the transform's
// position and orientation, flies with the base velocity plus a random share of the spread on each
// axis and a spin of at most pi/3, carries a clone showing that bone only, and the bone is hidden
// on the character; a missing control, a bone the model does not have, one already hidden or one
// without geometry make nothing and change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/game_clock.h"
#include "engine/mdl.h"
#include "plat.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_create.h"
#include "world_fixture.h"

namespace {

const char* const kSpawnBody = "graphics\\models\\spawnbody.qkm";
const std::vector<std::string> kSpawnBones = {"root", "neck", "head", "lhand", "rhand", "hold_pos"};
constexpr int kWithGeometry[] = {0, 1, 2, 3, 4};  // hold_pos has none

class SpawnFromModelTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_AddModel(WH_Skinned(kSpawnBody, kSpawnBones));
        WH_BuildLandscape({{-5000, -5000, 5000, 5000, 0}}, {});
        g_GameClock.nowMs = g_GameClock.previousMs = 1000;
        victim = WH_MakeCharacter(BOD_CLASS_NPC, {100, 0, 200});
        WH_GiveModel(victim, kSpawnBody);
        body = WH_Character(victim)->instance;
        ASSERT_NE(body, nullptr);
        for (int bone : kWithGeometry)
            body->model.skinned->bones[bone].faceCount = 4;
        // root: neck, both hands, the hold point; neck: head.
        body->model.skinned->bones[0].childCount = 4;
        const int rootChildren[] = {1, 3, 4, 5};
        std::copy(std::begin(rootChildren), std::end(rootChildren), body->model.skinned->bones[0].children);
        body->model.skinned->bones[1].childCount = 1;
        body->model.skinned->bones[1].children[0] = 2;
    }

    std::vector<uint32_t> Words() const {
        return std::vector<uint32_t>(body->boneStates, body->boneStates + MDL_GetBoneCount(body));
    }

    Bod* victim = nullptr;
    ModelInstance* body = nullptr;
};

Matrix34 At(float x, float y, float z) { return Matrix34{{1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z}}; }

// One call per case: what is made, and what the victim keeps.
TEST_F(SpawnFromModelTest, MakesAPieceOnlyForAShownBoneWithGeometry) {
    struct Case {
        const char* what;
        bool nullControl;
        uint32_t bone;  // the case's bone; kHidden: the neck, hidden first
        bool made;
    };
    constexpr uint32_t kHidden = 0xFFFFFFF0u;
    const Case cases[] = {
        {"the neck", false, 1, true},
        {"a hand", false, 3, true},
        {"the root", false, 0, true},
        {"a bone without geometry", false, 5, false},
        {"a bone already hidden", false, kHidden, false},
        {"bone -1", false, uint32_t(-1), false},
        {"bone = the bone count", false, uint32_t(kSpawnBones.size()), false},
        {"a huge bone", false, 0x7FFFFFFFu, false},
        {"no control", true, 1, false},
    };
    const Vec3 base{50.0f, 300.0f, -40.0f}, spread{10.0f, 20.0f, -30.0f};
    const Matrix34 transform = At(900.0f, 150.0f, 500.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < MDL_GetBoneCount(body); ++i)
            body->boneStates[i] = MDL_BONE_PRESENT;
        uint32_t bone = c.bone;
        if (bone == kHidden) {
            bone = 1;
            body->boneStates[bone] &= ~MDL_BONE_PRESENT;
        }
        const std::vector<uint32_t> before = Words();
        const uint32_t objects = g_WorldBods.count;
        Bod* made = WOSpawnFromModel(c.nullControl ? nullptr : WH_Character(victim), bone, &transform, &base, &spread);
        if (!c.made) {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(g_WorldBods.count, objects);
            EXPECT_EQ(Words(), before) << "the victim keeps its bones";
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(g_WorldBods.count, objects + 1);
        EXPECT_EQ(made->classMask, CMB_PIECE_CLASS);
        const WorldObjectControl* piece = BOD_ObjectOf(made);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->head.action, int32_t(WO_BEHAVIOUR_THROWN)) << "in flight";
        EXPECT_EQ(piece->onPickup, nullptr);
        const Vec3 at = BOD_PositionOf(piece);
        EXPECT_EQ(at.x, 900.0f);
        EXPECT_EQ(at.y, 150.0f);
        EXPECT_EQ(at.z, 500.0f);
        const float v[3] = {piece->velocity[0], piece->velocity[1], piece->velocity[2]};
        const float b[3] = {base.x, base.y, base.z}, s[3] = {spread.x, spread.y, spread.z};
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(v[axis], std::min(b[axis], b[axis] + s[axis])) << "axis " << axis;
            EXPECT_LE(v[axis], std::max(b[axis], b[axis] + s[axis])) << "axis " << axis;
        }
        EXPECT_GE(piece->spin, 0.0f);
        EXPECT_LE(piece->spin, 3.14159265f / 3.0f + 1e-6f);
        // The bone is hidden on the victim, its other words stay.
        std::vector<uint32_t> expected = before;
        expected[bone] &= ~MDL_BONE_PRESENT;
        EXPECT_EQ(Words(), expected);
        // The piece's own model shows that bone only.
        ASSERT_NE(piece->instance, nullptr);
        ASSERT_NE(piece->instance, body);
        EXPECT_EQ(piece->instance->rootBone, int(bone));
        for (int i = 0; i < MDL_GetBoneCount(piece->instance); ++i)
            EXPECT_EQ((piece->instance->boneStates[i] & MDL_BONE_PRESENT) != 0, i == int(bone)) << "bone " << i;
    }
}

// The random shares come from the game's generator, a fresh one per axis, then the spin: seed 1
// gives 41, 18467, 6334, 26500.
TEST_F(SpawnFromModelTest, EachAxisTakesItsOwnShareOfTheSpread) {
    plat::srand(1);
    const Vec3 base{1.0f, 2.0f, 3.0f}, spread{32767.0f, 32767.0f, -32767.0f};
    const Matrix34 transform = At(0.0f, 10.0f, 0.0f);
    Bod* made = WOSpawnFromModel(WH_Character(victim), 2, &transform, &base, &spread);
    ASSERT_NE(made, nullptr);
    const WorldObjectControl* piece = BOD_ObjectOf(made);
    EXPECT_FLOAT_EQ(piece->velocity[0], 1.0f + 41.0f);
    EXPECT_FLOAT_EQ(piece->velocity[1], 2.0f + 18467.0f);
    EXPECT_FLOAT_EQ(piece->velocity[2], 3.0f - 6334.0f);
    EXPECT_NEAR(piece->spin, 26500.0f / 32767.0f * 3.14159265f / 3.0f, 1e-5f);
}

// The piece starts in the transform's orientation: its pose gives back the transform's rotation,
// whichever way it is turned (the branches of the rotation's conversion).
TEST_F(SpawnFromModelTest, ThePieceKeepsTheTransformsOrientation) {
    struct Case {
        const char* what;
        float angle;
        int axis;
    } const cases[] = {
        {"upright", 0.0f, MTH_AXIS_Y},       {"a quarter turn about y", 1.5707963f, MTH_AXIS_Y},
        {"half a turn about y", 3.14159265f, MTH_AXIS_Y}, {"half a turn about x", 3.14159265f, MTH_AXIS_X},
        {"most of a turn about z", 2.9f, MTH_AXIS_Z},
    };
    const Vec3 still{0.0f, 0.0f, 0.0f};
    uint32_t bone = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix34 transform;
        MTH_MatrixRotation(&transform, c.angle, c.axis);
        transform.m[9] = 10.0f, transform.m[10] = 20.0f, transform.m[11] = 30.0f;
        Bod* made = WOSpawnFromModel(WH_Character(victim), bone++, &transform, &still, &still);
        ASSERT_NE(made, nullptr);
        const WorldObjectControl* piece = BOD_ObjectOf(made);
        Matrix34 back;
        MTH_PoseToMatrix(&piece->pose, &back);
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(back.m[i], transform.m[i], 1e-5f) << "element " << i;
    }
}

}  // namespace
