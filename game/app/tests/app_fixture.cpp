// Shared set-up of the shell's tests (see app_fixture.h).
#include "engine/lnd_light.h"
#include "engine/rnd_trace.h"
#include "app_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "datakit/bmp.h"
#include "datakit/bytes.h"
#include "datakit/muf_writer.h"
#include "datakit/palette.h"
#include "ddraw.h"
#include "plat.h"
#include "registry.h"
#include "app/app.h"
#include "shell/cda.h"
#include "engine/rnd_display.h"
#include "shell/inp.h"
#include "common/muf.h"
#include "shell/snd.h"
#include "world/lvl.h"
#include "testsupport/net_test_seam.h"
#include "common/calltrace.h"
#include "ui/gui.h"
#include "ui/hud.h"
#include "world/game_frame.h"

// Tests compare whole trace tails against this list, so any change to which shutdown calls are
// traced, or to their order, must be made here too; each entry is the exact traced text, arguments
// included.
const std::vector<std::string> kShutdownCalls = {
    "INP_Shutdown",  "GUI_Shutdown",   "GUI_ClearSoundIds", "NET_Shutdown",
    "MSG_Shutdown",  "SND_ReleaseGroup(0x0)", "SND_ShutdownDevice", "DSP_Release",
    "CDA_Stop",      "CDA_Close",
};

// A failed ASSERT_TRUE here returns from this function only; SetUp carries on, but gtest still
// marks the test failed.
void WriteMinimalInstall(const std::string& dir) {
    std::vector<uint8_t> archive;
    // The archive holds two entries: readme.txt with the bytes "ok", and kInstallTextFile holding
    // only a CR LF line end.
    ASSERT_TRUE(dk::MufArchiveBytes({{"readme.txt", {'o', 'k'}}, {kInstallTextFile, {'\r', '\n'}}}, &archive));
    ASSERT_TRUE(dk::WriteFile(dir + "/data.muf", archive));
    // The main menu's picture only has to be found: its bytes are no picture, so the menus draw
    // as they would without it.
    ASSERT_TRUE(dk::WriteFile(dir + "/graphics/interface/outgame/backgrounds/menuback.bmp", {'n', 'o'}));
    dk::Palette palette{};
    ASSERT_TRUE(dk::WritePalette(dir + "/def_pal.bin", palette));
    ASSERT_TRUE(dk::WriteBmp24(dir + "/deftxtr.bmp", dk::Bmp24(8, 8)));
}

const char kInstallTextFile[] = "data\\if_t_eng.dat";

void ShellTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised names hold slashes:
    // "Modes/FatalScreenTest.TogglesEveryFiftyPassesUntilClosed/Full" becomes
    // "Modes_FatalScreenTest.TogglesEveryFiftyPassesUntilClosed_Full", one flat directory.
    for (char& c : name)
        if (c == '/')
            c = '_';  // parameterised test names
    dir_ = plat::TempDir() + "/" + name;
    std::filesystem::create_directories(dir_);
    WriteMinimalInstall(dir_);
    // Saved before changing into dir_, so TearDown can step back out before deleting it; the
    // install's files are then found by relative path.
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);

    // Set before the platform reset below, as UseInputScript also does; the unset variables keep
    // an earlier test's frame count, input script or screenshot out of this one.
    setenv("PLATFORM_BACKEND", "headless", 1);
    unsetenv("PLATFORM_FRAMES");
    unsetenv("PLATFORM_INPUT");
    unsetenv("PLATFORM_SCREENSHOT");
    plat::SetRegistryPath(dir_ + "/registry.ini");
    plat::ResetForTests();
    // Any path that ends the process throws instead and unwinds to ExitCodeOf; one that escapes
    // fails the test rather than ending the test binary.
    plat::SetExitHook([](int code) { throw ProcessExit{code}; });
    TRC_ResetAll();
    TRC_TraceEnable(true);
    NET_SetTestTransport(nullptr);
    // The input, sound and CD modules report their calls into the same trace.
    INP_SetCallTrace([](const char* entry) { TRC_Trace(entry); });
    SND_SetCallTrace([](const char* entry) { TRC_Trace(entry); });
    CDA_SetCallTrace([](const char* entry) { TRC_Trace(entry); });
    // Display, rendering, lighting and the game frame feed the same trace, so TRC_TraceLog
    // interleaves all these modules' calls in the order they happened.
    DSP_SetCallTrace([](const char* entry) { TRC_Trace(entry); });
    RND_SetCallTrace([](const char* entry) { TRC_Trace(entry); });
    LND_SetCallTrace([](const char* entry) { TRC_Trace(entry); });
    // The game frame reports its two steps into the same trace.
    GAME_SetCallTrace([](const char* entry) { TRC_Trace(entry); });

    g_MainWindow = nullptr;
    g_InFrame = 0;
    g_WasMinimised = 0;
    g_LevelLoaded = 0;
    g_LaunchedFromLobby = 0;
    for (int32_t& arg : g_LaunchArgs)
        arg = 0;
    g_TitleBitmap = nullptr;
    // Cleared so a fatal error left by an earlier test is not taken for a second entry, which ends
    // the process at once.
    g_InFatalError = 0;
    g_Match.settings = {};
    g_Match.inLevel = 0;
    g_Match.halted = 0;
    g_Match.mpGameRunning = 0;
    g_Match.levelWon = 0;
    g_Match.levelFailed = 0;
    g_Match.levelEndTime = 0;
    g_Match.matchEnded = 0;
    g_Match.gameOver = 0;
    g_Match.localSlot = -1;
    g_LevelEndRequest = {0, 0, -1};
    g_GraphicsReady = 0;
}

