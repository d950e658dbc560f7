// Window classes, windows and the message queue: what the game's main loop and window procedure
// rely on (order, peek without removal, quit after everything posted, dispatch to the class's
// procedure, the default close handling).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "plat_input.h"
#include "platform_fixture.h"
#include "win32.h"

namespace {
using plattest::HeadlessTest;

// What the recording window procedure saw, as "window:message:wParam" words.
std::vector<std::string> g_Seen;
// What the recording procedure answers to WM_CREATE; a test sets it to -1 to make the platform
// refuse the window.
LRESULT g_CreateAnswer = 0;
// The lpCreateParams that WM_CREATE carried, so a test can check that CreateWindowExA's last
// argument reached the procedure.
void* g_CreateParam = nullptr;

// The handle is shifted right by four bits before printing, so two handles that differ only in
// their low four bits would give the same word.
std::string Word(HWND w, UINT m, WPARAM wp) {
    return std::to_string(reinterpret_cast<uintptr_t>(w) >> 4) + ":" + std::to_string(m) + ":" +
           std::to_string(wp);
}

// Records every message. It answers WM_CREATE with g_CreateAnswer and WM_USER + 7 with 1234, so
// SendMessageA's result can be checked. Everything else goes to DefWindowProcA, whose close and
// system-command handling the close tests rely on.
LRESULT CALLBACK_Record(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    g_Seen.push_back(Word(w, m, wp));
    if (m == WM_CREATE) {
        // For WM_CREATE, lParam points at a CREATESTRUCTA.
        g_CreateParam = reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams;
        return g_CreateAnswer;
    }
    if (m == WM_USER + 7)
        return 1234;
    return DefWindowProcA(w, m, wp, lp);
}

// Each test starts on the headless platform with the recorder's globals cleared and the class
// "DirectXShell" registered to the recording procedure.
class WindowTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // The globals are shared by every test, so they are reset here; otherwise an earlier
        // test's messages or answer would leak in.
        g_Seen.clear();
        g_CreateAnswer = 0;
        g_CreateParam = nullptr;
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = CALLBACK_Record;
        cls.lpszClassName = "DirectXShell";
        ASSERT_NE(RegisterClassExA(&cls), 0);
    }
    // A popup of class `cls` with default position and size. `param` arrives as lpCreateParams.
    // The result is null when the class is unknown or WM_CREATE answered -1.
    HWND Create(const char* cls = "DirectXShell", void* param = nullptr) {
        return CreateWindowExA(WS_EX_APPWINDOW, cls, "Ghoulden", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleA(nullptr), param);
    }
};

TEST_F(WindowTest, ClassNamesCompareWithoutCaseAndRegisterOnce) {
    WNDCLASSEXA cls{};
    cls.lpfnWndProc = CALLBACK_Record;
    cls.lpszClassName = "DIRECTXSHELL";
    EXPECT_EQ(RegisterClassExA(&cls), 0) << "same name in other case is the same class";
    // A class without a name is refused as well.
    cls.lpszClassName = nullptr;
    EXPECT_EQ(RegisterClassExA(&cls), 0);
    cls.lpszClassName = "Other";
    cls.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassExA(&cls), 0) << "a class needs a procedure";
    // The class lookup at creation also ignores case.
    EXPECT_NE(Create("directxshell"), nullptr);
    EXPECT_EQ(Create("NoSuchClass"), nullptr);
    // Unregistering ignores case too; after it the class is gone, so creating a window of it
    // fails.
    EXPECT_TRUE(UnregisterClassA("DirectXSHELL", nullptr));
    EXPECT_EQ(Create("DirectXShell"), nullptr);
}

TEST_F(WindowTest, CreationSendsCreateAndMinusOneRefusesTheWindow) {
    int param = 0;
    HWND w = Create("DirectXShell", &param);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(g_Seen, (std::vector<std::string>{Word(w, WM_CREATE, 0)}));
    EXPECT_EQ(g_CreateParam, &param);
    EXPECT_FALSE(IsIconic(w));

    g_Seen.clear();
    // -1 from WM_CREATE makes CreateWindowExA fail.
    g_CreateAnswer = -1;
    EXPECT_EQ(Create(), nullptr);
    // Two messages: WM_CREATE, then the destruction of the refused window. The check below skips
    // the window part of the word and compares only ":message:wParam", with 2 being WM_DESTROY.
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(g_Seen[1].substr(g_Seen[1].find(':')), ":2:0") << "the refused window is destroyed";
}

