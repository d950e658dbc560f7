// A scenario file is outside input: cut anywhere, or with bytes changed at random, it is either
// refused with the line it stops at or read and run (a few frames), never more. In process, over
// the same reader and runner as the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "scenario.h"

namespace {

// One scenario using many command kinds, including frag, finish, receive and role events. Its cuts
// and mutations reach each reader's edge cases.
const std::string kText =
    "handlers game\nframes 9\nfloor -500 -500 500 500 0\nplayer 0 0 0 0\nnpc 3 0 0 90 64 52\n"
    "at 1 select player0 93\nat 1 command player0 use 1\nat 2 action npc3 24\nat 2 remote player0 200\n"
    "levelframes 3\nmatch 5 2\nat 1 finish 1 7\nat 2 frag 0 1 0\n"
    "at 2 receive 1 130100\nat 3 role host\nat 3 receive 99 0d01\n";

// Either the read fails with an error starting "line ", or the scenario runs and its output starts
// with "level ". `frames` is forced to 3 so a mutant asking for a huge count still ends quickly.
void Check(const std::string& text, const std::string& what) {
    std::istringstream in(text);
    Scenario scenario;
    std::string error;
    if (!ReadScenario(in, &scenario, &error)) {
        EXPECT_EQ(error.rfind("line ", 0), 0u) << what << ": " << error;
        return;
    }
    scenario.frames = 3;
    std::ostringstream out;
    RunScenario(scenario, out);
    EXPECT_EQ(out.str().rfind("level ", 0), 0u) << what;
}

// Every prefix, from the empty text to the whole of it, so each line is cut at each byte.
TEST(ScenarioHostile, EveryTruncationIsReadOrRefused) {
    for (size_t length = 0; length <= kText.size(); ++length)
        Check(kText.substr(0, length), "cut at " + std::to_string(length));
}

TEST(ScenarioHostile, SeededMutationsAreReadOrRefused) {
    // The characters a mutant may get: digits, sign, point, exponent, newline, '#' and letters.
    // `sizeof alphabet - 1` leaves out the terminating NUL.
    const char alphabet[] = "0123456789 -.e\n#abz";
    // A fixed seed gives the same 300 mutants on every run. `next()` yields 15 bits, from 0 to
    // 32767.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int round = 0; round < 300; ++round) {
        std::string mutant = kText;
        // Each round overwrites 1 to 4 bytes, each at a position and with a character drawn from
        // `next()`.
        for (int flips = 1 + int(next() % 4); flips > 0; --flips)
            mutant[next() % mutant.size()] = alphabet[next() % (sizeof alphabet - 1)];
        Check(mutant, "mutation " + std::to_string(round) + ":\n" + mutant);
    }
}

// The sound commands: a run with them opens a sound device over placeholder files, so the cuts
// are taken at every fifth byte and the mutations are fewer.
TEST(ScenarioHostile, SoundCommandsCutOrMutatedAreReadOrRefused) {
    // Uses each sound command: two zones, an ambient without a zone and one in zone 1, loops of
    // all three kinds, a stop of emitter1, voice and speak.
    const std::string text =
        "level 0\nsounds\nplayer 0 0 0 0\nnpc 3 0 0 90\nzone 0 1 0 0 0 0 0 0\nzone 1 3 0 0 10 0 90 0\n"
        "ambient 0x20004 0 0 0 25 0 0 0 1 1\nambient 0x20006 0 0 0 30 0 5 9 0 0 1\n"
        "at 1 loop npc3 0x20004 100 1000\nat 1 loop point 0 0 0 0x20003 50 900\nat 1 loop zone 1 0x20006 30\n"
        "at 2 stop emitter1\nat 1 voice npc3 7\nat 2 speak npc3 3\n";
    // A step of 5 keeps the number of sound-device runs down. The full text is only read when its
    // size is a multiple of 5.
    for (size_t length = 0; length <= text.size(); length += 5)
        Check(text.substr(0, length), "cut at " + std::to_string(length));
    // 'x' stands where 'e' stood in the other alphabet, so hex ids can be made or broken.
    const char alphabet[] = "0123456789 -.x\n#abz";
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int round = 0; round < 40; ++round) {
        std::string mutant = text;
        for (int flips = 1 + int(next() % 3); flips > 0; --flips)
            mutant[next() % mutant.size()] = alphabet[next() % (sizeof alphabet - 1)];
        Check(mutant, "mutation " + std::to_string(round) + ":\n" + mutant);
    }
}

