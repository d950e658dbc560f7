// DirectInput over the raw input queue: events routed to the buffered devices of their kind,
// buffer limits, acquisition and focus loss, parameter checks and injected failures, the input
// script feeding the devices, and pushes from another thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "dinput.h"
#include "plat_input.h"
#include "platform_fixture.h"
#include "win32.h"

namespace {

// One buffered record cut down to offset and data; equality ignores timestamp and sequence, so
// expected lists need only these two fields.
struct Event {
    DWORD offset;
    DWORD data;
    bool operator==(const Event& o) const { return offset == o.offset && data == o.data; }
};

// gtest finds this through argument-dependent lookup, so a failed comparison prints each event as
// {offset, 0xdata}. std::dec is restored so later numbers in the same message print in decimal.
void PrintTo(const Event& e, std::ostream* os) {
    *os << "{" << e.offset << ", 0x" << std::hex << e.data << std::dec << "}";
}

// Builds a key press or release for the raw input queue. Fields other than kind and scanCode, time
// included, keep whatever plat::InputEvent's default construction gives them.
plat::InputEvent Key(uint8_t code, bool down) {
    plat::InputEvent e;
    e.kind = down ? plat::InputKind::KeyDown : plat::InputKind::KeyUp;
    e.scanCode = code;
    return e;
}

// A relative mouse motion; the tests show each nonzero axis becomes its own DIMOFS_X or DIMOFS_Y
// record and a zero axis none.
plat::InputEvent Move(int dx, int dy) {
    plat::InputEvent e;
    e.kind = plat::InputKind::MouseMove;
    e.dx = dx;
    e.dy = dy;
    return e;
}

// A mouse button change; button n is reported at DIMOFS_BUTTONn with 0x80 when down and 0 when up.
plat::InputEvent Button(uint8_t button, bool down) {
    plat::InputEvent e;
    e.kind = down ? plat::InputKind::MouseDown : plat::InputKind::MouseUp;
    e.button = button;
    return e;
}

// Hands every message to DefWindowProcA, enough for the window to exist, be minimised and serve as
// the cooperative-level window.
LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// Each test starts with one 640 by 480 popup window, one DirectInput object, an exclusive
// foreground mouse and a nonexclusive foreground keyboard, both with 16-entry buffers and already
// acquired.
class DinputTest : public plattest::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        WNDCLASSEXA cls = {};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = Proc;
        cls.lpszClassName = "DinputTest";
        RegisterClassExA(&cls);
        window = CreateWindowExA(0, "DinputTest", "t", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        // A fatal failure here ends SetUp; gtest then skips the test body but still runs TearDown,
        // which skips null members.
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &di, nullptr), DI_OK);
        // Exclusive, so acquiring the mouse captures it, which DinputMouseCaptured reports in the
        // focus and acquisition tests.
        mouse = Open(GUID_SysMouse, &c_dfDIMouse, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
        keyboard = Open(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    }
    void TearDown() override {
        // Each device is unacquired before release so an exclusive mouse gives back its capture;
        // null entries left by a failed SetUp are skipped.
        for (LPDIRECTINPUTDEVICE d : {mouse, keyboard})
            if (d) {
                d->Unacquire();
                d->Release();
            }
        if (di)
            di->Release();
        // Every DirectInput object and device made during the test, including any a test opened
        // itself, must have been released by now.
        EXPECT_EQ(plat::DinputLiveObjects(), 0);
        HeadlessTest::TearDown();
    }

    // Keeps the order the device needs: format and cooperative level first, buffer next,
    // acquisition last, since a device without a format cannot be acquired and an acquired one
    // refuses a new format. The checks are non-fatal, so a failing step is reported and the device
    // is still returned.
    LPDIRECTINPUTDEVICE Open(REFGUID guid, const DIDATAFORMAT* format, DWORD flags, DWORD bufferSize = 16) {
        LPDIRECTINPUTDEVICE d = nullptr;
        EXPECT_EQ(di->CreateDevice(guid, &d, nullptr), DI_OK);
        EXPECT_EQ(d->SetDataFormat(format), DI_OK);
        EXPECT_EQ(d->SetCooperativeLevel(window, flags), DI_OK);
        EXPECT_EQ(SetBuffer(d, bufferSize), DI_OK);
        EXPECT_EQ(d->Acquire(), DI_OK);
        return d;
    }

    // dwSize covers the whole DIPROPDWORD and dwHeaderSize only its header; the
    // PropertyHeaderOfTheWrongSize case shows a header-sized dwSize is refused. A size of 0 leaves
    // the device unbuffered.
    static HRESULT SetBuffer(LPDIRECTINPUTDEVICE d, DWORD size) {
        DIPROPDWORD p = {};
        p.diph.dwSize = sizeof p;
        p.diph.dwHeaderSize = sizeof p.diph;
        p.diph.dwHow = DIPH_DEVICE;
        p.dwData = size;
        return d->SetProperty(DIPROP_BUFFERSIZE, &p.diph);
    }

    // Everything the device holds now, fetched `chunk` at a time; the last result in *result.
    static std::vector<Event> Drain(LPDIRECTINPUTDEVICE d, DWORD chunk = 5, HRESULT* result = nullptr) {
        std::vector<Event> out;
        // n is reset to chunk before each call, which lowers it to the number of records
        // delivered; the loop ends on a failure or on a call that delivers none. Eight mouse
        // records with chunk 5 arrive as 5, then 3, then a final call with 0. chunk must stay at
        // most 8, the size of data.
        for (;;) {
            DIDEVICEOBJECTDATA data[8];
            DWORD n = chunk;
            HRESULT r = d->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0);
            if (result)
                *result = r;
            if (FAILED(r) || n == 0)
                return out;
            for (DWORD i = 0; i < n; ++i)
                out.push_back({data[i].dwOfs, data[i].dwData});
        }
    }

    HWND window = nullptr;
    LPDIRECTINPUT di = nullptr;
    LPDIRECTINPUTDEVICE mouse = nullptr;
    LPDIRECTINPUTDEVICE keyboard = nullptr;
};