TEST_F(WindowTest, QueueKeepsOrderPeekLeavesMessagesAndQuitComesLast) {
    HWND w = Create();
    // Posted order is user+1, quit, user+2. The quit is posted second but must still come out
    // last.
    ASSERT_TRUE(PostMessageA(w, WM_USER + 1, 11, 0));
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageA(w, WM_USER + 2, 22, 0));

    MSG m{};
    for (int i = 0; i < 2; ++i) { // peeking without removal sees the same message again
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(m.message, WM_USER + 1u);
        EXPECT_EQ(m.hwnd, w);
    }
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 11u);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 22u) << "WM_QUIT waits until everything posted before it is taken";
    // GetMessageA returns FALSE only for WM_QUIT; this is the value that ends a main loop.
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the quit was taken";
}

TEST_F(WindowTest, FiltersPickByWindowAndMessageRange) {
    HWND a = Create();
    HWND b = Create();
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 2, 2, 0);
    PostMessageA(nullptr, WM_USER + 3, 3, 0); // a message for the thread itself
    MSG m{};
    // A window filter takes only b's message, although a's and the thread's were posted around it.
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
    // The range filter picks the thread message (hwnd null) even though a's message waits ahead of
    // it.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(m.hwnd, nullptr);
    // a's message was posted first but is the last one left after the filtered removals.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1u);
}

TEST_F(WindowTest, DispatchCallsTheClassProcedureAndSendReturnsItsAnswer) {
    HWND w = Create();
    g_Seen.clear();
    PostMessageA(w, MM_MCINOTIFY, 1, 0);
    MSG m{};
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    // TranslateMessage produces nothing for a message that is not a key message, so it returns
    // FALSE.
    EXPECT_FALSE(TranslateMessage(&m));
    DispatchMessageA(&m);
    EXPECT_EQ(g_Seen, (std::vector<std::string>{Word(w, MM_MCINOTIFY, 1)}));
    // SendMessageA calls the procedure directly and returns its answer, without going through the
    // queue.
    EXPECT_EQ(SendMessageA(w, WM_USER + 7, 0, 0), 1234);
    MSG stray{};
    EXPECT_EQ(DispatchMessageA(&stray), 0) << "a message without a window goes nowhere";
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
}

TEST_F(WindowTest, DefaultCloseDestroysTheWindowAndDropsItsMessages) {
    HWND w = Create();
    HWND other = Create();
    g_Seen.clear();
    PostMessageA(w, WM_CLOSE, 0, 0);
    PostMessageA(w, WM_USER + 5, 0, 0);
    PostMessageA(other, WM_USER + 6, 0, 0);
    MSG m{};
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    // DefWindowProcA handles WM_CLOSE by destroying the window, so WM_DESTROY is recorded within
    // this same dispatch.
    DispatchMessageA(&m);
    EXPECT_EQ(g_Seen, (std::vector<std::string>{Word(w, WM_CLOSE, 0), Word(w, WM_DESTROY, 0)}));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(DestroyWindow(w)) << "a second destroy is refused";
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0)) << "posting to a destroyed window fails";
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, other) << "the destroyed window's waiting message was discarded";
    EXPECT_EQ(m.message, WM_USER + 6u);
}

