// netgame-check's reading of the fights' health records, fed records made by hand: the host's
// record of each fight and the other machines' records of the same fight.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../fight_health.h"

namespace {

using Records = std::map<int, std::vector<int>>;

struct Case {
    const char* name;
    std::vector<int> host;     // the host's record of the struck player
    std::vector<int> machine;  // another machine's record of it
    const char* miss;          // "" accepted, else a part of the reason given
};

void Expect(const Case& c, const std::string& miss) {
    if (std::string(c.miss).empty())
        EXPECT_EQ(miss, "") << c.name;
    else
        EXPECT_NE(miss.find(c.miss), std::string::npos) << c.name << ": " << miss;
}

// --fight kick: the host's player (index 0) kicked by the client's, which stays unhurt.
TEST(FightHealth, KickRecords) {
    const std::vector<int> kicks = {64, 58, 52, 46, 40, 34, 28, 22};
    const Case cases[] = {
        {"the host's record", kicks, kicks, ""},
        // A machine whose frame came late shows two kicks' falls as one.
        {"two kicks in one fall", kicks, {64, 58, 52, 46, 40, 34, 22}, ""},
        {"three kicks in one fall", kicks, {64, 46, 40, 34, 28, 22}, ""},
        {"one kick short of the host's end", kicks, {64, 58, 52, 46, 40, 34, 28}, "the host"},
        {"a fall of 7", kicks, {64, 58, 51, 46, 40, 34, 28, 22}, "not whole"},
        {"a fall of 9 over two kicks", kicks, {64, 58, 49, 40, 34, 28, 22}, "not whole"},
        {"up again", kicks, {64, 58, 52, 58, 52, 46, 40, 34, 28, 22}, "did not show"},
        {"from another start", kicks, {58, 52, 46, 40, 34, 28, 22}, "the host"},
    };
    for (const Case& c : cases)
        Expect(c, KickHealthMisses({{0, c.machine}, {1, {64}}}, {{0, c.host}, {1, {64}}}));
    // The host's own record of two kicks in one fall is not the kicks'.
    const std::vector<int> merged = {64, 58, 46, 40};
    EXPECT_NE(KickHealthMisses({{0, merged}, {1, {64}}}, {{0, merged}, {1, {64}}}), "");
    // The kicker hurt.
    EXPECT_NE(KickHealthMisses({{0, kicks}, {1, {64, 58}}}, {{0, kicks}, {1, {64}}}), "");
}

// --fight blow: the host's player (index 0) struck down by the client's axe and risen again.
TEST(FightHealth, BlowRecords) {
    const std::vector<int> blows = {64, 52, 40, 28, 16, 4, 0, 64};
    const Case cases[] = {
        {"the host's record", blows, blows, ""},
        {"two blows in one fall", blows, {64, 40, 28, 16, 4, 0, 64}, ""},
        {"the last two blows in one fall", blows, {64, 52, 40, 28, 16, 0, 64}, ""},
        {"never up again", blows, {64, 52, 40, 28, 16, 4, 0}, "the host"},
        {"a fall of 6", blows, {64, 52, 46, 40, 28, 16, 4, 0, 64}, "not whole"},
        {"never down", blows, {64, 52, 40, 28, 16, 4, 64}, "did not show"},
    };
    for (const Case& c : cases)
        Expect(c, BlowHealthMisses({{0, c.machine}, {1, {64}}}, {{0, c.host}, {1, {64}}}));
    // The host's own record of two blows in one fall is not the blows'.
    const std::vector<int> merged = {64, 40, 28, 16, 4, 0, 64};
    EXPECT_NE(BlowHealthMisses({{0, merged}, {1, {64}}}, {{0, merged}, {1, {64}}}), "");
}

// --fight host-blow and host-kick: the client's player (index 1) struck by the host's, the
// zombies near it (their bites take 6, as a kick does).
TEST(FightHealth, HostStrikeRecords) {
    const std::vector<int> axe = {64, 52, 40, 28, 16, 4, 0, 64, 58};
    const std::vector<int> kicks = {64, 58, 52, 46, 40};
    const Case cases[] = {
        {"the host's record", axe, axe, ""},
        {"two blows in one fall", axe, {64, 40, 28, 16, 4, 0, 64, 58}, ""},
        {"the host's kicks", kicks, kicks, ""},
        {"two kicks in one fall", kicks, {64, 52, 46, 40}, ""},
        {"a fall the host did not show", axe, {64, 52, 40, 34, 28, 16, 4, 0, 64, 58}, "did not show"},
        {"a fall of 8", axe, {64, 52, 40, 28, 20, 16, 4, 0, 64, 58}, "not whole"},
        {"another end", axe, {64, 52, 40, 28, 16, 4, 0, 64}, "the host"},
    };
    for (const Case& c : cases)
        Expect(c, HostStrikeHealthMisses({{1, c.machine}}, {}, {{1, c.host}}, c.host == axe));
    // Never down with the axe.
    const std::vector<int> up = {64, 52, 40, 28};
    EXPECT_NE(HostStrikeHealthMisses({{1, up}}, {}, {{1, up}}, true), "");
    // Each fall a bite of a zombie that held the player: no kick among them.
    EXPECT_NE(HostStrikeHealthMisses({{1, kicks}}, {{1, 4}}, {{1, kicks}}, false), "");
    // Another end than the host's.
    EXPECT_NE(HostStrikeHealthMisses({{1, {64, 58, 52, 46}}}, {}, {{1, kicks}}, false), "");
}

// --fight guns: the host's player hurt by the pistol, down at the shotgun's shot.
TEST(FightHealth, GunsRecords) {
    EXPECT_EQ(GunsHealthMisses({{0, {64, 16, 0, 64}}, {1, {64}}}, {{0, {64, 16, 0, 64}}, {1, {64}}}), "");
    EXPECT_NE(GunsHealthMisses({{0, {64, 16, 0}}, {1, {64}}}, {{0, {64, 16, 0, 64}}, {1, {64}}}), "");
    EXPECT_NE(GunsHealthMisses({{0, {64, 0, 64}}, {1, {64}}}, {{0, {64, 0, 64}}, {1, {64}}}), "");
}

}  // namespace
