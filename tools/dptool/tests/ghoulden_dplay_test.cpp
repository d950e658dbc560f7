// Two headless ghoulden processes of one DirectPlay game on loopback, each in its own demo install
// with its own registry file and input script (paced at 20 ms a frame so that the two keep near
// one another): the host opens the game set-up screen, the other machine joins the host's session
// from the staging screen, the host starts, both take a character on the character screen (the
// host character 0, the other character 1), declare ready, and both enter the level through the
// load barrier. The screens choose the IPX connection, so both registries mark the machine as on
// an IPX network; the host's DirectPlay port, chosen by the system when it hosts, is copied into
// the other machine's registry as soon as the host has stored it (the other one browses later).
//
// Each run ends at a fixed frame and leaves its last frame as a picture: a run cut while both
// machines are on the character screen compares the portrait grid with its golden pictures, the
// whole run compares each machine's team panel in the level with its own. A differing rectangle is
// written beside the frame (in this test's folder of the build tree); to record the goldens anew,
// run png_rects with --update on the kept frames (see tools/testing/png_rects.cpp).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dplay.h"
#include "registry.h"
#include "tool_test.h"

namespace {

#ifdef DP_HAVE_GHOULDEN
namespace fs = std::filesystem;

const std::string kBin = DP_TOOL_DIR;
const std::string kGoldenDir = DP_GAME_GOLDEN_DIR;

// The main menu's multiplayer button, then host (host) or join (other machine); the pointer
// starts at (320, 240) and moves relatively. Host: start (580, 460) once the other machine is in
// its player list (refreshed every 250 frames), character 0 (30, 30), the pointer aside
// (320, 420), ready (560, 460). Other machine: join (290, 410) after the host has hosted, the
// staging screen's join (40, 70) once the session is listed, character 1 (80, 30), the pointer
// aside, ready.
const char kHostScript[] =
    "0 pace 20\n"
    "300 mouse move -30 120\n302 mouse down 0\n303 mouse up 0\n"
    "312 mouse down 0\n313 mouse up 0\n"
    "900 mouse move 290 100\n902 mouse down 0\n903 mouse up 0\n"
    "960 mouse move -550 -430\n962 mouse down 0\n963 mouse up 0\n"
    "970 mouse move 290 390\n"
    "1300 mouse move 240 40\n1302 mouse down 0\n1303 mouse up 0\n"
    "1310 mouse move -240 -220\n";
const char kClientScript[] =
    "0 pace 20\n"
    "300 mouse move -30 120\n302 mouse down 0\n303 mouse up 0\n"
    "310 mouse move 0 50\n500 mouse down 0\n501 mouse up 0\n"
    "550 mouse move -250 -340\n560 mouse down 0\n561 mouse up 0\n"
    "1040 mouse move 40 -40\n1042 mouse down 0\n1043 mouse up 0\n"
    "1050 mouse move 240 390\n"
    "1340 mouse move 240 40\n1342 mouse down 0\n1343 mouse up 0\n"
    "1350 mouse move -240 -220\n";

// One machine: a fresh demo install with the input script and the IPX mark in its registry.
struct Machine {
    fs::path dir;
    pid_t pid = -1;
    int status = -1;
    std::string Registry() const { return (dir / "registry.ini").string(); }
    std::string Frame() const { return (dir / "last.png").string(); }
};

void Install(Machine& m, const fs::path& dir, const char* script) {
    m.dir = dir;
    std::string out, err;
    ASSERT_EQ(tooltest::RunCommand(tooltest::CommandLine(kBin + "/demo-install", {dir.string()}), dir.parent_path(),
                                   &out, &err),
              0)
        << err;
    std::FILE* f = std::fopen((dir / "input.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script, f);
    std::fclose(f);
    plat::SetRegistryPath(m.Registry());
    HKEY key = nullptr;
    const DWORD on = 1;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Platform\\DirectPlay", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Ipx", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    plat::SetRegistryPath("");
}

// Starts the game headless in the machine's folder, cut after `frames` frames.
void Start(Machine& m, int frames) {
    const std::string registry = m.Registry(), input = (m.dir / "input.txt").string(), frame = m.Frame(),
                      out = (m.dir / "out.txt").string(), err = (m.dir / "err.txt").string(),
                      count = std::to_string(frames), program = kBin + "/ghoulden";
    std::error_code ignored;
    fs::remove(frame, ignored);
    m.status = -1;
    m.pid = fork();
    ASSERT_GE(m.pid, 0);
    if (m.pid == 0) {
        if (chdir(m.dir.c_str()) != 0) _exit(126);
        setenv("PLATFORM_BACKEND", "headless", 1);
        setenv("PLATFORM_REGISTRY", registry.c_str(), 1);
        setenv("PLATFORM_INPUT", input.c_str(), 1);
        setenv("PLATFORM_FRAMES", count.c_str(), 1);
        setenv("PLATFORM_SCREENSHOT", frame.c_str(), 1);
        unsetenv("PLATFORM_AUDIO_OUT");
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0) _exit(126);
        dup2(o, 1);
        dup2(e, 2);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

// The machine's DirectPlay port as its registry holds it (0: none yet).
DWORD PortOf(const Machine& m) {
    plat::SetRegistryPath(m.Registry());
    const DWORD port = plat::DpMachinePort();
    plat::SetRegistryPath("");
    return port;
}

// Runs both machines to their cut frames: copies the host's port to the other machine once the
// host has stored it, and waits (bounded) for both to end.
void Play(Machine& host, Machine& client, int hostFrames, int clientFrames) {
    Start(host, hostFrames);
    Start(client, clientFrames);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    bool portCopied = false;
    Machine* machines[] = {&host, &client};
    for (;;) {
        if (!portCopied) {
            if (const DWORD port = PortOf(host)) {
                plat::SetRegistryPath(client.Registry());
                EXPECT_TRUE(plat::DpSetMachinePort(port));
                plat::SetRegistryPath("");
                portCopied = true;
            }
        }
        bool running = false;
        for (Machine* m : machines) {
            if (m->pid > 0 && waitpid(m->pid, &m->status, WNOHANG) == m->pid) m->pid = -1;
            running = running || m->pid > 0;
        }
        if (!running) break;
        if (std::chrono::steady_clock::now() > deadline) {
            for (Machine* m : machines)
                if (m->pid > 0) {
                    kill(m->pid, SIGKILL);
                    waitpid(m->pid, &m->status, 0);
                    m->pid = -1;
                }
            ADD_FAILURE() << "the game did not end within 240 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(portCopied) << "the host never stored its DirectPlay port";
    for (Machine* m : machines) {
        EXPECT_TRUE(WIFEXITED(m->status) && WEXITSTATUS(m->status) == 0)
            << m->dir << " ended with status " << m->status << "\n"
            << tooltest::Slurp(m->dir / "err.txt");
        EXPECT_FALSE(tooltest::SanitizerReport(tooltest::Slurp(m->dir / "err.txt"))) << m->dir;
    }
}

// Compares one rectangle of the machine's last frame with GOLDEN_DIR/PREFIX_NAME.png.
void ExpectRect(const Machine& m, const std::string& prefix, const std::string& name, const char* rect) {
    std::string out, err;
    const int code = tooltest::RunCommand(tooltest::CommandLine(kBin + "/png_rects", {m.Frame(), kGoldenDir, prefix}) +
                                              " " + name + " " + rect,
                                          m.dir.parent_path(), &out, &err);
    EXPECT_EQ(code, 0) << m.Frame() << ": " << prefix << "_" << name << " differs\n" << err;
}

// This test's own folder in the build tree, kept after the run for a look at the frames.
fs::path WorkDir() {
    const fs::path dir = fs::current_path() / "ghoulden-dplay" /
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Both machines installed afresh in dir/host and dir/client and run to their cut frames.
void PlayFresh(const fs::path& dir, Machine& host, Machine& client, int hostFrames, int clientFrames) {
    Install(host, dir / "host", kHostScript);
    Install(client, dir / "client", kClientScript);
    if (!::testing::Test::HasFatalFailure()) Play(host, client, hostFrames, clientFrames);
}

TEST(GhouldenDirectPlay, TwoMachinesGoFromSetUpThroughTheCharacterScreenIntoTheLevel) {
    const fs::path dir = WorkDir();
    // Cut on the character screen, both characters taken and nobody ready: the portrait grid
    // lacks characters 0 and 1 on both machines. The host ends later than the other machine,
    // which would otherwise see the host vanish and go back to the staging screen.
    Machine host, client;
    fs::create_directories(dir / "cut");
    PlayFresh(dir / "cut", host, client, 1290, 1150);
    const char grid[] = "10 10 290 400";
    ExpectRect(host, "mp_portraits", "host", grid);
    ExpectRect(client, "mp_portraits", "client", grid);

    // The whole run: each machine's team panel in the level shows its own character.
    fs::create_directories(dir / "level");
    PlayFresh(dir / "level", host, client, 1800, 1800);
    const char panel[] = "0 425 640 55";
    ExpectRect(host, "mp_panel", "host", panel);
    ExpectRect(client, "mp_panel", "client", panel);
}
#endif

}  // namespace