void ShellTest::TearDown() {
    // The exit hook goes first, so nothing below can throw ProcessExit; archives are closed and
    // the working directory restored before the directory is removed, and the error_code overloads
    // keep failures from throwing.
    plat::SetExitHook(nullptr);
    TRC_ResetAll();
    NET_SetTestTransport(nullptr);
    MUF_CloseAll();
    unsetenv("PLATFORM_INPUT");
    plat::ResetForTests();
    plat::SetDisplayDrivers(plat::DefaultDisplayDrivers());
    std::error_code ec;
    std::filesystem::current_path(previousDir_, ec);
    std::filesystem::remove_all(dir_, ec);
}

// Only ProcessExit is caught; other exceptions pass on to gtest. A body that returns normally is a
// failure and yields -1, a code no test here expects.
int ShellTest::ExitCodeOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProcessExit& exit) {
        return exit.code;
    }
    ADD_FAILURE() << "the process did not end";
    return -1;
}

void ShellTest::UseInputScript(const std::string& script) {
    const std::string path = dir_ + "/input.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(script.c_str(), file);
    std::fclose(file);
    setenv("PLATFORM_INPUT", path.c_str(), 1);
    plat::ResetForTests();
}

void ShellTest::CreateMainWindow() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = APP_WindowProc;
    windowClass.lpszClassName = "DirectXShell";
    RegisterClassExA(&windowClass);  // may exist already from an earlier window of the test
    g_MainWindow = CreateWindowExA(WS_EX_APPWINDOW, "DirectXShell", "Ghoulden", WS_POPUP, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr,
                                   nullptr);
    ASSERT_NE(g_MainWindow, nullptr);
}

namespace {
bool IsInterfacePictureLoad(const std::string& entry) {
    return entry.rfind("DSP_LoadBitmap(GRAPHICS\\INTERFACE\\", 0) == 0;
}
}  // namespace

std::vector<std::string> ShellTest::ShellTrace() {
    std::vector<std::string> out;
    for (const std::string& e : TRC_TraceLog())
        if (!IsInterfacePictureLoad(e))
            out.push_back(e);
    return out;
}

std::vector<std::string> ShellTest::InterfacePictureLoads() {
    std::vector<std::string> out;
    for (const std::string& e : TRC_TraceLog())
        if (IsInterfacePictureLoad(e))
            out.push_back(e);
    return out;
}

// Searches the ShellTrace view, so interface picture loads are neither matched nor returned; with
// no match the result is empty. For a trace {A, INP_Shutdown, B} and from INP_Shutdown it returns
// {INP_Shutdown, B}.
std::vector<std::string> ShellTest::TraceFrom(const std::string& from) {
    const std::vector<std::string> log = ShellTrace();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == from)
            return std::vector<std::string>(log.begin() + long(i), log.end());
    return {};
}
