// The headless backend: virtual clocks, PLATFORM_FRAMES, the PLATFORM_INPUT script, the last
// frame and PLATFORM_SCREENSHOT, message boxes and debug output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <png.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "plat_input.h"
#include "platform_fixture.h"
#include "win32.h"

namespace {
using plattest::HeadlessTest;

// Every message that reaches RecordProc except WM_CREATE, recorded as "message:wParam".
std::vector<std::string> g_Calls;

LRESULT RecordProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m != WM_CREATE)
        g_Calls.push_back(std::to_string(m) + ":" + std::to_string(wp));
    // Default handling is what destroys the window when a dispatched WM_CLOSE arrives, as
    // FrameLimitClosesTheMainWindowOnce checks.
    return DefWindowProcA(w, m, wp, lp);
}

// Each call registers the class again and makes a new popup window. The first window that still
// exists is the one the frame limit and the script's close act on.
HWND MakeWindow() {
    WNDCLASSEXA cls{};
    cls.lpfnWndProc = RecordProc;
    cls.lpszClassName = "DirectXShell";
    RegisterClassExA(&cls);
    return CreateWindowExA(0, "DirectXShell", "Ghoulden", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

// Each call presents one all-black 640×480 frame, so it counts as one frame and moves the virtual
// clock on by kHeadlessFrameMs.
void Present(int n) {
    static const std::vector<uint32_t> black(640 * 480, 0);
    for (int i = 0; i < n; ++i)
        plat::PresentFrame(black.data(), 640, 480);
}

// Everything waiting in the queue, as "message:wParam" words.
std::vector<std::string> Pending() {
    std::vector<std::string> out;
    MSG m{};
    // Empties the queue. In the script tests, looking at the queue also fires the lines due at the
    // current frame, so frame 0's lines fire at the first look.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        out.push_back(std::to_string(m.message) + ":" + std::to_string(m.wParam));
    return out;
}

// One string per event, so whole sequences compare with EXPECT_EQ. Scan codes print as two hex
// digits, so 30 prints as "1e".
std::string Describe(const plat::InputEvent& e) {
    char buf[64];
    switch (e.kind) {
    case plat::InputKind::KeyDown: std::snprintf(buf, sizeof buf, "key down %02x", e.scanCode); break;
    case plat::InputKind::KeyUp: std::snprintf(buf, sizeof buf, "key up %02x", e.scanCode); break;
    case plat::InputKind::MouseMove:
        std::snprintf(buf, sizeof buf, "move %d %d at %d,%d", e.dx, e.dy, e.x, e.y);
        break;
    case plat::InputKind::MouseDown: std::snprintf(buf, sizeof buf, "button down %d", e.button); break;
    case plat::InputKind::MouseUp: std::snprintf(buf, sizeof buf, "button up %d", e.button); break;
    }
    return buf;
}

TEST_F(HeadlessTest, VirtualClockStepsPerFrameAndWithMainThreadSleeps) {
    // The virtual clock reads 0 before any frame.
    EXPECT_EQ(GetTickCount(), 0u);
    Present(3);
    EXPECT_EQ(GetTickCount(), 3 * plat::kHeadlessFrameMs);
    // A Sleep on the main thread adds its length to the virtual clock.
    Sleep(1000);
    EXPECT_EQ(timeGetTime(), 3 * plat::kHeadlessFrameMs + 1000);
    std::thread([] { Sleep(5); }).join(); // other threads really sleep and leave the clock alone
    EXPECT_EQ(GetTickCount(), 3 * plat::kHeadlessFrameMs + 1000);
    // 0xFFFFFFF0 + 0x20 is 0x1_0000_0010, and keeping the low 32 bits leaves 0x10.
    plat::SetVirtualTime(0xFFFFFFF0u);
    plat::AdvanceVirtualTime(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u) << "the tick count wraps like a 32-bit counter";
}

TEST_F(HeadlessTest, SystemTimeIsAFixedDatePlusVirtualTime) {
    struct Case {
        uint32_t virtualMs;
        SYSTEMTIME want; // year, month, day of week, day, hour, minute, second, ms
    };
    // Worked cases: 12 h 5 ms after the base noon is 00:00:00.005 on the next day, with the day of
    // week going from 1 to 2. 3723004 ms is 1 h 2 min 3 s 4 ms. 0xFFFFFFFF ms is 49 d 17 h 2 min
    // 47.295 s, which lands at 05:02:47.295 fifty calendar days on, with day of week (1 + 50) mod
    // 7 = 2.
    const Case cases[] = {
        {0, {1998, 6, 1, 15, 12, 0, 0, 0}},
        {12 * 3600000u + 5, {1998, 6, 2, 16, 0, 0, 0, 5}},
        {3723004u, {1998, 6, 1, 15, 13, 2, 3, 4}},
        {0xFFFFFFFFu, {1998, 8, 2, 4, 5, 2, 47, 295}},
    };
    for (const Case& c : cases) {
        plat::SetVirtualTime(c.virtualMs);
        SYSTEMTIME t{};
        GetSystemTime(&t);
        EXPECT_EQ(std::vector<int>({t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond,
                                    t.wMilliseconds}),
                  std::vector<int>({c.want.wYear, c.want.wMonth, c.want.wDayOfWeek, c.want.wDay, c.want.wHour,
                                    c.want.wMinute, c.want.wSecond, c.want.wMilliseconds}))
            << "virtual ms " << c.virtualMs;
    }
    // A null pointer must return without writing anything.
    GetSystemTime(nullptr); // harmless
}

TEST_F(HeadlessTest, FrameLimitClosesTheMainWindowOnce) {
    // The limit is read at the reset that follows, so the variable is set before ResetForTests.
    setenv("PLATFORM_FRAMES", "3", 1);
    plat::ResetForTests();
    HWND first = MakeWindow();
    HWND second = MakeWindow();
    g_Calls.clear();
    // With the first window gone, the close must go to the second.
    DestroyWindow(first); // the main window is the first one that still exists
    Present(2);
    // Two frames are below the limit of 3 and post nothing.
    EXPECT_TRUE(Pending().empty());
    Present(1);
    // The third frame reaches the limit and posts a single WM_CLOSE to the second window.
    EXPECT_EQ(plat::FrameCount(), 3u);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(m.hwnd, second);
    // Dispatching runs RecordProc and default handling, which destroys the window.
    DispatchMessageA(&m);
    EXPECT_FALSE(IsWindow(second));
    // A new window and five more frames bring no second close.
    MakeWindow();
    Present(5);
    EXPECT_TRUE(Pending().empty()) << "the close is posted only once";
}

TEST_F(HeadlessTest, FrameLimitReachedBeforeAnyWindowClosesTheFirstOne) {
    setenv("PLATFORM_FRAMES", "1", 1);
    plat::ResetForTests();
    // Both frames pass the limit while no window exists. The close waits until a window exists and
    // the next frame is presented.
    Present(2);
    HWND w = MakeWindow();
    EXPECT_TRUE(Pending().empty());
    Present(1);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(m.hwnd, w);
}

// A test that runs several game processes reads each one's frame count from its file.
TEST_F(HeadlessTest, FrameFileHoldsTheCountOfPresentedFrames) {
    const std::string path = scratch + "/frames.txt";
    const auto read = [&] {
        std::string text;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[64];
            const size_t n = std::fread(buffer, 1, sizeof buffer, f);
            text.assign(buffer, n);
            std::fclose(f);
        }
        return text;
    };
    setenv("PLATFORM_FRAME_FILE", path.c_str(), 1);
    plat::ResetForTests();
    EXPECT_EQ(read(), "") << "no file before the first frame";
    Present(1);
    // The count is written as 20 zero-padded digits and a newline, rewriting the file at each
    // frame: 1, then 12 after 11 more.
    EXPECT_EQ(read(), "00000000000000000001\n");
    Present(11);
    EXPECT_EQ(read(), "00000000000000000012\n");
    // A reset starts the count again in a fresh file.
    plat::ResetForTests();
    Present(3);
    EXPECT_EQ(read(), "00000000000000000003\n");
    // Without the variable nothing is written.
    unsetenv("PLATFORM_FRAME_FILE");
    plat::ResetForTests();
    Present(2);
    // Without the variable, the file still holds the 3 from before.
    EXPECT_EQ(read(), "00000000000000000003\n");
}

TEST_F(HeadlessTest, FrameLimitThatIsNotANumberIsIgnored) {
    // Letters, a negative number and trailing characters are each rejected with a report that
    // names the variable. With no limit in force, five frames post nothing.
    for (const char* bad : {"abc", "-2", "3x"}) {
        setenv("PLATFORM_FRAMES", bad, 1);
        testing::internal::CaptureStderr();
        plat::ResetForTests();
        MakeWindow();
        Present(5);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(Pending().empty()) << bad;
        EXPECT_NE(err.find("PLATFORM_FRAMES"), std::string::npos) << bad;
    }
}

struct ScriptCase {
    const char* name;
    const char* script;
    int frames;                       // frames presented before looking
    std::vector<std::string> input;   // raw input events, in order
    std::vector<std::string> posted;  // window messages, "message:wParam"
    std::vector<int> badLines;        // line numbers reported on stderr
};

TEST_F(HeadlessTest, InputScriptPlaysItsEventsAtTheirFrames) {
    const std::string close = std::to_string(WM_CLOSE) + ":0";
    const std::string minimised = std::to_string(WM_SIZE) + ":1";
    const std::string restored = std::to_string(WM_SIZE) + ":0";
    const ScriptCase cases[] = {
        {"keys in decimal and hex", "1 key down 0x1E\n1 key up 30\n", 1, {"key down 1e", "key up 1e"}, {}, {}},
        {"not yet due", "2 key down 57\n", 1, {}, {}, {}},
        {"frame zero fires at the first look", "0 key down 1\n", 0, {"key down 01"}, {}, {}},
        {"comments, blanks and CR LF", "# header\r\n\r\n  \n1 key down 2 # trailing\r\n", 1, {"key down 02"}, {}, {}},
        {"out of order lines are sorted by frame", "2 key up 3\n1 key down 3\n", 2, {"key down 03", "key up 03"}, {}, {}},
        {"mouse moves keep an absolute position inside the frame",
         "1 mouse move 5 -3\n1 mouse move -1000 0\n1 mouse down 0\n1 mouse up 2\n", 1,
         {"move 5 -3 at 325,237", "move -1000 0 at 0,237", "button down 0", "button up 2"}, {}, {}},
        {"window events", "1 minimise\n2 restore\n3 close\n", 3, {}, {minimised, restored, close}, {}},
        {"malformed lines are reported and skipped",
         "x key down 1\n1 key sideways 1\n1 key down 256\n1 key down\n1 mouse down 3\n1 mouse move 1\n"
         "1 jump\n1 close now\n1 key down 0x\n-1 close\n1\n1 key down 5\n",
         1, {"key down 05"}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch + "/input.txt";
        // Each case rewrites the same file and resets, so the previous case's script is gone.
        plattest::WriteText(path, c.script);
        setenv("PLATFORM_INPUT", path.c_str(), 1);
        testing::internal::CaptureStderr();
        plat::ResetForTests();
        MakeWindow();
        std::vector<std::string> posted;
        // Messages are collected after each frame so their order across frames is kept; one more
        // look follows the loop.
        for (int i = 0; i < c.frames; ++i) {
            Present(1);
            for (const std::string& p : Pending())
                posted.push_back(p);
        }
        // With frames at 0, this look is the one that fires frame 0's lines.
        for (const std::string& p : Pending())
            posted.push_back(p);
        std::string err = testing::internal::GetCapturedStderr();
        std::vector<std::string> input;
        for (const plat::InputEvent& e : plat::DrainInput())
            input.push_back(Describe(e));
        EXPECT_EQ(input, c.input);
        EXPECT_EQ(posted, c.posted);
        for (int line : c.badLines)
            EXPECT_NE(err.find("line " + std::to_string(line) + ":"), std::string::npos) << "line " << line << "\n" << err;
        // Counts every "input script" report: each bad line must give exactly one, and a good
        // script none.
        size_t reports = 0;
        for (size_t at = err.find("input script"); at != std::string::npos; at = err.find("input script", at + 1))
            ++reports;
        EXPECT_EQ(reports, c.badLines.size()) << err;
    }
}

TEST_F(HeadlessTest, ScriptMinimiseDrivesIsIconic) {
    const std::string path = scratch + "/input.txt";
    plattest::WriteText(path, "1 minimise\n2 minimise\n3 restore\n");
    setenv("PLATFORM_INPUT", path.c_str(), 1);
    plat::ResetForTests();
    HWND w = MakeWindow();
    // A script with events still to play counts as interactive; once its last event is used, it no
    // longer does.
    EXPECT_TRUE(plat::InteractiveInput()) << "a script with events left can still answer";
    Present(1);
    EXPECT_TRUE(IsIconic(w));
    Present(1);
    // The queue still holds frame 1's WM_SIZE; minimising the window again at frame 2 adds
    // nothing.
    EXPECT_EQ(Pending().size(), 1u) << "minimising twice reports once";
    Present(1);
    EXPECT_FALSE(IsIconic(w));
    EXPECT_FALSE(plat::InteractiveInput()) << "the script is used up";
}

TEST_F(HeadlessTest, BlockingGetPlaysTheNextScriptEventInsteadOfWaiting) {
    const std::string path = scratch + "/input.txt";
    plattest::WriteText(path, "500 key down 1\n900 close\n");
    setenv("PLATFORM_INPUT", path.c_str(), 1);
    plat::ResetForTests();
    HWND w = MakeWindow();
    MSG m{};
    // With no frame presented, GetMessageA plays frame 500's key and frame 900's close in place of
    // blocking, and returns the WM_CLOSE for w.
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(m.hwnd, w);
    // The key went to the raw input queue, not to the window messages.
    EXPECT_EQ(plat::DrainInput().size(), 1u);
    EXPECT_EQ(plat::FrameCount(), 0u) << "no frame was invented";
}

TEST_F(HeadlessTest, MissingScriptIsReportedAndNotInteractive) {
    setenv("PLATFORM_INPUT", (scratch + "/none.txt").c_str(), 1);
    testing::internal::CaptureStderr();
    plat::ResetForTests();
    // A script that cannot be read leaves input non-interactive, and the report names the file.
    EXPECT_FALSE(plat::InteractiveInput());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("none.txt"), std::string::npos);
}

TEST_F(HeadlessTest, InputQueueDropsTheOldestWhenNobodyReads) {
    // Pushes kInputQueueLimit + 3 events with scan codes 0, 1, 2, …; the oldest three are dropped,
    // so the first one kept has scan code 3.
    for (size_t i = 0; i < plat::kInputQueueLimit + 3; ++i) {
        plat::InputEvent e;
        e.scanCode = static_cast<uint8_t>(i);
        plat::PushInput(e);
    }
    std::vector<plat::InputEvent> got = plat::DrainInput();
    ASSERT_EQ(got.size(), plat::kInputQueueLimit);
    EXPECT_EQ(got.front().scanCode, 3);
    EXPECT_TRUE(plat::DrainInput().empty());
    plat::PushInput({});
    // ClearInput discards the waiting events without returning them.
    plat::ClearInput();
    EXPECT_TRUE(plat::DrainInput().empty());
}

// Reads a PNG back with libpng: width, height and RGB bytes.
bool ReadPng(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE is taken after the format is set to RGB, so it counts 3 bytes per pixel; a
    // stride of 0 below means packed rows.
    rgb->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr))
        return false;
    *w = static_cast<int>(image.width);
    *h = static_cast<int>(image.height);
    return true;
}