TEST_F(DinputTest, EventsGoToTheDevicesOfTheirKindInOrder) {
    for (const plat::InputEvent& e :
         {Key(0x1E, true), Move(5, -3), Button(0, true), Move(0, 7), Key(0xC8, true), Button(1, true), Move(-2, 0),
          Button(0, false), Key(0x1E, false), Button(2, true), Key(0, true)})
        plat::PushInput(e);
    // The keyboard asks first: the mouse's events wait for it.
    EXPECT_EQ(Drain(keyboard), (std::vector<Event>{{0x1E, 0x80}, {0xC8, 0x80}, {0x1E, 0}}));
    // The mouse kept its eight records while the keyboard was read. Move(5, -3) yields X then Y,
    // Move(0, 7) only Y, and negative deltas come back as two's complement DWORDs; Key(0, true)
    // produced no keyboard record at all.
    EXPECT_EQ(Drain(mouse), (std::vector<Event>{{DIMOFS_X, 5},
                                                {DIMOFS_Y, static_cast<DWORD>(-3)},
                                                {DIMOFS_BUTTON0, 0x80},
                                                {DIMOFS_Y, 7},
                                                {DIMOFS_BUTTON1, 0x80},
                                                {DIMOFS_X, static_cast<DWORD>(-2)},
                                                {DIMOFS_BUTTON0, 0},
                                                {DIMOFS_BUTTON2, 0x80}}));
    // Reading removes what it returns, so a second drain of either device is empty.
    EXPECT_TRUE(Drain(mouse).empty());
    EXPECT_TRUE(Drain(keyboard).empty());
}

// Timestamps copy each event's time field, and sequence numbers rise in the order the events were
// pushed.
TEST_F(DinputTest, TimestampsAndSequenceNumbersFollowTheEvents) {
    plat::InputEvent a = Key(2, true), b = Key(3, true);
    a.time = 100;
    b.time = 140;
    plat::PushInput(a);
    plat::PushInput(b);
    DIDEVICEOBJECTDATA data[4];
    DWORD n = 4;
    // Four slots are offered and the count comes back lowered to the two records present.
    ASSERT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0), DI_OK);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(data[0].dwTimeStamp, 100u);
    EXPECT_EQ(data[1].dwTimeStamp, 140u);
    EXPECT_LT(data[0].dwSequence, data[1].dwSequence);
}

