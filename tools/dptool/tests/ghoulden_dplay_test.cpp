// Two headless ghoulden processes of one DirectPlay game on loopback, each in its own demo install
// with its own registry file and input script (paced at 20 ms a frame so that the two keep near
// one another): the host opens the game set-up screen, the other machine joins the host's session
// from the staging screen, the host starts, both take a character on the character screen (the
// host character 0, the other character 1), declare ready, and both enter the level through the
// load barrier. The screens choose the IPX connection, so both registries mark the machine as on
// an IPX network; the host's DirectPlay port, chosen by the system when it hosts, is copied into
// the other machine's registry as soon as the host has stored it (the other one browses later).
//
// The scripts count frames, and each one's events assume that the other machine has got as far
// by the same frame (listed in the session, started, holding its character). The pace alone does
// not hold that on a loaded machine: a process that starts late or gets less of the processor
// runs behind, and on the character screen or at the load barrier the one ahead waits, frame
// after frame, for the other. So the test keeps the two in step: each process reports its frame
// count (PLATFORM_FRAME_FILE), and one that is more than a few frames ahead of the other is
// stopped until the other has caught up, unless the other has shown no frame for a while (it is
// loading, or waiting for an answer of the one ahead), so that neither can hold the other.
//
// A second run has the other machine leave its level and host a game of its own, whose set-up
// screen must answer its arrows.
//
// Each run ends at a fixed frame and leaves its last frame as a picture: a run cut while both
// machines are on the character screen compares the portrait grid with its golden pictures, the
// whole run compares each machine's team panel in the level with its own. A differing rectangle is
// written beside the frame (in this test's folder of the build tree); to record the goldens anew,
// run png_rects with --update on the kept frames (see tools/testing/png_rects.cpp).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The frame at which the whole run ends on both machines. The last scripted event (the ready of
// the other machine) comes at frame 1343, and the level starts on both once the later machine has
// loaded it; the machine that loaded first runs on at the barrier meanwhile (the other shows no
// frames while it loads). Ending 750 frames (15 s of pace) after the ready leaves room for that
// wait even under a loaded sanitizer build.
constexpr int kLevelFrames = 2100;

// Keeping the machines in step: one that is more than kStepLead frames ahead is stopped until the
// other is at most kStepResume behind it, or until the other has shown no new frame for
// kStepStall. No stop lasts longer than kStepLongest, and after one the machine runs for at least
// kStepBreather: the other machine may be waiting for its answer (a session listing waits only
// 300 ms for the hosts' replies, and the keep-alive declares a machine silent for 5 s gone).
constexpr uint64_t kStepLead = 4;
constexpr uint64_t kStepResume = 1;
constexpr auto kStepStall = std::chrono::milliseconds(150);
constexpr auto kStepLongest = std::chrono::milliseconds(60);
constexpr auto kStepBreather = std::chrono::milliseconds(20);

// One machine: a fresh demo install with the input script and the IPX mark in its registry.
struct Machine {
    fs::path dir;
    pid_t pid = -1;
    int status = -1;
    bool stopped = false; // held by the test to let the other machine catch up
    std::chrono::steady_clock::time_point stoppedAt, resumedAt;
    uint64_t frames = 0;  // the last count read from its frame file
    std::chrono::steady_clock::time_point advanced; // when that count last grew
    std::string Registry() const { return (dir / "registry.ini").string(); }
    std::string Frame() const { return (dir / "last.png").string(); }
    std::string FrameFile() const { return (dir / "frames.txt").string(); }
};

// A machine given a DirectPlay port (not 0) has it in its registry from the start, as two
// installs played on one computer have the same one (README, "A game over DirectPlay").
void Install(Machine& m, const fs::path& dir, const char* script, DWORD port = 0) {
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
    if (port != 0) {
        EXPECT_EQ(RegSetValueExA(key, "Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), 4), ERROR_SUCCESS);
    }
    RegCloseKey(key);
    plat::SetRegistryPath("");
}

// A UDP port that nothing on this computer holds at the moment (the system's choice), 0 when none
// could be had.
DWORD FreeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof at;
    DWORD port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0)
        port = ntohs(at.sin_port);
    ::close(fd);
    return port;
}