TEST_F(HeadlessTest, LastFrameIsACopyAndWritePngKeepsColours) {
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    // False before any frame has been presented.
    EXPECT_FALSE(plat::LastFrame(&px, &w, &h));
    // Pixels are 0x00RRGGBB. 0xFF0000FF reads back as 0,0,255, and 0x00123456 as 0x12,0x34,0x56.
    std::vector<uint32_t> frame = {0x00FF0000, 0x0000FF00, 0xFF0000FF, 0x00123456, 0x00FFFFFF, 0x00000000};
    plat::PresentFrame(frame.data(), 3, 2);
    frame[0] = 0; // the platform keeps its own copy
    ASSERT_TRUE(plat::LastFrame(&px, &w, &h));
    ASSERT_EQ(w * h, 6);
    EXPECT_EQ(px[0], 0x00FF0000u);

    const std::string path = scratch + "/frame.png";
    ASSERT_TRUE(plat::WritePng(path, px, w, h));
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadPng(path, &w, &h, &rgb));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 0x12, 0x34, 0x56, 255, 255, 255, 0, 0, 0}))
        << "the unused top byte is ignored";
    // Writing fails for a missing directory, a zero width or a null pixel pointer.
    EXPECT_FALSE(plat::WritePng(scratch + "/no/such/dir/x.png", px, w, h));
    EXPECT_FALSE(plat::WritePng(path, px, 0, 2));
    EXPECT_FALSE(plat::WritePng(path, nullptr, 3, 2));
}