TEST_F(DinputTest, AFullBufferLosesTheNewestEventsButSumsMotion) {
    // Twenty presses with codes 2 to 21 go to a keyboard buffer of 16 entries.
    for (int i = 0; i < 20; ++i)
        plat::PushInput(Key(static_cast<uint8_t>(2 + i), true));
    HRESULT result = DI_OK;
    DIDEVICEOBJECTDATA data[32];
    DWORD n = 32;
    result = keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0);
    // The overflow is reported by the same read that returns the data.
    EXPECT_EQ(result, DI_BUFFEROVERFLOW);
    ASSERT_EQ(n, 16u);
    // Codes 2 to 17 survive, so the sixteenth record holds 17 and codes 18 to 21 were dropped.
    EXPECT_EQ(data[15].dwOfs, 17u) << "the oldest 16 are kept";
    n = 32;
    // The overflow is cleared once reported, so the empty second read answers DI_OK with a count
    // of 0.
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0), DI_OK) << "reported once";
    EXPECT_EQ(n, 0u);

    // A full mouse buffer still adds motion on the axis of its last event.
    for (int i = 0; i < 15; ++i)
        plat::PushInput(Button(0, (i & 1) == 0));
    // The fifteen button changes plus this motion fill all 16 slots; the last record is then X
    // with 3.
    plat::PushInput(Move(3, 0));
    // With the buffer full, each further motion is added to that last X record: 3 + 4 - 10 = -3.
    plat::PushInput(Move(4, 0));
    plat::PushInput(Move(-10, 0));
    plat::PushInput(Button(1, true));  // lost
    // Chunks of 8 drain the 16 records in two reads and a third that finds none.
    std::vector<Event> got = Drain(mouse, 8, &result);
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(got.back(), (Event{DIMOFS_X, static_cast<DWORD>(-3)}));
}

TEST_F(DinputTest, FocusLossLosesTheDevicesUntilTheyAreAcquiredAgain) {
    // Pushed while the device still had focus, yet discarded with the rest once the device is
    // lost.
    plat::PushInput(Key(5, true));
    // Dropping the focus loses both foreground devices and releases the exclusive mouse.
    plat::DinputSetFocus(false);
    plat::PushInput(Key(6, true));
    HRESULT result = DI_OK;
    EXPECT_TRUE(Drain(keyboard, 5, &result).empty());
    EXPECT_EQ(result, DIERR_INPUTLOST) << "the events of the lost device are gone";
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO) << "no foreground device without the focus";
    Drain(keyboard, 5, &result);
    EXPECT_EQ(result, DIERR_INPUTLOST) << "lost until acquired again";
    EXPECT_FALSE(plat::DinputMouseCaptured());

    plat::DinputSetFocus(true);
    plat::PushInput(Key(7, true));  // before the acquisition: not the device's
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // A second Acquire on an acquired device answers S_FALSE and changes nothing.
    EXPECT_EQ(keyboard->Acquire(), S_FALSE);
    plat::PushInput(Key(8, true));
    EXPECT_EQ(Drain(keyboard), (std::vector<Event>{{8, 0x80}}));
    // Acquiring the keyboard did not bring back the mouse, which stays lost until it is acquired
    // itself.
    EXPECT_EQ(Drain(mouse, 5, &result).size(), 0u);
    EXPECT_EQ(result, DIERR_INPUTLOST);
    // Unacquire on a lost device answers S_FALSE, as it is not acquired, but moves it from lost to
    // not acquired.
    EXPECT_EQ(mouse->Unacquire(), S_FALSE);
    Drain(mouse, 5, &result);
    EXPECT_EQ(result, DIERR_NOTACQUIRED) << "given up by the caller, no longer lost";
    EXPECT_EQ(mouse->Acquire(), DI_OK);
    // Acquiring the exclusive mouse again takes the capture back.
    EXPECT_TRUE(plat::DinputMouseCaptured());
}

