// Input polling: per-poll event scripts through the platform's raw input queue and DirectInput,
// checking the press, the double click and the cursor after every poll; held keys, key codes out
// of range, and a device lost with the focus.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dinput.h"
#include "plat.h"
#include "plat_input.h"
#include "shell/inp.h"
#include "inp_fixture.h"
#include "win32.h"

namespace {

class InputTest : public inptest::InputWindowTest {
protected:
    void SetUp() override {
        InputWindowTest::SetUp();
        ASSERT_EQ(INP_Init(nullptr, window, 640, 480), 1);
        ASSERT_EQ(INP_AcquireMouse(), 1);
        ASSERT_EQ(INP_AcquireKeyboard(), 1);
    }

    // One poll's events, as words: L/l left down/up, R/r right down/up, M middle down, xN/yN
    // motion, kN/KN key N up/down.
    static void Push(const std::string& events) {
        std::istringstream in(events);
        for (std::string w; in >> w;) {
            plat::InputEvent e;
            const int n = w.size() > 1 ? std::stoi(w.substr(1)) : 0;
            switch (w[0]) {
            case 'L': case 'l': case 'R': case 'r': case 'M':
                e.kind = (w[0] == 'L' || w[0] == 'R' || w[0] == 'M') ? plat::InputKind::MouseDown : plat::InputKind::MouseUp;
                e.button = (w[0] == 'L' || w[0] == 'l') ? 0 : (w[0] == 'M' ? 2 : 1);
                break;
            case 'x': case 'y':
                e.kind = plat::InputKind::MouseMove;
                (w[0] == 'x' ? e.dx : e.dy) = n;
                break;
            case 'K': case 'k':
                e.kind = w[0] == 'K' ? plat::InputKind::KeyDown : plat::InputKind::KeyUp;
                e.scanCode = static_cast<uint8_t>(n);
                break;
            default:
                ADD_FAILURE() << "bad event word " << w;
                continue;
            }
            plat::PushInput(e);
        }
    }
};

struct Seen {
    int button;
    int doubleClick;
    bool operator==(const Seen& o) const { return button == o.button && doubleClick == o.doubleClick; }
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{button " << s.button << ", double " << s.doubleClick << "}";
}

struct ClickScript {
    const char* name;
    std::vector<const char*> polls;  // the events of each poll
    std::vector<Seen> expected;      // the state after each poll
};

void PrintTo(const ClickScript& c, std::ostream* os) {
    *os << c.name;
}

class ClickTest : public InputTest, public ::testing::WithParamInterface<ClickScript> {};

TEST_P(ClickTest, PressesAndDoubleClicksPollByPoll) {
    const ClickScript& c = GetParam();
    ASSERT_EQ(c.polls.size(), c.expected.size());
    for (size_t i = 0; i < c.polls.size(); ++i) {
        Push(c.polls[i]);
        EXPECT_EQ(INP_Poll(), 1);
        EXPECT_EQ((Seen{INP_GetMouseButton(), INP_GetDoubleClick()}), c.expected[i])
            << "after poll " << i << " (\"" << c.polls[i] << "\")";
    }
}

constexpr Seen kNone{0, 0}, kLeft{1, 0}, kRight{2, 0}, kLeftDouble{1, 1}, kRightDouble{2, 1};

INSTANTIATE_TEST_SUITE_P(
    Scripts, ClickTest,
    ::testing::Values(
        ClickScript{"PressAndReleaseInOnePollIsNoPress", {"L l", ""}, {kNone, kNone}},
        ClickScript{"AReleaseOfTheOtherButtonCancelsToo", {"L r"}, {kNone}},
        ClickScript{"TwoPressesThreePollsApartFivePixelsApartAreADoubleClick",
                    {"L", "l", "", "x5 y-5 L", "l"}, {kLeft, kNone, kNone, kLeftDouble, kNone}},
        // After a double click, a further press in the same poll is swallowed (the click stays
        // a double click); a press in the next poll is a new first click.
        ClickScript{"APressInTheSamePollAfterADoubleClickIsSwallowed",
                    {"L", "", "L L", "l L", "", "L"}, {kLeft, kNone, Seen{0, 1}, kLeft, kNone, kLeftDouble}},
        ClickScript{"ASecondPressInTheNextPollIsSwallowed", {"L", "l L", "l"}, {kLeft, kNone, kNone}},
        ClickScript{"ASecondPressInTheSamePollChangesNothing", {"L L"}, {kLeft}},
        ClickScript{"SevenPollsApartIsStillADoubleClick",
                    {"L", "", "", "", "", "", "", "L"}, {kLeft, kNone, kNone, kNone, kNone, kNone, kNone, kLeftDouble}},
        ClickScript{"EightPollsApartAreTwoFirstClicks",
                    {"L", "", "", "", "", "", "", "", "L", "", "L"},
                    {kLeft, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kLeft, kNone, kLeftDouble}},
        ClickScript{"TenPixelsAwayIsANewFirstClickThere",
                    {"L", "", "x10 L", "", "x-9 y9 L"}, {kLeft, kNone, kLeft, kNone, kLeftDouble}},
        ClickScript{"TenPixelsAwayInYToo", {"L", "", "y-10 L"}, {kLeft, kNone, kLeft}},
        ClickScript{"TheRightButtonHasItsOwnDoubleClick", {"R", "r", "R"}, {kRight, kNone, kRightDouble}},
        ClickScript{"AClickOfTheOtherButtonForgetsTheFirst",
                    {"L", "", "R", "", "L"}, {kLeft, kNone, kRight, kNone, kLeft}},
        ClickScript{"TheMiddleButtonNeitherPressesNorCancels", {"M", "L M"}, {kNone, kLeft}}),
    [](const ::testing::TestParamInfo<ClickScript>& info) { return std::string(info.param.name); });

TEST_F(InputTest, TheCursorStartsCentredAndStaysOnTheScreen) {
    EXPECT_EQ(INP_GetMouseX(), 320);
    EXPECT_EQ(INP_GetMouseY(), 240);
    const struct {
        const char* events;
        int x, y;
    } steps[] = {
        {"x-5 y7", 315, 247},  {"x-1000", 0, 247},     {"x2000 y-2000", 639, 0}, {"y479", 639, 479},
        {"y1", 639, 479},      {"x-1 x1 x1", 639, 479}, {"x-639 y-479", 0, 0},   {"x-1 y-1 x3", 3, 0},
    };
    for (const auto& step : steps) {
        Push(step.events);
        INP_Poll();
        EXPECT_EQ(INP_GetMouseX(), step.x) << step.events;
        EXPECT_EQ(INP_GetMouseY(), step.y) << step.events;
    }
    // The interface may put the cursor anywhere; motion goes on from there.
    EXPECT_EQ(INP_SetMouseX(100), 1);
    EXPECT_EQ(INP_SetMouseY(50), 1);
    Push("x1 y1");
    INP_Poll();
    EXPECT_EQ(INP_GetMouseX(), 101);
    EXPECT_EQ(INP_GetMouseY(), 51);
    // Even far outside the screen.
    INP_SetMouseX(2147483647);
    INP_SetMouseY(-2147483647 - 1);
    Push("x5 y-5");
    INP_Poll();
    EXPECT_EQ(INP_GetMouseX(), 639);
    EXPECT_EQ(INP_GetMouseY(), 0);
}

TEST_F(InputTest, APressStaysUntilTheNextPollOrUntilConsumed) {
    Push("L");
    INP_Poll();
    EXPECT_EQ(INP_GetMouseButton(), 1);
    EXPECT_EQ(INP_SetMouseButton(0), 1);
    EXPECT_EQ(INP_GetMouseButton(), 0);
    INP_Poll();
    EXPECT_EQ(INP_GetMouseButton(), 0);
}

TEST_F(InputTest, KeysAreHeldFromPressToRelease) {
    EXPECT_EQ(INP_AnyKeyDown(), 0);
    Push("K30 K200");
    INP_Poll();
    EXPECT_EQ(INP_IsKeyDown(30), 1);
    EXPECT_EQ(INP_IsKeyDown(200), 1);
    EXPECT_EQ(INP_AnyKeyDown(), 1);
    Push("k30");
    INP_Poll();
    EXPECT_EQ(INP_IsKeyDown(30), 0);
    EXPECT_EQ(INP_IsKeyDown(200), 1) << "no release, still held";
    EXPECT_EQ(INP_SetKeyState(200, 0), 1);  // consumed by the interface
    EXPECT_EQ(INP_AnyKeyDown(), 0);
    // Eighteen presses in one poll: more than sixteen, and the keyboard holds them all.
    std::string many;
    for (int code = 2; code < 20; ++code)
        many += " K" + std::to_string(code);
    Push(many);
    INP_Poll();
    for (int code = 2; code < 20; ++code)
        EXPECT_EQ(INP_IsKeyDown(code), 1) << code;
}

// The keys held after each poll of a script of polls, as a reader that looks once a frame sees
// them: a key pressed and released between two polls is held for one poll, and the events after
// that release wait, so that taps come one after another in the order typed.
TEST_F(InputTest, EveryPressIsSeenHeldByOnePollInTheOrderTyped) {
    struct Poll {
        std::string events;
        std::vector<int> held;
    };
    struct Case {
        const char* name;
        std::vector<Poll> polls;
    };
    const Case cases[] = {
        {"a tap between two polls", {{"K30 k30", {30}}, {"", {}}, {"", {}}}},
        {"two taps in one poll", {{"K35 k35 K18 k18", {35}}, {"", {18}}, {"", {}}}},
        {"the same key twice", {{"K38 k38 K38 k38", {38}}, {"", {}}, {"", {38}}, {"", {}}}},
        {"taps while Shift is held", {{"K42", {42}}, {"K25 k25 K30 k30", {25, 42}}, {"k42", {30, 42}}, {"", {}}}},
        {"keys held across polls",
         {{"K17 K30", {17, 30}}, {"", {17, 30}}, {"k17", {30}}, {"k30 K17", {17}}, {"k17", {}}}},
        {"later events of a poll still come", {{"K2 k2", {2}}, {"K3", {3}}, {"k3", {}}}},
    };
    for (const Case& c : cases) {
        int n = 0;
        for (const Poll& p : c.polls) {
            Push(p.events);
            INP_Poll();
            std::vector<int> held;
            for (int code = 0; code < INP_KEY_COUNT; ++code)
                if (INP_IsKeyDown(code))
                    held.push_back(code);
            EXPECT_EQ(held, p.held) << c.name << ", poll " << ++n;
        }
        ASSERT_EQ(INP_AnyKeyDown(), 0) << c.name << " ends with every key released";
    }
}

// Key events that wait behind a lagging poll (a loaded machine's long frame) all reach a reader
// that looks once a frame, in the order typed, however long a run of one key: a name field cleared
// with sixteen Backspaces, a word with a letter repeated, a run split over two polls.
TEST_F(InputTest, RunsOfOneKeyWaitingBehindALaggingPollAreAllSeenInOrder) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> polls;  // the keys tapped (pressed, then released) before each poll
    };
    const std::vector<int> backspaces(16, 14);
    std::vector<int> clearThenType = backspaces;
    for (const int code : {17, 18, 38, 38, 37, 18, 25, 20})  // "wellkept"
        clearThenType.push_back(code);
    const Case cases[] = {
        {"sixteen Backspaces, then a word", {clearThenType}},
        {"a word, then a letter typed five times", {{44, 24, 50, 48, 23, 18, 30, 30, 30, 30, 30}}},  // "zombieaaaaa"
        {"a letter typed twenty times among others", {{48, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
                                                       30, 30, 30, 30, 30, 30, 30, 46}}},
        {"a run of Backspaces over two polls", {std::vector<int>(8, 14), std::vector<int>(12, 14)}},
    };
    for (const Case& c : cases) {
        std::vector<int> typed, seen;
        bool wasDown[INP_KEY_COUNT] = {};
        for (size_t poll = 0; poll < 400; ++poll) {
            if (poll < c.polls.size()) {
                std::string events;
                for (const int code : c.polls[poll]) {
                    events += " K" + std::to_string(code) + " k" + std::to_string(code);
                    typed.push_back(code);
                }
                Push(events);
            }
            INP_Poll();
            // The keys that came down since the last frame, in the order the poll pressed them.
            int presses[INP_KEY_COUNT];
            const int count = INP_GetPollPresses(presses, INP_KEY_COUNT);
            for (int i = 0; i < count; ++i)
                if (INP_IsKeyDown(presses[i]) && !wasDown[presses[i]]) {
                    seen.push_back(presses[i]);
                    wasDown[presses[i]] = true;
                }
            for (int code = 0; code < INP_KEY_COUNT; ++code)
                wasDown[code] = INP_IsKeyDown(code) != 0;
            if (poll >= c.polls.size() && !INP_AnyKeyDown() && seen.size() >= typed.size())
                break;
        }
        EXPECT_EQ(seen, typed) << c.name;
        ASSERT_EQ(INP_AnyKeyDown(), 0) << c.name << " ends with every key released";
    }
}

