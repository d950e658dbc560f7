// A zombie's grab as worldsim plays it on the demo install's character body: the grab's hands
// catch whom both of them reach while the grab plays, and a grab that reaches nobody plays
// through and ends.
#include <gtest/gtest.h>

#include "worldsim_run.h"

#include <string>

namespace {

using WorldsimGrabTest = WorldsimFolderTest;

// The zombie (npc0) stands at the origin facing +z and starts its grab (action 78) at frame 2;
// the human (npc1) stands still where the case puts it, turned by `heading` (radians, 0 along +z).
// A victim standing higher than the floor stands on a ledge in front. The zombie is a standing one
// (variant 6, its "grab") or a crawler (variant 8, whose grab is its "crawl chew").
TEST_F(WorldsimGrabTest, BothHandsCatchWhomTheGrabReachesAndTheGrabMissesEveryoneElse) {
    struct Case {
        const char* what;
        float x, y, z, heading;
        bool caught;
        int variant = 6;
    };
    const Case cases[] = {
        {"in front, its back turned", 0, 0, 95, 0, true},
        {"in front, facing the zombie", 0, 0, 110, 3.14159f, true},
        {"in front past arm's length, where the lunge reaches", 0, 0, 120, 0, true},
        {"in front past arm's length, facing the zombie", 0, 0, 120, 3.14159f, true},
        {"in front beyond the lunge", 0, 0, 140, 0, false},
        {"off to one side: one hand only reaches it", 20, 0, 95, 0, false},
        {"off to one side, side on", 20, 0, 95, 1.5708f, false},
        {"in front on a ledge above the hands", 0, 190, 100, 0, false},
        {"beside the zombie", 100, 0, 0, 0, false},
        {"behind the zombie", 0, 0, -100, 0, false},
        {"a crawler's victim in front", 0, 0, 95, 0, true, 8},
        {"a crawler's victim beyond its reach", 0, 0, 140, 0, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string at = std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z);
        std::string text = "handlers game\n"
                           "frames 30\n"
                           "floor -2000 -2000 2000 2000 0\n";
        if (c.y > 0.0f)
            text += "floor -200 60 200 400 " + std::to_string(c.y) + "\n";
        text += "npc 0 0 0 0\n"
                "npc 1 " + at + "\n"
                "ai npc0 4 1 " + std::to_string(c.variant) + " 2\n"
                "ai npc1 2 1\n"
                "at 1 place npc1 " + at + " " + std::to_string(c.heading) + "\n"
                "at 2 action npc0 78\n";
        const Output run = Worldsim(Scenario(text));
        ASSERT_EQ(run.code, 0) << run.out;
        ASSERT_NE(run.out.find("action npc0 0 -> 79"), std::string::npos) << run.out;
        const bool held = run.out.find("action npc0 79 -> 80") != std::string::npos;
        EXPECT_EQ(held, c.caught) << run.out;
        EXPECT_EQ(run.out.find("action npc1 0 -> 82") != std::string::npos, c.caught) << run.out;
        // A grab that catches nobody plays to its end and the zombie stands again.
        if (!c.caught) {
            EXPECT_NE(run.out.find("action npc0 79 -> 11"), std::string::npos) << run.out;
        }
    }
}

}  // namespace