TEST_F(DinputTest, AMinimisedWindowTakesTheFocusAndABackgroundDeviceKeepsIt) {
    // Opened and acquired by the fixture's helper with its own 16-entry buffer; as a background
    // device it does not depend on the window having focus.
    LPDIRECTINPUTDEVICE background = Open(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    // Minimising takes the focus from the window, which loses the foreground keyboard and mouse.
    ShowWindow(window, SW_SHOWMINIMIZED);
    plat::PushInput(Key(9, true));
    HRESULT result = DI_OK;
    Drain(keyboard, 5, &result);
    EXPECT_EQ(result, DIERR_INPUTLOST);
    EXPECT_EQ(Drain(background), (std::vector<Event>{{9, 0x80}}));
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    EXPECT_EQ(background->Acquire(), S_FALSE) << "still acquired";
    // Released here because TearDown handles only mouse and keyboard, and its live-object check
    // would otherwise find this device.
    background->Unacquire();
    background->Release();
}

TEST_F(DinputTest, UnacquiredDevicesGetNothing) {
    EXPECT_TRUE(plat::DinputMouseCaptured());
    // The first Unacquire answers DI_OK, a repeated one S_FALSE.
    EXPECT_EQ(mouse->Unacquire(), DI_OK);
    EXPECT_EQ(mouse->Unacquire(), S_FALSE);
    EXPECT_FALSE(plat::DinputMouseCaptured()) << "the exclusive mouse is given back";
    plat::PushInput(Move(1, 1));
    plat::PushInput(Key(4, true));
    HRESULT result = DI_OK;
    EXPECT_TRUE(Drain(mouse, 5, &result).empty());
    EXPECT_EQ(result, DIERR_NOTACQUIRED);
    // The keyboard is unaffected and receives Key(4).
    EXPECT_EQ(Drain(keyboard).size(), 1u);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    // Events reach only devices acquired when they are pushed, so the earlier Move(1, 1) is not
    // waiting after reacquisition.
    EXPECT_TRUE(Drain(mouse).empty()) << "motion from before the acquisition is not delivered";
}

// One refused call: name becomes the test name, call runs against the fixture's DirectInput,
// acquired keyboard and window, and expected is the exact HRESULT it must answer.
struct BadCall {
    const char* name;
    HRESULT (*call)(LPDIRECTINPUT di, LPDIRECTINPUTDEVICE device, HWND window);
    HRESULT expected;
};

// Shows only the case name in gtest output.
void PrintTo(const BadCall& c, std::ostream* os) {
    *os << c.name;
}

// Inherits the fixture, so every case starts with a fresh window, DirectInput object and acquired
// devices.
class DinputBadCallTest : public DinputTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(DinputBadCallTest, IsRefused) {
    EXPECT_EQ(GetParam().call(di, keyboard, window), GetParam().expected);
}

// The same property block SetBuffer builds, but returned by value so a case can damage the header
// before sending it.
DIPROPDWORD BufferProperty(DWORD size) {
    DIPROPDWORD p = {};
    p.diph.dwSize = sizeof p;
    p.diph.dwHeaderSize = sizeof p.diph;
    p.diph.dwHow = DIPH_DEVICE;
    p.dwData = size;
    return p;
}

// The last argument names each generated test after its case's name field, so those names must be
// unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, DinputBadCallTest,
    ::testing::Values(
        BadCall{"WrongFormatForTheKind", [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d, HWND) {
                    // Unacquiring first leaves the mouse format on a keyboard as the only reason
                    // for refusal.
                    d->Unacquire();
                    return d->SetDataFormat(&c_dfDIMouse);
                }, DIERR_INVALIDPARAM},
        BadCall{"FormatWhileAcquired", [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d, HWND) {
                    // The keyboard is still acquired, so even its own format is refused with
                    // DIERR_ACQUIRED.
                    return d->SetDataFormat(&c_dfDIKeyboard);
                }, DIERR_ACQUIRED},
        BadCall{"BothExclusiveAndNot", [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d, HWND w) {
                    d->Unacquire();
                    return d->SetCooperativeLevel(w, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
                }, DIERR_INVALIDPARAM},
        BadCall{"ForegroundWithoutWindow", [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d, HWND) {
                    d->Unacquire();
                    return d->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
                }, DIERR_INVALIDPARAM},
        BadCall{"PropertyHeaderOfTheWrongSize", [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d, HWND) {
                    d->Unacquire();
                    DIPROPDWORD p = BufferProperty(8);
                    // dwSize is set to the header alone instead of the whole DIPROPDWORD.
                    p.diph.dwSize = sizeof p.diph;
                    return d->SetProperty(DIPROP_BUFFERSIZE, &p.diph);
                }, DIERR_INVALIDPARAM},
        BadCall{"DataOfTheWrongSize", [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d, HWND) {
                    DIDEVICEOBJECTDATA data[2];
                    DWORD n = 2;
                    // A record size four bytes short of DIDEVICEOBJECTDATA.
                    return d->GetDeviceData(sizeof(DIDEVICEOBJECTDATA) - 4, data, &n, 0);
                }, DIERR_INVALIDPARAM},
        BadCall{"DataWithoutACount", [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d, HWND) {
                    DIDEVICEOBJECTDATA data[2];
                    return d->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, nullptr, 0);
                }, DIERR_INVALIDPARAM},
        BadCall{"UnbufferedDevice", [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d, HWND) {
                    d->Unacquire();
                    // A buffer size of 0 makes the device unbuffered; the answers of SetProperty
                    // and Acquire are not checked, only the read.
                    DIPROPDWORD p = BufferProperty(0);
                    d->SetProperty(DIPROP_BUFFERSIZE, &p.diph);
                    d->Acquire();
                    DIDEVICEOBJECTDATA data[2];
                    DWORD n = 2;
                    return d->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0);
                }, DIERR_NOTBUFFERED},
        BadCall{"AcquireWithoutFormat", [](LPDIRECTINPUT di, LPDIRECTINPUTDEVICE, HWND) {
                    // A fresh keyboard given neither format nor cooperative level; it is released
                    // here so the fixture's live-object check still holds.
                    LPDIRECTINPUTDEVICE fresh = nullptr;
                    di->CreateDevice(GUID_SysKeyboard, &fresh, nullptr);
                    HRESULT r = fresh->Acquire();
                    fresh->Release();
                    return r;
                }, DIERR_INVALIDPARAM},
        BadCall{"UnknownDevice", [](LPDIRECTINPUT di, LPDIRECTINPUTDEVICE, HWND) {
                    // Flipping the low eight bits of the mouse GUID's Data1 gives a GUID that is
                    // neither mouse nor keyboard.
                    GUID joystick = GUID_SysMouse;
                    joystick.Data1 ^= 0xFF;
                    // Preset to a non-null value so the case passes only if CreateDevice both
                    // refuses and clears the out pointer; otherwise DI_OK is returned and the
                    // expectation fails.
                    LPDIRECTINPUTDEVICE d = reinterpret_cast<LPDIRECTINPUTDEVICE>(1);
                    HRESULT r = di->CreateDevice(joystick, &d, nullptr);
                    return d == nullptr ? r : DI_OK;
                }, DIERR_DEVICENOTREG},
        BadCall{"LaterVersion", [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE, HWND) {
                    LPDIRECTINPUT other = nullptr;
                    return DirectInputCreateA(nullptr, 0x0700, &other, nullptr);
                }, DIERR_OLDDIRECTINPUTVERSION}),
    [](const ::testing::TestParamInfo<BadCall>& info) { return std::string(info.param.name); });