// Typing faster than the polls can show tap by tap (one key tapped four times in every poll, each
// tap costing two polls) makes the keys lag behind the keyboard, but not without end: every tap is
// seen while no more than four keyboard buffers (1024 events) wait, a key typed after the taps is
// seen held within as many polls, and beyond that the whole backlog is applied at once (its taps
// unseen), so that the keys catch up with the keyboard and the tapped key ends up released.
TEST_F(InputTest, ABacklogIsAppliedAtOnceSoTheKeysCatchUpWithTheKeyboard) {
    constexpr int kBacklogEvents = 1024;
    struct Case {
        int runs;
        bool everyTapSeen;
    };
    for (const Case c : {Case{5, true}, Case{60, true}, Case{300, false}}) {
        int taps = 0;
        bool wasDown = false;
        const auto poll = [&] {
            INP_Poll();
            taps += INP_IsKeyDown(30) && !wasDown;
            wasDown = INP_IsKeyDown(30) != 0;
        };
        for (int n = 0; n < c.runs; ++n) {
            Push("K30 k30 K30 k30 K30 k30 K30 k30");
            poll();
        }
        Push("K57");
        int polls = 0;
        do {
            poll();
            ++polls;
        } while (!INP_IsKeyDown(57) && polls < 2 * kBacklogEvents);
        EXPECT_LE(polls, kBacklogEvents) << "Space after " << c.runs << " polls of taps";
        if (c.everyTapSeen)
            EXPECT_EQ(taps, 4 * c.runs) << "the taps seen of " << c.runs << " polls of taps";
        else
            EXPECT_LT(taps, 4 * c.runs) << "the taps of a backlog applied at once are not seen";
        Push("k57");
        for (int n = 0; n < 4; ++n)
            INP_Poll();
        EXPECT_EQ(INP_AnyKeyDown(), 0) << "after " << c.runs << " polls of taps, every key is up";
        for (int n = 0; n < 300 && INP_AnyKeyDown(); ++n)
            INP_Poll();  // the next run starts from an empty queue
    }
}

