// The automatic weapon's loop sound as a player hears it on the levels that have no loop-sound
// watchdog (3, 8 and 11): a burst, the character stands (which stops what it carries sounding),
// then a second burst: its loop plays again. On the host of a network game, where what a player
// carries is its character's own (in single player the interface's team slots, which worldsim
// does not run, name it).
#include <gtest/gtest.h>

#include "worldsim_run.h"

#include <sstream>
#include <string>

namespace {

class WorldsimLoopSoundTest : public WorldsimFolderTest {
protected:
    // How often a looping sound is started on an object in the output from `from` to `to`: the
    // lines "call SND_PlayOnObject(object,ID,VOLUME,1,RADIUS)".
    static int LoopStarts(const std::string& out, size_t from, size_t to) {
        std::istringstream lines(out.substr(from, to - from));
        const std::string call = "  call SND_PlayOnObject(object,";
        int count = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(call, 0) != 0)
                continue;
            std::istringstream args(line.substr(call.size()));
            std::string id, volume, looping;
            if (std::getline(args, id, ',') && std::getline(args, volume, ',') && std::getline(args, looping, ',') &&
                looping == "1")
                ++count;
        }
        return count;
    }
};

TEST_F(WorldsimLoopSoundTest, AutomaticLoopPlaysAgainAfterStanding) {
    for (const int level : {3, 8, 11}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const Output run = Worldsim(Scenario("handlers game\n"
                                             "level " + std::to_string(level) + "\n"
                                             "sounds\n"
                                             "game host 0\n"
                                             "frames 120\n"
                                             "floor -2000 -2000 2000 2000 0\n"
                                             "player 0 0 0 0\n"
                                             "object 33 400 0 0 200   # object0: the automatic rifle\n"
                                             "at 2 pickup player0 object0\n"
                                             "at 4 command player0 attack 1\n"
                                             "at 40 command player0 attack 0\n"
                                             "at 80 command player0 attack 1\n"
                                             "at 110 command player0 attack 0\n"));
        ASSERT_EQ(run.code, 0) << run.out;
        const size_t second = run.out.find("\nframe 80 ");
        ASSERT_NE(second, std::string::npos) << run.out;
        // The character stood between the bursts.
        const size_t stood = run.out.find("action player0 11 -> 18");
        ASSERT_LT(stood, second) << run.out;
        EXPECT_GE(LoopStarts(run.out, 0, stood), 1) << "the first burst's loop\n" << run.out;
        EXPECT_GE(LoopStarts(run.out, second, run.out.size()), 1) << "the second burst's loop\n" << run.out;
    }
}

}  // namespace