TEST_F(DinputTest, InjectedFailuresAnswerEachCallOfTheirKind) {
    // Each entry pairs a call kind with a call of that kind. The expected answer is the injected
    // code even where the arguments or state would otherwise be refused, such as a new format on
    // the acquired keyboard.
    const struct {
        plat::DinputCall call;
        HRESULT (*run)(LPDIRECTINPUT, LPDIRECTINPUTDEVICE);
    } cases[] = {
        {plat::DinputCall::Create, [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE) {
             LPDIRECTINPUT o = nullptr;
             return DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &o, nullptr);
         }},
        {plat::DinputCall::CreateDevice, [](LPDIRECTINPUT di, LPDIRECTINPUTDEVICE) {
             LPDIRECTINPUTDEVICE d = nullptr;
             return di->CreateDevice(GUID_SysMouse, &d, nullptr);
         }},
        {plat::DinputCall::SetDataFormat, [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d) { return d->SetDataFormat(&c_dfDIKeyboard); }},
        {plat::DinputCall::SetCooperativeLevel,
         [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d) { return d->SetCooperativeLevel(nullptr, 0); }},
        {plat::DinputCall::SetProperty, [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d) { return d->SetProperty(nullptr, nullptr); }},
        {plat::DinputCall::Acquire, [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d) { return d->Acquire(); }},
        {plat::DinputCall::GetDeviceData, [](LPDIRECTINPUT, LPDIRECTINPUTDEVICE d) {
             DWORD n = 1;
             DIDEVICEOBJECTDATA data;
             return d->GetDeviceData(sizeof data, &data, &n, 0);
         }},
    };
    for (const auto& c : cases) {
        // Each failure is lifted with DI_OK before the next kind, so only one kind fails at a
        // time.
        plat::DinputSetFailure(c.call, DIERR_GENERIC);
        EXPECT_EQ(c.run(di, keyboard), DIERR_GENERIC) << static_cast<int>(c.call);
        plat::DinputSetFailure(c.call, DI_OK);
    }
    // Only the fixture's three objects remain; the failed Create and CreateDevice calls left
    // nothing alive.
    EXPECT_EQ(plat::DinputLiveObjects(), 3);
}

