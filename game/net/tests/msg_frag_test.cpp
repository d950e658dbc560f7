// Kills in a humans-against-humans match, played on two machines over the loopback hub: machine 0
// hosts and steers player 0, machine 1 steers player 1. The host decides every kill and tells the
// client with message 16; both machines must then show the same frag counts and the same kill
// line. A kill by the world or a zombie (the victim's own report of the damage) gives nobody a
// frag and names nobody as the killer; a player's kill of another, with a bare hand or a
// hand weapon, is the killer's frag and the line "killer, phrase, victim"; a player caught in its
// own blast loses a frag.
#include <functional>
#include <string>
#include <vector>

#include "datakit/ui_text.h"
#include "msg_world_fixture.h"
#include "testsupport/loopback_hub.h"
#include "ui/hud.h"
#include "ui/txt.h"
#include "world/act.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/cmb.h"
#include "world/wo_create.h"

namespace {

// Hand weapons: the axe and the chainsaw take the heavy blow's way (the chainsaw's own death), the
// bat every other weapon's.
constexpr uint32_t kAxe = 2, kBat = 4, kChainsaw = 13;

class FragOverNetworkTest : public MsgWorldTest {
protected:
    void SetUp() override {
        MsgWorldTest::SetUp();
        const std::string texts = dk::InterfaceText();
        TXT_ParseBuffer(texts.data(), uint32_t(texts.size()));
        g_Match.settings.gameType = 5;
        g_Match.settings.fragLimit = 0;
        g_FriendlyFire = 1;  // as the level start of a network game leaves it
        for (int i = 0; i < 2; ++i) {
            AICharacter* ai = WH_Ai(players[i]);
            ai->kind = AI_KIND_MEMBER;
            ai->bod = players[i];
        }
    }
    void TearDown() override {
        g_FriendlyFire = 0;
        WO_ResetNetIds();  // the pieces of a blown-apart player took network ids
        TXT_FreeTexts();
        MsgWorldTest::TearDown();
    }

    // The kill lines the machine shows now, and clears them.
    static std::vector<std::string> TakeLines() {
        std::vector<std::string> lines;
        for (int i = 0; i < HUD_MESSAGE_LINES; ++i) {
            if (g_HudMessages.life[i] >= 0 && g_HudMessages.text[i][0])
                lines.push_back(g_HudMessages.text[i]);
            g_HudMessages.text[i][0] = '\0';
            g_HudMessages.life[i] = -1;
        }
        return lines;
    }
    // A hand weapon of `type` held by player 0.
    WorldObjectControl* Weapon(uint32_t type) {
        WorldObjectControl* object = nullptr;
        const Vec3 at{0, 0, 0};
        Bod* bod = WOCreateAt(&at, 0, type, nullptr, &object);
        object->where = WO_CARRIED;
        object->holder = players[0];
        bod->active = 0;
        return object;
    }
    // Player 1 alive again at `health`, no frags anywhere.
    void Revive(float health) {
        CharacterControl* victim = WH_Character(players[1]);
        victim->dead = 0;
        victim->inReaction = 0;
        players[1]->active = 1;
        AICharacter* ai = WH_Ai(players[1]);
        ai->health = health;
        ai->state = AI_IDLE;
        for (int32_t& frags : g_Match.slotFrags)
            frags = 0;
    }
};

TEST_F(FragOverNetworkTest, EachMachineCountsAndNamesTheKillAsTheHostDecidedIt) {
    LoopbackHub hub(2);
    const std::string phrase = TXT_Str(TXT_Menu(TXT_mm_d3));
    const Vec3 atVictim = BOD_PositionOf(WH_Character(players[1]));
    struct Case {
        const char* what;
        float health;  // player 1's before the kill
        std::function<void()> kill;  // on the host
        int32_t frags[2];
        std::vector<std::string> lines;
    } cases[] = {
        {"a bite through the damage routine", 20.0f, [&] { ACT_DamageCharacter(players[1], 70, 0); }, {0, 0}, {}},
        {"player 0's last blow", 3.0f, [&] { CMB_MeleeHit(players[0], players[1], nullptr); }, {1, 0},
         {"Player 0 " + phrase + " Player 1"}},
        {"player 0's bat blow", 3.0f, [&] { CMB_MeleeHit(players[0], players[1], Weapon(kBat)); }, {1, 0},
         {"Player 0 " + phrase + " Player 1"}},
        {"player 0's axe blow", 3.0f, [&] { CMB_MeleeHit(players[0], players[1], Weapon(kAxe)); }, {1, 0},
         {"Player 0 " + phrase + " Player 1"}},
        {"player 0's chainsaw", 3.0f, [&] { CMB_MeleeHit(players[0], players[1], Weapon(kChainsaw)); }, {1, 0},
         {"Player 0 " + phrase + " Player 1"}},
        {"player 1's own blast", 20.0f,
         [&] { BOD_BlastDamage(players[1], &atVictim, 50.0f, 0.0f, 100.0f, BOD_CLASS_PLAYER); }, {0, -1},
         {"Player 1 " + phrase + " Player 1"}},
        {"a blast of nobody's", 20.0f,
         [&] { BOD_BlastDamage(BOD_NO_ATTACKER, &atVictim, 50.0f, 0.0f, 100.0f, BOD_CLASS_PLAYER); }, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int machine = 0; machine < 2; ++machine) {
            hub.Use(machine);
            NET_SetHandler(machine, &MSG_Receive);
        }
        Revive(c.health);
        TakeLines();
        hub.Use(0);
        c.kill();
        EXPECT_LT(WH_Ai(players[1])->health, 1.0f) << "player 1 is killed";
        EXPECT_EQ(g_Match.slotFrags[0], c.frags[0]) << "host";
        EXPECT_EQ(g_Match.slotFrags[1], c.frags[1]) << "host";
        EXPECT_EQ(TakeLines(), c.lines) << "host";
        // The client learns it from the host's messages alone (the machines share the counts
        // here: they start again from none).
        for (int32_t& frags : g_Match.slotFrags)
            frags = 0;
        hub.Use(1);
        hub.Deliver();
        EXPECT_EQ(g_Match.slotFrags[0], c.frags[0]) << "client";
        EXPECT_EQ(g_Match.slotFrags[1], c.frags[1]) << "client";
        EXPECT_EQ(TakeLines(), c.lines) << "client";
    }
}

}  // namespace