// A click comes no earlier than the keys typed before it, when the keys lag behind the keyboard
// (each poll changes a key at most once): it comes with the last of their events at the earliest. Keys
// typed after the press do not hold it back, and a press that waited is not cancelled by its
// release waiting with it.
TEST_F(InputTest, AClickWaitsForTheKeysTypedBeforeIt) {
    struct Poll {
        std::string events;
        std::vector<int> held;
        int button;
    };
    struct Case {
        const char* name;
        std::vector<Poll> polls;
    };
    const Case cases[] = {
        {"three taps, then a press",
         {{"K35 k35 K18 k18 K38 k38 L", {35}, 0}, {"l", {18}, 0}, {"", {38}, 0}, {"", {}, 1}, {"", {}, 0}}},
        {"a tap and a quick click in one poll", {{"K30 k30 L l", {30}, 0}, {"", {}, 1}, {"", {}, 0}}},
        {"motion before and after a waiting press", {{"K30 k30 x7 L x50 l", {30}, 0}, {"", {}, 1}, {"", {}, 0}}},
        {"a press before the keys", {{"L K30 k30", {30}, 1}, {"l", {}, 0}}},
        {"a key and a press in one poll", {{"K30 L", {30}, 1}, {"l k30", {}, 0}}},
        {"a key held from before", {{"K42", {42}, 0}, {"L", {42}, 1}, {"l k42", {}, 0}}},
        {"a right press waits too", {{"K30 k30 R", {30}, 0}, {"r", {}, 2}, {"", {}, 0}}},
    };
    const auto restart = [this] {
        INP_Shutdown();
        ASSERT_EQ(INP_Init(nullptr, window, 640, 480), 1);
        ASSERT_EQ(INP_AcquireMouse(), 1);
        ASSERT_EQ(INP_AcquireKeyboard(), 1);
    };
    for (const Case& c : cases) {
        restart();
        int n = 0;
        for (const Poll& p : c.polls) {
            Push(p.events);
            INP_Poll();
            ++n;
            std::vector<int> held;
            for (int code = 0; code < INP_KEY_COUNT; ++code)
                if (INP_IsKeyDown(code))
                    held.push_back(code);
            EXPECT_EQ(held, p.held) << c.name << ", poll " << n;
            EXPECT_EQ(INP_GetMouseButton(), p.button) << c.name << ", poll " << n;
        }
    }
    // The press comes where the pointer was when it was pressed; the motion after it follows.
    restart();
    Push("K30 k30 x7 L x50 l");
    INP_Poll();
    EXPECT_EQ(INP_GetMouseX(), 327) << "the motion before the press, the press waiting";
    INP_Poll();
    EXPECT_EQ(INP_GetMouseButton(), 1);
    EXPECT_EQ(INP_GetMouseX(), 327) << "the press where the pointer was when it was pressed";
    INP_Poll();
    EXPECT_EQ(INP_GetMouseX(), 377);
}