TEST_F(HeadlessTest, ScreenshotAtExitHoldsTheLastFrameOrBlack) {
    struct Case {
        bool present;
        int w, h;
        uint8_t r;
    };
    // A presented 2×2 frame with red 0xAB, or, with nothing presented, a 640×480 black image.
    for (const Case& c : {Case{true, 2, 2, 0xAB}, Case{false, 640, 480, 0}}) {
        const std::string path = scratch + "/shot.png";
        // Removed first, so a file left by the previous case cannot pass.
        std::remove(path.c_str());
        setenv("PLATFORM_SCREENSHOT", path.c_str(), 1);
        plat::ResetForTests();
        std::vector<uint32_t> frame(4, 0x00AB0000);
        if (c.present)
            plat::PresentFrame(frame.data(), 2, 2);
        // ExitProcess runs in a child process; the child writes the screenshot before it exits,
        // and the parent reads it back.
        EXPECT_EXIT(ExitProcess(4), testing::ExitedWithCode(4), "");
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(ReadPng(path, &w, &h, &rgb)) << "presented " << c.present;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(rgb[0], c.r);
    }
}

TEST_F(HeadlessTest, ScreenshotIsAlsoWrittenWhenMainReturns) {
    const std::string path = scratch + "/atexit.png";
    setenv("PLATFORM_SCREENSHOT", path.c_str(), 1);
    plat::ResetForTests();
    EXPECT_EXIT(
        {
            uint32_t px = 0x00FFFFFF;
            plat::PresentFrame(&px, 1, 1);
            std::exit(0); // a plain end of the program runs the exit handler
        },
        testing::ExitedWithCode(0), "");
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadPng(path, &w, &h, &rgb));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 255, 255}));
}