TEST(ScenarioHostile, HugeNumbersAreRefused) {
    for (const char* text : {"frames 1e30\n", "object 1e20 0 0 0\n", "step 5e9\n", "player 0 0 0 0 1e12\n",
                             "at 1 select player0 1e15\n", "at 1 command player0 gait -3e10\n",
                             "levelframes 1e12\n", "match 5 1e20\n", "at 1 frag 1e11 0 0\n", "at 1 finish 1 -2e10\n",
                             "zone 9 1 0 0 0 0 0 0\n", "zone 0 1 0 0 0 0 0 3e10\n", "ambient 0x7fffffff 0 0 0 1 1 0 0 0 0\n",
                             "ambient 1 0 0 0 1 1 0 0 0 0 8\n", "at 1 loop zone 8 1 1\n", "at 1 loop point 0 0 2e10 1 1 1\n"}) {
        std::istringstream in(text);
        Scenario scenario;
        std::string error;
        EXPECT_FALSE(ReadScenario(in, &scenario, &error)) << text;
        EXPECT_EQ(error.rfind("line 1", 0), 0u) << text;
    }
}

TEST(ScenarioHostile, BadReceivedMessagesAreRefused) {
    for (const char* text : {"at 1 receive 100 00\n", "at 1 receive -1 00\n", "at 1 receive 1 0\n",
                             "at 1 receive 1 0g\n", "at 1 receive 1\n", "at 1 receive 1 00 00\n",
                             "at 1 role king\n", "at 1 role\n"}) {
        std::istringstream in(text);
        Scenario scenario;
        std::string error;
        EXPECT_FALSE(ReadScenario(in, &scenario, &error)) << text;
    }
    // 2 × 1025 hex digits, one byte more than the 1024 the message states.
    std::istringstream in("at 1 receive 1 " + std::string(2 * 1025, '0') + "\n");
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(ReadScenario(in, &scenario, &error)) << "more than 1024 bytes";
}

}  // namespace

// The level content's commands: a run with them places the level's machines, so the cuts are
// taken at every third byte.
TEST(ScenarioHostile, ContentCommandsCutOrMutatedAreReadOrRefused) {
    const std::string text =
        "handlers game\nlevel 15\ntraps 0\nfloor -500 -500 500 500 0\nwall 0 0 20 0 0 50\nwall 0 400 20 400 0 50\n"
        "name wall0 press top\nname wall1 press bottom\nwatch press top\nmodel 141 160\nplayer 0 0 0 0\ncontent\n"
        "at 1 levelms 5000\nat 1 hide press top\nat 2 show press top\nat 2 use press bottom\nat 3 exit\n"
        "at 3 traps 1\nname wall7 nowhere\nat 2 use nosuch\nmodel 142 10\nmodel 9 10\nmodel 141 -1\n"
        "model 142\nmodel 141\ntexture mud.bmp\ntexture ../up.bmp\ntexture mud.png\n";
    // Every third byte, including the empty text.
    for (size_t length = 0; length <= text.size(); length += 3)
        Check(text.substr(0, length), "cut at " + std::to_string(length));
    const char alphabet[] = "0123456789 -.\nabw";
    uint32_t seed = 777;
    // One byte per round. Bits from 16 up pick the position and bits from 8 up pick the character,
    // both from the same seed step.
    for (int round = 0; round < 40; ++round) {
        std::string mutant = text;
        seed = seed * 1103515245u + 12345u;
        mutant[(seed >> 16) % mutant.size()] = alphabet[(seed >> 8) % (sizeof alphabet - 1)];
        Check(mutant, "mutation " + std::to_string(round));
    }
}