// A failure that lets calls through first answers that many normally, then fails every later one
// until it is lifted.
TEST_F(DinputTest, AnInjectedFailureCanLetTheFirstCallsThrough) {
    // Lets two calls through, so the answers run DI_OK, DI_OK, DIERR_GENERIC, DIERR_GENERIC, then
    // DI_OK once the failure is lifted.
    plat::DinputSetFailure(plat::DinputCall::CreateDevice, DIERR_GENERIC, 2);
    std::vector<HRESULT> answers;
    for (int i = 0; i < 4; ++i) {
        LPDIRECTINPUTDEVICE d = nullptr;
        answers.push_back(di->CreateDevice(GUID_SysKeyboard, &d, nullptr));
        // Only devices actually created are released, so TearDown's live-object check holds.
        if (d)
            d->Release();
    }
    plat::DinputSetFailure(plat::DinputCall::CreateDevice, DI_OK);
    LPDIRECTINPUTDEVICE d = nullptr;
    answers.push_back(di->CreateDevice(GUID_SysKeyboard, &d, nullptr));
    if (d)
        d->Release();
    EXPECT_EQ(answers, (std::vector<HRESULT>{DI_OK, DI_OK, DIERR_GENERIC, DIERR_GENERIC, DI_OK}));
}

TEST_F(DinputTest, TheInputScriptFeedsTheDevices) {
    // Each line starts with the frame it belongs to: the three lines marked 1 arrive on the first
    // presented frame, the line marked 2 on the second.
    plattest::WriteText(scratch + "/input.txt", "1 key down 0x1C\n1 mouse move 4 -2\n1 mouse down 1\n2 key up 0x1C\n");
    setenv("PLATFORM_INPUT", (scratch + "/input.txt").c_str(), 1);
    plat::ResetForTests();  // loads the script; windows and devices are gone or kept as they are
    // Loading the script delivers nothing until a frame is presented.
    EXPECT_EQ(Drain(keyboard).size(), 0u);
    // A black frame matching the 640 by 480 window; static so it is built once.
    static const std::vector<uint32_t> frame(640 * 480, 0);
    plat::PresentFrame(frame.data(), 640, 480);
    EXPECT_EQ(Drain(keyboard), (std::vector<Event>{{0x1C, 0x80}}));
    EXPECT_EQ(Drain(mouse), (std::vector<Event>{{DIMOFS_X, 4}, {DIMOFS_Y, static_cast<DWORD>(-2)}, {DIMOFS_BUTTON1, 0x80}}));
    plat::PresentFrame(frame.data(), 640, 480);
    EXPECT_EQ(Drain(keyboard), (std::vector<Event>{{0x1C, 0}}));
    // Removed so that later resets load no script.
    unsetenv("PLATFORM_INPUT");
}

TEST_F(DinputTest, EventsPushedFromAnotherThreadAllArriveInOrder) {
    constexpr int kPushes = 2000;
    // The buffer is resized while unacquired, as Open does, and made larger than kPushes so no
    // event can overflow.
    ASSERT_EQ(keyboard->Unacquire(), DI_OK);
    ASSERT_EQ(SetBuffer(keyboard, 4096), DI_OK);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    std::thread pusher([] {
        // kPushes is constexpr, so the lambda reads it without a capture. Scan codes cycle through
        // 1 to 200: i = 199 gives 200, i = 200 gives 1 again.
        for (int i = 0; i < kPushes; ++i)
            plat::PushInput(Key(static_cast<uint8_t>(1 + i % 200), true));
    });
    std::vector<Event> seen;
    // Drains while the other thread pushes, yielding whenever a read finds nothing, until all 2000
    // records have arrived.
    while (seen.size() < static_cast<size_t>(kPushes)) {
        std::vector<Event> got = Drain(keyboard, 8);
        seen.insert(seen.end(), got.begin(), got.end());
        if (got.empty())
            std::this_thread::yield();
    }
    pusher.join();
    // After the pusher has finished, nothing extra is waiting.
    EXPECT_TRUE(Drain(keyboard).empty());
    // Comparing every offset with its expected code checks both that none were lost and that order
    // held across threads.
    for (int i = 0; i < kPushes; ++i)
        ASSERT_EQ(seen[static_cast<size_t>(i)].offset, static_cast<DWORD>(1 + i % 200)) << i;
}

}  // namespace