TEST_F(InputTest, KeyCodesOutsideTheTableReadAsUpAndAreNotStored) {
    for (int code : {-1, -1000, 256, 257, 100000}) {
        EXPECT_EQ(INP_SetKeyState(code, 1), 1) << code;
        EXPECT_EQ(INP_IsKeyDown(code), 0) << code;
    }
    EXPECT_EQ(INP_AnyKeyDown(), 0) << "nothing outside the table was written into it";
    EXPECT_EQ(INP_SetKeyState(255, 7), 1);
    EXPECT_EQ(INP_IsKeyDown(255), 7);
    EXPECT_EQ(INP_SetKeyState(0, 1), 1);
    EXPECT_EQ(INP_IsKeyDown(0), 1);
}

TEST_F(InputTest, ALostDeviceLosesThatPollsEventsAndIsTakenBackWhenTheFocusReturns) {
    Push("K2");
    INP_Poll();
    ASSERT_EQ(INP_IsKeyDown(2), 1);
    plat::DinputSetFocus(false);
    Push("k2 K3 L");
    INP_Poll();
    EXPECT_EQ(INP_IsKeyDown(3), 0);
    EXPECT_EQ(INP_GetMouseButton(), 0);
    EXPECT_EQ(INP_IsKeyDown(2), 1) << "the release was lost with the focus";
    plat::DinputSetFocus(true);
    Push("K4");
    INP_Poll();  // re-acquires; this poll's events are lost
    EXPECT_EQ(INP_IsKeyDown(4), 0);
    Push("K5 L");
    INP_Poll();
    EXPECT_EQ(INP_IsKeyDown(5), 1);
    EXPECT_EQ(INP_GetMouseButton(), 1);
    EXPECT_TRUE(plat::DinputMouseCaptured());
}

}  // namespace
