// The settings writers against byte tables written out from the files' layouts (the options line
// of a first start, a volume step of 5, the network options lines), the files written to disk
// and read back by the readers, and text values that would break the line layout.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/rnd_display.h"
#include "net/net.h"
#include "ui/gui.h"
#include "world/cfg.h"
#include "world_fixture.h"

namespace {

std::vector<uint8_t> CfgWriteFileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> CfgWriteOptionsLine() {
    uint8_t line[CFG_OPTIONS_FILE_BYTES];
    std::memset(line, 0xEE, sizeof line);
    CFG_WriteOptions(line);
    return {line, line + sizeof line};
}

class CfgWriteTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // A folder of its own with an empty "data" folder for the files.
        home_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("cfg_write_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
        std::filesystem::current_path(dir_);
        saved_ = g_Options;
        savedBits_ = g_DspBitsPerPixel;
        g_DspBitsPerPixel = 16;
        for (int32_t& usable : g_DisplayModeUsable)
            usable = 1;
        NET_ResetConnectionParams();
        std::strcpy(g_PlayerName, "Player");
    }
    void TearDown() override {
        g_Options = saved_;
        g_DspBitsPerPixel = savedBits_;
        NET_ReleaseConnectionParams();
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
        WorldTest::TearDown();
    }
    std::filesystem::path home_, dir_;
    GameOptions saved_{};
    int32_t savedBits_ = 16;
};

TEST_F(CfgWriteTest, TheOptionsLineFollowsTheLayoutByteForByte) {
    struct Case {
        GameOptions options;
        std::vector<uint8_t> bytes;
    } cases[] = {
        // A first start: mode 7, movies and edge scroll on, CD on, volume step 14, renderer on.
        {{7, 1, 1, 1, 14, 1, 1, 1}, {0x27, 0x21, 0x21, 0x28, 0x21, 0x2E, 0x21, 0x21, 0x21, 0x0D, 0x0A}},
        // Volume step 5 is the percent sign; everything off, mode 4.
        {{4, 0, 0, 0, 5, 0, 0, 0}, {0x24, 0x20, 0x20, 0x28, 0x20, 0x25, 0x20, 0x20, 0x20, 0x0D, 0x0A}},
        // Mode 0 from a file, volume 16 after a start at full volume.
        {{0, 1, 0, 1, 16, 0, 1, 0}, {0x20, 0x21, 0x20, 0x28, 0x21, 0x30, 0x20, 0x21, 0x20, 0x0D, 0x0A}},
    };
    for (const Case& c : cases) {
        g_Options = c.options;
        EXPECT_EQ(CfgWriteOptionsLine(), c.bytes) << c.options.volumeStep;
    }
}

TEST_F(CfgWriteTest, TheOptionsFileIsReadBackAsWritten) {
    const GameOptions written[] = {{6, 1, 0, 1, 5, 0, 1, 0}, {5, 0, 1, 0, 0, 1, 0, 1}, {4, 1, 1, 1, 15, 1, 1, 1}};
    for (const GameOptions& o : written) {
        g_Options = o;
        ASSERT_EQ(CFG_SaveOptions(), 1);
        const std::vector<uint8_t> file = CfgWriteFileBytes("data/if_op.dat");
        ASSERT_EQ(file.size(), 11u);
        EXPECT_EQ(file, CfgWriteOptionsLine());
        g_Options = GameOptions{7, 9, 9, 9, 9, 9, 9, 9};
        ASSERT_EQ(CFG_LoadOptions(), 1);
        EXPECT_EQ(std::memcmp(&g_Options, &o, sizeof o), 0) << o.displayMode;
    }
}

TEST_F(CfgWriteTest, TheNetworkOptionsAreNineCrLfLines) {
    std::strcpy(g_PlayerName, "Grim");
    NET_SetIPAddress("10.0.0.7");
    NET_SetConnString("conn");
    NET_SetPhoneNumber("555-0100");
    NET_SetComPort(2);
    NET_SetBaudRate(9600);
    NET_SetStopBits(1);
    NET_SetParity(3);
    NET_SetFlowControl(4);
    const std::string want = "Grim\r\n10.0.0.7\r\nconn\r\n555-0100\r\n2\r\n9600\r\n1\r\n3\r\n4\r\n";
    EXPECT_EQ(CFG_WriteNetOptions(), want);
    ASSERT_EQ(CFG_SaveNetOptions(), 1);
    const std::vector<uint8_t> file = CfgWriteFileBytes("data/if_mpop.dat");
    EXPECT_EQ(std::string(file.begin(), file.end()), want);

    // Read back over other values: the same name, strings and serial values.
    std::strcpy(g_PlayerName, "Other");
    NET_ResetConnectionParams();
    ASSERT_EQ(CFG_LoadNetOptions(), 1);
    EXPECT_STREQ(g_PlayerName, "Grim");
    EXPECT_STREQ(NET_GetIPAddress(), "10.0.0.7");
    EXPECT_STREQ(NET_GetConnString(), "conn");
    EXPECT_STREQ(NET_GetPhoneNumber(), "555-0100");
    EXPECT_EQ(NET_GetComPort(), 2);
    EXPECT_EQ(NET_GetBaudRate(), 9600);
    EXPECT_EQ(NET_GetStopBits(), 1);
    EXPECT_EQ(NET_GetParity(), 3);
    EXPECT_EQ(NET_GetFlowControl(), 4);
}

TEST_F(CfgWriteTest, TextsThatWouldBreakTheLinesAreCutAtTheirLineEnd) {
    // A name filling the whole buffer keeps 16 characters; a string holding a line end stops
    // there, so the serial values stay on their own lines.
    std::memset(g_PlayerName, 'N', sizeof g_PlayerName);
    NET_SetIPAddress("1.2.3.4\r\nevil");
    NET_SetConnString("");
    NET_SetPhoneNumber("7\n8");
    const std::string text = CFG_WriteNetOptions();
    EXPECT_EQ(text.rfind(std::string(16, 'N') + "\r\n1.2.3.4\r\n\r\n7\r\n", 0), 0u) << text;
    std::strcpy(g_PlayerName, "x");
    NET_ResetConnectionParams();
    const int port = NET_GetComPort();
    CFG_ReadNetOptions(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(std::string(g_PlayerName), std::string(16, 'N'));
    EXPECT_STREQ(NET_GetIPAddress(), "1.2.3.4");
    EXPECT_EQ(NET_GetComPort(), port);
}

}  // namespace