struct ExitCalled {
    int code;
};

TEST_F(HeadlessTest, ExitHookTakesOverOrObservesTheExit) {
    // A hook that throws takes over the exit: ExitProcess unwinds into the catch instead of ending
    // the process.
    plat::SetExitHook([](int code) { throw ExitCalled{code}; });
    try {
        ExitProcess(3);
        FAIL() << "ExitProcess returned";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, 3);
    }
    // A hook that only watches still ends the process with the code.
    plat::SetExitHook([](int code) { std::fprintf(stderr, "hook saw %d\n", code); });
    // This hook returns, so ExitProcessNow still ends the process with code 5, after the hook's
    // line has reached stderr.
    EXPECT_EXIT(plat::ExitProcessNow(5), testing::ExitedWithCode(5), "hook saw 5");
}

TEST_F(HeadlessTest, UnhookedExitFlushesAndRemovesTheTemporaryDirectory) {
    const std::string marker = scratch + "/tempdir.txt";
    EXPECT_EXIT(
        {
            const std::string dir = plat::TempDir(); // made by the child, so the child removes it
            plattest::WriteText(dir + "/muftemp.bmp", "x");
            plattest::WriteText(marker, dir);
            std::printf("unflushed output");
            plat::ExitProcessNow(9);
        },
        testing::ExitedWithCode(9), "");
    const std::string dir = plattest::ReadText(marker);
    ASSERT_FALSE(dir.empty());
    // Once the child has exited, the directory no longer exists.
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST_F(HeadlessTest, MessageBoxesPrintAndAnswerWithTheDefault) {
    struct Case {
        UINT type;
        int answer;
    };
    // The answer is the first button: IDOK for MB_OK and MB_OKCANCEL, IDYES for MB_YESNO. Icon
    // flags do not change it.
    for (const Case& c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL, IDOK}, Case{MB_YESNO, IDYES},
                          Case{MB_YESNO | MB_ICONERROR, IDYES}, Case{MB_OK | MB_ICONERROR, IDOK}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "Insert the CD", "Ghoulden", c.type), c.answer) << c.type;
        std::string err = testing::internal::GetCapturedStderr();
        // Both the title and the text are printed to stderr.
        EXPECT_NE(err.find("Ghoulden"), std::string::npos);
        EXPECT_NE(err.find("Insert the CD"), std::string::npos);
    }
    testing::internal::CaptureStderr();
    OutputDebugStringA("debug line\n");
    // A null string prints nothing, so stderr holds exactly the first line.
    OutputDebugStringA(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "debug line\n");
}