// Keys pressed while Alt is held reach the main window as system key messages, and the default
// window procedure closes the window on Alt+F4 (through the system command), as on Windows.
TEST_F(WindowTest, AltF4ClosesTheWindowThroughTheDefaultProcedure) {
    // Scan codes as pushed into the platform input.
    constexpr uint8_t kLeftAlt = 0x38, kRightAlt = 0xB8, kF4 = 0x3E, kF5 = 0x3F;
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, bool>> keys;  // scan code, down
        // Tokens: "SK:n" is WM_SYSKEYDOWN with virtual key n, and "SKU:n" is WM_SYSKEYUP. Virtual
        // key 18 is VK_MENU, 115 is VK_F4 and 116 is VK_F5. "SC" is WM_SYSCOMMAND with SC_CLOSE.
        std::vector<std::string> seen;                // with w standing for the window
        bool closed;
    } const cases[] = {
        {"left Alt+F4", {{kLeftAlt, true}, {kF4, true}}, {"SK:18", "SK:115", "SC", "CLOSE", "DESTROY"}, true},
        {"right Alt+F4", {{kRightAlt, true}, {kF4, true}}, {"SK:18", "SK:115", "SC", "CLOSE", "DESTROY"}, true},
        {"F4 alone", {{kF4, true}, {kF4, false}}, {}, false},
        {"Alt+F5, Alt let go", {{kLeftAlt, true}, {kF5, true}, {kF5, false}, {kLeftAlt, false}},
         {"SK:18", "SK:116", "SKU:116", "SKU:18"}, false},
        {"F4 after Alt let go", {{kLeftAlt, true}, {kLeftAlt, false}, {kF4, true}}, {"SK:18", "SKU:18"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears held keys so an Alt still down from the previous case does not turn this case's
        // F4 into Alt+F4.
        plat::ClearInput();
        HWND w = Create();
        ASSERT_NE(w, nullptr);
        const auto word = [&](UINT m, WPARAM wp) { return Word(w, m, wp); };
        std::vector<std::string> expected;
        for (const std::string& e : c.seen) {
            // "SKU:" must be tested before the fallback. In the fallback, "SKU:116".substr(3)
            // would be ":116", which stoul rejects, while "SK:116".substr(3) gives 116.
            if (e == "SC") expected.push_back(word(WM_SYSCOMMAND, SC_CLOSE));
            else if (e == "CLOSE") expected.push_back(word(WM_CLOSE, 0));
            else if (e == "DESTROY") expected.push_back(word(WM_DESTROY, 0));
            else if (e.rfind("SKU:", 0) == 0) expected.push_back(word(WM_SYSKEYUP, std::stoul(e.substr(4))));
            else expected.push_back(word(WM_SYSKEYDOWN, std::stoul(e.substr(3))));
        }
        g_Seen.clear();
        for (const auto& [code, down] : c.keys) {
            plat::InputEvent e;
            e.kind = down ? plat::InputKind::KeyDown : plat::InputKind::KeyUp;
            e.scanCode = code;
            // The platform turns these input events into window messages for the main window.
            plat::PushInput(e);
        }
        MSG m{};
        // Draining with dispatch lets DefWindowProcA turn Alt+F4 into SC_CLOSE, then WM_CLOSE,
        // then the destruction, all within this loop.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        EXPECT_EQ(g_Seen, expected);
        EXPECT_EQ(!IsWindow(w), c.closed);
        EXPECT_EQ(plat::DrainInput().size(), c.keys.size()) << "the keys still reach the input devices";
        // An open window is destroyed so it does not stay behind into the next case.
        if (IsWindow(w))
            DestroyWindow(w);
    }
}

TEST_F(WindowTest, EmptyHeadlessQueueEndsWithQuitInsteadOfWaitingForever) {
    Create();
    MSG m{};
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    testing::internal::CaptureStderr();
    // On the headless platform an empty queue has no source of new messages, so GetMessageA
    // returns WM_QUIT and prints a line containing "quitting" instead of blocking.
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_NE(err.find("quitting"), std::string::npos);
    // A null MSG pointer gives -1, GetMessageA's error value, distinct from FALSE.
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

TEST_F(WindowTest, MessagesPostedFromOtherThreadsArriveInOrder) {
    HWND w = Create();
    // The thread is joined before reading, so all 100 posts are queued and only their order is
    // tested.
    std::thread t([w] {
        for (WPARAM i = 0; i < 100; ++i)
            PostMessageA(w, WM_USER, i, 0);
    });
    t.join();
    MSG m{};
    for (WPARAM i = 0; i < 100; ++i) {
        ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
        EXPECT_EQ(m.wParam, i);
    }
}

}  // namespace
