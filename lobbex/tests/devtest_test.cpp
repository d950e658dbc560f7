// The developer test exports in one process: the telnet dump's lines, the raw test sockets
// posting every received block to a window as a copy of its own (a full 256-byte block with its
// zero too), their failures as message boxes, speech over a request-layer test session played
// back, a request's status posted to the window, and the loader checks.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "krrq_sess.h"
#include "krtest.h"
#include "lobbex_exports.h"
#include "win32.h"

namespace {

constexpr auto kDevGuard = std::chrono::seconds(60); // bounds waits for what must happen
constexpr UINT kNet = WM_USER + 1, kRequest = WM_USER + 2;

struct Posted {
    UINT message;
    WPARAM first;
    std::string text; // a block's bytes (the copy is freed here), or the status as text
};
std::vector<Posted> g_Posted;

LRESULT DevWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kNet) {
        const char* text = reinterpret_cast<const char*>(lParam);
        g_Posted.push_back({message, wParam, text ? text : ""});
        if (wParam == 1) std::free(const_cast<char*>(text));
        return 0;
    }
    if (message == kRequest) {
        g_Posted.push_back({message, wParam, std::to_string(lParam)});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND DevWindow() {
    static HWND window = [] {
        WNDCLASSEXA c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = DevWindowProc;
        c.lpszClassName = "devtest";
        RegisterClassExA(&c);
        return CreateWindowExA(0, "devtest", "devtest", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    }();
    return window;
}

// Pumps the window until `count` messages were posted to it.
bool PumpUntil(size_t count) {
    const auto until = std::chrono::steady_clock::now() + kDevGuard;
    while (g_Posted.size() < count && std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return g_Posted.size() >= count;
}

TEST(DevTest, TelnetDumpsElevenBytesALineWithinTheirBound) {
    std::vector<uint8_t> block(256);
    for (size_t i = 0; i < block.size(); ++i) block[i] = (uint8_t)(255 - i);
    struct Case {
        uint32_t length;
        std::string dump;
    } const cases[] = {
        {1, "FF "},
        {11, "FF FE FD FC FB FA F9 F8 F7 F6 F5 \n"}, // the line ends with the block too
        {12, "FF FE FD FC FB FA F9 F8 F7 F6 F5 \nF4 "},
        {22, "FF FE FD FC FB FA F9 F8 F7 F6 F5 \nF4 F3 F2 F1 F0 EF EE ED EC EB EA \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(KrTestTelnetDump(block.data(), c.length), c.dump) << c.length;
    // A full block: whole lines of 34 characters, as many bytes as 290 characters hold.
    const std::string full = KrTestTelnetDump(block.data(), 256);
    EXPECT_LE(full.size(), KRTEST_DUMP_MAX);
    EXPECT_EQ(full.size(), 8 * 34 + 6 * 3u);
    EXPECT_EQ(full.substr(full.size() - 3), "A2 ") << "byte 93 is the last that fits";
}

TEST(DevTest, TestSocketsPostEveryBlockAsItsOwnCopy) {
    setenv("PLATFORM_HOST_ADDRESS", "127.0.0.1", 1);
    g_Posted.clear();
    HWND window = DevWindow();
    char address[32] = "";
    testing::internal::CaptureStderr();
    ASSERT_EQ(KrNetInit(window, kNet, address, 0), 1);
    const std::string boxes = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(address, "127.0.0.1");
    const size_t at = boxes.find("[Assigned Address] IP Address: 127.0.0.1, Port:");
    ASSERT_NE(at, std::string::npos) << boxes;
    const uint16_t port = (uint16_t)std::atoi(boxes.c_str() + at + 47);
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(g_Posted[0].first, 0u);
    EXPECT_EQ(g_Posted[0].text, "Congratulations, message received from INIT");
    EXPECT_EQ(TEST1Send("x", 1), 0) << "no socket yet";
    EXPECT_EQ(TEST1Listen(window), 0);
    ASSERT_EQ(TEST1Connect(window, "127.0.0.1", port), 1);
    // Outgoing (connect mode) to the accepted end: the accept thread posts each block; a full
    // block of 256 bytes keeps its zero inside the copy.
    EXPECT_EQ(TEST1Send("hello", 5), 5);
    ASSERT_TRUE(PumpUntil(2));
    const std::string full(256, 'z');
    EXPECT_EQ(TEST1Send(full.data(), (int)full.size()), 256);
    ASSERT_TRUE(PumpUntil(3));
    EXPECT_EQ(g_Posted[1].text, "hello") << "the first copy was not reused for the second block";
    EXPECT_EQ(g_Posted[2].text, full);
    // Listening mode sends on the accepted socket, to the connect thread.
    EXPECT_EQ(TEST1Listen(window), 0);
    EXPECT_EQ(TEST1Send("back", 4), 4);
    ASSERT_TRUE(PumpUntil(4));
    EXPECT_EQ(g_Posted[3].first, 1u);
    EXPECT_EQ(g_Posted[3].text, "back");
    // A block that starts with 255 is also shown as a dump; eleven bytes make one whole line. The
    // box comes before the thread reads on, so it is out once the next block is posted.
    const uint8_t telnet[11] = {255, 251, 1, 255, 251, 3, 255, 253, 24, 255, 253};
    testing::internal::CaptureStderr();
    EXPECT_EQ(TEST1Send(reinterpret_cast<const char*>(telnet), 11), 11);
    ASSERT_TRUE(PumpUntil(5));
    EXPECT_EQ(TEST1Send("next", 4), 4);
    const bool posted = PumpUntil(6);
    const std::string dumps = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(posted);
    EXPECT_NE(dumps.find("[Telnet Command Received] FF FB 01 FF FB 03 FF FD 18 FF FD \n\n"), std::string::npos)
        << "the dump's own line break, then the box's: " << dumps;
    uint32_t found = 0;
    char text[32] = "";
    EXPECT_EQ(TEST1Name("127.0.0.1", &found, text), 1);
    EXPECT_EQ(found, htonl(INADDR_LOOPBACK));
    EXPECT_STREQ(text, "127.0.0.1");
    KrNetCleanup();
}

TEST(DevTest, FailuresShowTheirBoxesAndAnswerZero) {
    // A port nobody listens on: bound and closed again.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &size);
    close(probe);
    struct Case {
        const char* what;
        int (*call)(uint16_t port);
        const char* box;
    } const cases[] = {
        {"unknown host", [](uint16_t) { return TEST1Connect(nullptr, "no-such-host.invalid", 1); },
         "[no-such-host.invalid] gethostbyname() could not find that host."},
        {"refused", [](uint16_t port) { return TEST1Connect(nullptr, "127.0.0.1", port); },
         "[connect()] connect() failed with error code 10061"},
        {"unknown name", [](uint16_t) { return TEST1Name("no-such-host.invalid", nullptr, nullptr); },
         "[gethostbyname] Could not find address of that host."},
        {"receive", [](uint16_t) { return TEST1Receive(); }, "[TEST1Receive] You made it to the DLL, congratulations!"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(ntohs(a.sin_port)), 0) << c.what;
        const std::string boxes = testing::internal::GetCapturedStderr();
        EXPECT_NE(boxes.find(c.box), std::string::npos) << c.what << ": " << boxes;
    }
}

// Speech over a request session: the passive end (kind 2) queues what the active end (kind 1)
// sends, and plays it back as sent; a request's completion posts its status to the window.
TEST(DevTest, SpeechOverARequestTestSessionPlaysBack) {
    setenv("PLATFORM_HOST_ADDRESS", "127.0.0.1", 1);
    g_Posted.clear();
    LobbexInit();
    EXPECT_EQ(TEST2KrRQStep(), 4660);
    char name[64] = "", address[64] = "";
    EXPECT_EQ(TEST2KrRQInit(0, name, address), 0);
    EXPECT_STREQ(name, "You are You");
    EXPECT_STREQ(address, "127.0.0.1");
    KrSpeechInit();
    KRSESS_HNDL* ear = TEST2KrRQChanCreate(0, 2, 0, 1, "0", "0", "", "0", "0");
    ASSERT_NE(ear, nullptr);
    KRTLADDR bound{};
    KrSessGetLocalTlAddr(ear, &bound);
    char port[16];
    std::snprintf(port, sizeof port, "0x%x", ntohs(bound.port)); // read with automatic base
    KRSESS_HNDL* mouth = TEST2KrRQChanCreate(0, 1, 0, 0, "0", "0", "127.0.0.1", port, "0");
    ASSERT_NE(mouth, nullptr);
    std::vector<uint8_t> samples(960);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (uint8_t)(i * 7);
    ASSERT_EQ(KrOpenPhraseRQ(mouth, 3, 0), 0);
    ASSERT_EQ(KrSendPhraseDataRQ(mouth, 3, 0, samples.data(), 480), 0);
    ASSERT_EQ(KrSendPhraseDataRQ(mouth, 3, 0, samples.data() + 480, 480), 0);
    ASSERT_EQ(KrClosePhraseRQ(mouth, 3), 0);
    const auto until = std::chrono::steady_clock::now() + kDevGuard;
    while (!KrIsReadyToPlay(INT_MAX) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A request to a peer that answers with status 5: the status is posted with the context.
    KRTLADDR local{};
    local.family = KRTL_TCP;
    local.addr = htonl(INADDR_LOOPBACK);
    KRSESS_HNDL* answering = KrSessOpenEx(
        1, &local, nullptr,
        [](KRSESS_HNDL* s, void*, uint32_t code, uint8_t*, uint32_t, KRREQ_HNDL* r) {
            if (code == 2032)
                KrSReqComplete(s, r, 5, nullptr, 0);
            else
                KrSReqNoRespComplete(s, r);
            if (code == KRSESS_CODE_CLOSED) KrSessClose(s);
        },
        nullptr, (uint32_t)KRSESS_OPTID_END);
    ASSERT_NE(answering, nullptr);
    KrSessGetLocalTlAddr(answering, &bound);
    std::snprintf(port, sizeof port, "%u", ntohs(bound.port));
    KRSESS_HNDL* asking = TEST2KrRQChanCreate(0, 1, 0, 0, "0", "0", "127.0.0.1", port, "0");
    ASSERT_NE(asking, nullptr);
    const uint8_t body[] = {1, 2, 3};
    ASSERT_EQ(TEST2KrRQSendReq(DevWindow(), asking, 2, 0, body, sizeof body, 0, 0, reinterpret_cast<void*>(42), kRequest),
              0);
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(g_Posted[0].first, 42u);
    EXPECT_EQ(g_Posted[0].text, "5") << "the status of the ping";
    EXPECT_EQ(TEST2KrRQSendReq(DevWindow(), asking, kKrTestCodeCount, 0, body, 1, 0, 0, nullptr, kRequest), 1)
        << "no such code";
    KrSessClose(asking);
    KrSessClose(answering);
    std::vector<uint8_t> played;
    uint8_t block[512];
    for (int r; (r = KrSpeechInX(block, sizeof block, 0)) > 0;) played.insert(played.end(), block, block + r);
    EXPECT_EQ(played, samples);
    KrSessClose(mouth);
    KrSessClose(ear);
    // The listening ends close their clones when the peers have gone.
    const auto gone = std::chrono::steady_clock::now() + kDevGuard;
    while (KrSessCount() != 0 && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(KrSessCount(), 0u);
    EXPECT_EQ(TEST2KrRQChanDestroy(), 0);
    EXPECT_EQ(TEST2KrRQThread(), 0);
    EXPECT_EQ(TEST2KrRQTerm(), 0);
    KrSpeechInit();
    LobbexDestroy();
}

TEST(DevTest, LoaderChecksGreetBeepAndRunTheDialog) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(DLLFunction1(), 1);
    EXPECT_EQ(DLLFunction2(), 1);
    EXPECT_EQ(DLLFunction3(), 1);
    EXPECT_EQ(DLLFunction4(), 1);
    EXPECT_EQ(DLLDialogBox(nullptr), 1) << "the default button ends it with 1";
    const std::string out = testing::internal::GetCapturedStderr();
    // (Threads of other tests may still print their boxes meanwhile.)
    EXPECT_NE(out.find("[DLLFunction1] Hello from the Lobbex library.\n[beep]\n"), std::string::npos) << out;
    size_t beeps = 0;
    for (size_t at = out.find("[beep]"); at != std::string::npos; at = out.find("[beep]", at + 1)) ++beeps;
    EXPECT_EQ(beeps, 4u);
    EXPECT_NE(out.find("[DLLDLG] A dialog box in a DLL\n"), std::string::npos) << out;
    EXPECT_STREQ(kKrTestDialog.name, "DLLDLG");
    EXPECT_EQ(kKrTestDialog.items[0].id, 101);
}

}  // namespace