TEST_F(HeadlessTest, HeadlessIsChosenAndNotInteractiveWithoutScript) {
    // Under the fixture the headless backend is chosen, and without a script input is not
    // interactive.
    EXPECT_EQ(plat::CurrentBackend(), plat::Backend::Headless);
    EXPECT_FALSE(plat::InteractiveInput());
    // An unknown backend name is reported. With neither DISPLAY nor WAYLAND_DISPLAY set, headless
    // is chosen.
    setenv("PLATFORM_BACKEND", "nonsense", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    plat::ResetForTests();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("nonsense"), std::string::npos);
    EXPECT_EQ(plat::CurrentBackend(), plat::Backend::Headless) << "no display: headless";
}

}  // namespace

// "N step MS": from frame N each presented frame moves virtual time on by MS instead of 20 (a
// window's short frames, or none at all); a bad step is reported and the default comes back with
// the next script.
TEST_F(HeadlessTest, ScriptStepSetsTheVirtualTimeOfEachFrame) {
    const std::string path = scratch + "/input.txt";
    plattest::WriteText(path, "0 step 4\n10 step 0\n12 step 7\n1 step -1\n1 step\n1 step 60001\n1 step 3 4\n");
    setenv("PLATFORM_INPUT", path.c_str(), 1);
    testing::internal::CaptureStderr();
    plat::ResetForTests();
    MakeWindow();
    // The first look at the queue fires "0 step 4".
    Pending();  // frame 0's lines
    struct Case {
        int frames;     // presented since the row before
        DWORD tickCount;
    };
    // Frame 1 adds 4, giving 4, and frames 2–10 bring 40. "10 step 0" fires after frame 10, so
    // frames 11 and 12 add nothing. "12 step 7" then makes frame 13 give 47, and frames 14–16 give
    // 68.
    const Case cases[] = {{1, 4}, {9, 40}, {1, 40}, {1, 40}, {1, 47}, {3, 68}};
    for (const Case& c : cases) {
        Present(c.frames);
        EXPECT_EQ(GetTickCount(), c.tickCount) << "after frame " << plat::FrameCount();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    for (int line : {4, 5, 6, 7})
        EXPECT_NE(err.find("line " + std::to_string(line) + ":"), std::string::npos) << err;

    plattest::WriteText(path, "5 close\n");
    plat::ResetForTests();
    Present(2);
    // A fresh script with no step lines brings back kHeadlessFrameMs per frame.
    EXPECT_EQ(GetTickCount(), 2 * plat::kHeadlessFrameMs) << "a script without step lines keeps the default";
}

// The headless backend's frames take virtual time only: a present never waits for a display's
// refresh.
TEST_F(HeadlessTest, HeadlessPresentsNeverWaitForARefresh) {
    int waits = 0;
    // The test clock always reads 0, and the wait only counts how often it is called.
    plat::SetPresentClockForTests([] { return int64_t(0); }, [&](int64_t) { ++waits; });
    Present(5);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(GetTickCount(), 5 * plat::kHeadlessFrameMs);
    plat::SetPresentClockForTests(nullptr, nullptr);
}

// A minimised single-player game stands still and presents nothing; an idle loop of peeks must
// still reach the script's restore, or a headless run would spin for ever.
TEST_F(HeadlessTest, IdleMinimisedLoopStillReachesTheScriptsRestore) {
    const std::string path = scratch + "/input.txt";
    plattest::WriteText(path, "1 minimise\n50 restore\n");
    setenv("PLATFORM_INPUT", path.c_str(), 1);
    plat::ResetForTests();
    HWND w = MakeWindow();
    // Frame 1 fires the minimise; no further frame is presented.
    Present(1);
    ASSERT_TRUE(IsIconic(w));
    MSG m{};
    int peeks = 0;
    bool restored = false;
    // Peeks are capped at 100000, so a failure ends the loop instead of hanging.
    while (!restored && peeks < 100000) {
        ++peeks;
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            restored = m.message == WM_SIZE && m.wParam == SIZE_RESTORED;
    }
    EXPECT_TRUE(restored);
    EXPECT_FALSE(IsIconic(w));
    // The restore due at frame 50 arrives through peeks alone, with the frame count still 1.
    EXPECT_EQ(plat::FrameCount(), 1u) << "no frame was invented";
}

// "N pace MS": from frame N each frame takes at least MS of real time; a bad pace is reported.
// Real time here is a test clock that only the waits move.
TEST_F(HeadlessTest, ScriptPaceHoldsEachFrameToItsRealTimeShare) {
    int64_t now = 1000;
    std::vector<int64_t> waits; // the milliseconds each wait was until
    // The test clock moves only when a wait is made, and then only forward to the wait's end.
    plat::SetPaceClockForTests([&] { return now; },
                               [&](int64_t until) {
                                   waits.push_back(until);
                                   now = std::max(now, until);
                               });
    const std::string path = scratch + "/input.txt";
    plattest::WriteText(path, "0 pace 20\n1 pace\n1 pace -5\n1 pace 5 6\n");
    setenv("PLATFORM_INPUT", path.c_str(), 1);
    testing::internal::CaptureStderr();
    plat::ResetForTests();
    MakeWindow();
    Pending();  // the first look at the queue fires frame 0's lines
    Present(100);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(waits.size(), 100u);
    // Frame i waits until 1000 + 20·(i + 1), that is 1020, 1040, … 3000. Each wait moves now
    // there, so 100 frames take exactly 2000 ms.
    for (size_t i = 0; i < waits.size(); ++i)
        EXPECT_EQ(waits[i], 1000 + 20 * int64_t(i + 1)) << "frame " << i;
    EXPECT_EQ(now, 1000 + 2000);
    for (int line : {2, 3, 4})
        EXPECT_NE(err.find("line " + std::to_string(line) + ":"), std::string::npos) << err;

    // A frame that came late is not made up for by shorter ones: the next is due a pace later.
    waits.clear();
    // After this reset the test clock reads 3000.
    plattest::WriteText(path, "0 pace 20\n3 pace 0\n");
    plat::ResetForTests();
    MakeWindow();
    Pending();
    Present(1);
    now += 500; // the game took long over a frame
    Present(2);
    // Frame 1 waits until 3020. Then 500 ms pass, so now is 3520, and frame 2's wait until 3040 is
    // already past. Frame 3 waits until 3520 rather than 3060, so time lost to the late frame is
    // not won back.
    EXPECT_EQ(waits, (std::vector<int64_t>{3020, 3040, 3520}));
    Present(100);
    // "3 pace 0" fires after frame 3, so the next 100 frames make no waits.
    EXPECT_EQ(waits.size(), 3u) << "pace 0 ends it";
    plat::SetPaceClockForTests(nullptr, nullptr);
}
