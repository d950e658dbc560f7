// The world objects' scenario lines (gate, a thrown object placed in the air) as outside input: every cut of a scenario that
// uses them is read or refused and runs; malformed lines are refused with their line number.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "scenario.h"

namespace {

const std::string kObjectsText =
    "handlers game\nlevel 10\nframes 4\nfloor -500 -500 500 500 0\nwall -200 300 200 300 0 300\n"
    "gate wall0 gate02\nobject 27 0 0 250\nat 1 place object1 0 3 250 0\nat 1 action object1 35\n";

TEST(ScenarioObjects, EveryCutIsReadOrRefusedAndRuns) {
    for (size_t length = 0; length <= kObjectsText.size(); ++length) {
        std::istringstream in(kObjectsText.substr(0, length));
        Scenario scenario;
        std::string error;
        if (!ReadScenario(in, &scenario, &error)) {
            EXPECT_EQ(error.rfind("line ", 0), 0u) << length << ": " << error;
            continue;
        }
        std::ostringstream out;
        RunScenario(scenario, out);
        EXPECT_EQ(out.str().rfind("level ", 0), 0u) << length;
    }
}

TEST(ScenarioObjects, MalformedLinesAreRefused) {
    for (const char* text : {"gate\n", "gate wall0\n", "gate wall0 a b\n", "gate wall0 abcdefghijklmnopqrstu\n",
                             "at 1 flight object0 1\n"}) {
        std::istringstream in(text);
        Scenario scenario;
        std::string error;
        EXPECT_FALSE(ReadScenario(in, &scenario, &error)) << text;
        EXPECT_EQ(error.rfind("line 1", 0), 0u) << text;
    }
}

// Model and texture lines: a cube needs its half size, a skinned type takes none; a texture is a
// plain ".bmp" name in the working directory, never a path.
TEST(ScenarioObjects, ModelAndTextureLinesAreReadOrRefused) {
    const struct {
        const char* line;
        bool read;
    } cases[] = {
        {"model 141 160\n", true},    {"model 141\n", false},        {"model 142\n", true},
        {"model 142 10\n", false},    {"model 9\n", false},          {"texture mud.bmp\n", true},
        {"texture MUD.BMP\n", true},  {"texture ../up.bmp\n", false}, {"texture a/b.bmp\n", false},
        {"texture mud.png\n", false}, {"texture .bmp\n", false},      {"texture a.bmp b\n", false},
        {"texture\n", false},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.line);
        Scenario scenario;
        std::string error;
        EXPECT_EQ(ReadScenario(in, &scenario, &error), c.read) << c.line << error;
    }
}

// A gate naming a landscape object that is not there is not made; the run goes on.
TEST(ScenarioObjects, AGateOnAMissingWallIsNotMade) {
    std::istringstream in("handlers game\nframes 2\nfloor -500 -500 500 500 0\ngate wall7 gate02\n");
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ReadScenario(in, &scenario, &error)) << error;
    std::ostringstream out;
    RunScenario(scenario, out);
    EXPECT_NE(out.str().find("(gate0 not made)"), std::string::npos) << out.str();
}

}  // namespace