// Starts the game headless in the machine's folder, cut after `frames` frames.
void Start(Machine& m, int frames) {
    const std::string registry = m.Registry(), input = (m.dir / "input.txt").string(), frame = m.Frame(),
                      out = (m.dir / "out.txt").string(), err = (m.dir / "err.txt").string(),
                      count = std::to_string(frames), program = kBin + "/ghoulden",
                      frameFile = m.FrameFile();
    std::error_code ignored;
    fs::remove(frame, ignored);
    fs::remove(frameFile, ignored);
    m.status = -1;
    m.stopped = false;
    m.resumedAt = {};
    m.frames = 0;
    m.advanced = std::chrono::steady_clock::now();
    m.pid = fork();
    ASSERT_GE(m.pid, 0);
    if (m.pid == 0) {
        if (chdir(m.dir.c_str()) != 0) _exit(126);
        setenv("PLATFORM_BACKEND", "headless", 1);
        setenv("PLATFORM_REGISTRY", registry.c_str(), 1);
        setenv("PLATFORM_INPUT", input.c_str(), 1);
        setenv("PLATFORM_FRAMES", count.c_str(), 1);
        setenv("PLATFORM_SCREENSHOT", frame.c_str(), 1);
        setenv("PLATFORM_FRAME_FILE", frameFile.c_str(), 1);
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

// The machine's presented frames as its frame file says (the last good reading when the file is
// not there yet or is caught between writes).
void ReadFrames(Machine& m) {
    std::FILE* f = std::fopen(m.FrameFile().c_str(), "rb");
    if (!f)
        return;
    char text[32] = {};
    const size_t n = std::fread(text, 1, 21, f);
    std::fclose(f);
    if (n != 21 || text[20] != '\n')
        return;
    const uint64_t frames = std::strtoull(text, nullptr, 10);
    if (frames > m.frames) {
        m.frames = frames;
        m.advanced = std::chrono::steady_clock::now();
    }
}

void Hold(Machine& m, bool stop) {
    if (m.pid <= 0 || m.stopped == stop)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (stop && now - m.resumedAt < kStepBreather)
        return;
    kill(m.pid, stop ? SIGSTOP : SIGCONT);
    m.stopped = stop;
    (stop ? m.stoppedAt : m.resumedAt) = now;
}

// One step of keeping the two running machines together (see the top of this file).
void KeepInStep(Machine& a, Machine& b) {
    ReadFrames(a);
    ReadFrames(b);
    if (a.pid <= 0 || b.pid <= 0) {
        Hold(a, false);
        Hold(b, false);
        return;
    }
    Machine& ahead = a.frames >= b.frames ? a : b;
    Machine& behind = &ahead == &a ? b : a;
    Hold(behind, false);
    const uint64_t lead = ahead.frames - behind.frames;
    const auto now = std::chrono::steady_clock::now();
    const bool behindRuns = now - behind.advanced < kStepStall;
    if (ahead.stopped && (lead <= kStepResume || !behindRuns || now - ahead.stoppedAt >= kStepLongest))
        Hold(ahead, false);
    else if (!ahead.stopped && lead > kStepLead && behindRuns)
        Hold(ahead, true);
}

// A run waits for the machines' own progress: each ends after its cut frames, however slowly a
// loaded machine presents them. It fails only when neither running machine has presented a new
// frame for this long (a game that stands).
constexpr auto kStandLimit = std::chrono::seconds(120);

// Runs both machines to their cut frames, in step: copies the host's port to the other machine
// once the host has stored it, and waits for both to end while either presents frames.
void Play(Machine& host, Machine& client, int hostFrames, int clientFrames) {
    Start(host, hostFrames);
    Start(client, clientFrames);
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
        KeepInStep(host, client);
        const auto now = std::chrono::steady_clock::now();
        bool stands = true;
        for (Machine* m : machines)
            stands = stands && (m->pid <= 0 || now - m->advanced > kStandLimit);
        if (stands) {
            std::string where;
            for (Machine* m : machines) {
                where += " " + m->dir.filename().string() + " at frame " + std::to_string(m->frames) + " of " +
                         std::to_string(m == &host ? hostFrames : clientFrames) + (m->pid > 0 ? "" : " (ended)") + ";";
                if (m->pid > 0) {
                    Hold(*m, false);
                    kill(m->pid, SIGKILL);
                    waitpid(m->pid, &m->status, 0);
                    m->pid = -1;
                }
            }
            ADD_FAILURE() << "the game stood: no running machine presented a frame for " << kStandLimit.count()
                          << " s, waiting for both to end after their cut frames:" << where;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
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

    // The whole run: each machine's team panel in the level shows its own character. Here too the
    // host ends later: a machine that loses its host ends the level, its panel emptied.
    fs::create_directories(dir / "level");
    PlayFresh(dir / "level", host, client, kLevelFrames + 50, kLevelFrames);
    const char panel[] = "0 425 640 55";
    ExpectRect(host, "mp_panel", "host", panel);
    ExpectRect(client, "mp_panel", "client", panel);
}

// A machine that joined a game, played it and left it goes back through the main menu to host a
// game of its own, and the arrows of its set-up screen answer as on a machine that never joined.
// In the level it shrinks the view twice (-), swaps the radar for the eyeball (M), opens the
// object box (O) and types a chat letter (Tab, A, Tab); then it leaves: Esc three times (the
// confirm window opens, closes and opens again), and the confirm window's YES at (341, 240), the
// pointer first pushed into the screen's corner, wherever the level put it. After the lost level's
// fade it clicks MULTIPLAYER (290, 360), HOST A GAME (290, 360), and on its set-up screen the
// level's ">>" (610, 40) and the frag limit's ">>" (610, 65). Its screen must then show what a
// machine that never joined shows after the same two clicks, as the kept pictures have it: the
// level after the one the set-up screen starts at, a frag limit of 15 (10 and 5 more), its own
// player listed and both changes announced in the chat log. Both machines of the game have one
// DirectPlay port in their registries, as two installs on one computer are set up by hand: the
// leaving machine's hosting takes that port beside the first host, which still holds it.
const char kRehostTail[] =
    "2100 key down 12\n2102 key up 12\n2110 key down 12\n2112 key up 12\n"
    "2120 key down 50\n2122 key up 50\n2130 key down 24\n2132 key up 24\n"
    "2140 key down 15\n2142 key up 15\n2150 key down 30\n2152 key up 30\n2160 key down 15\n2162 key up 15\n"
    "2200 key down 1\n2201 key up 1\n2203 key down 1\n2204 key up 1\n2206 key down 1\n2207 key up 1\n"
    "2208 mouse move -1000 -1000\n2210 mouse move 341 240\n2212 mouse down 0\n2213 mouse up 0\n"
    "2700 mouse move -51 120\n2702 mouse down 0\n2703 mouse up 0\n"
    "2712 mouse down 0\n2713 mouse up 0\n"
    "2800 mouse move 320 -320\n2802 mouse down 0\n2803 mouse up 0\n"
    "2810 mouse move 0 25\n2812 mouse down 0\n2813 mouse up 0\n"
    "2820 mouse move -290 395\n";
const char kFreshHostScript[] =
    "0 pace 20\n"
    "300 mouse move -30 120\n302 mouse down 0\n303 mouse up 0\n"
    "312 mouse down 0\n313 mouse up 0\n"
    "400 mouse move 320 -320\n402 mouse down 0\n403 mouse up 0\n"
    "410 mouse move 0 25\n412 mouse down 0\n413 mouse up 0\n"
    "420 mouse move -290 395\n";

// The set-up screen's level and frag limit rows; its player list and chat log.
const char kSetupRows[] = "230 30 360 45";
const char kSetupLog[] = "0 205 640 192";

TEST(GhouldenDirectPlay, AMachineThatLeftAJoinedGameHostsOneWhoseArrowsAnswer) {
    const fs::path dir = WorkDir();
    // A machine that never joined hosts and clicks the two arrows.
    Machine fresh;
    Install(fresh, dir / "fresh", kFreshHostScript);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Start(fresh, 450);
    int status = -1;
    ASSERT_EQ(waitpid(fresh.pid, &status, 0), fresh.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tooltest::Slurp(fresh.dir / "err.txt");
    ExpectRect(fresh, "mp_setup", "arrows", kSetupRows);
    ExpectRect(fresh, "mp_setup", "announced", kSetupLog);

    // The other machine joins the host's game, plays into the level, leaves it and hosts. The host
    // stays in its level meanwhile, its session open.
    const DWORD port = FreeUdpPort();
    ASSERT_NE(port, 0u) << "no free UDP port";
    Machine host, client;
    Install(host, dir / "host", kHostScript, port);
    Install(client, dir / "client", (std::string(kClientScript) + kRehostTail).c_str(), port);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Play(host, client, 2900, 2850);
    ExpectRect(client, "mp_setup", "arrows", kSetupRows);
    ExpectRect(client, "mp_setup", "announced", kSetupLog);
}
#endif

}  // namespace
