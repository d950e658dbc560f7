// Input: DirectInput start-up and shutdown, acquisition, the per-frame poll with its click and
// double-click state machine, and the accessors the interface uses. Main thread only.
#include "shell/inp.h"
#include "common/calltrace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>

#include "dinput.h"
#include "common/app_services.h"

int32_t g_InputWidth = 0, g_InputHeight = 0;
int32_t g_MouseX = 0, g_MouseY = 0;
int32_t g_MouseButton = 0;
int32_t g_DoubleClick = 0;
int32_t g_ClickAge = -1, g_ClickX = -1, g_ClickY = -1, g_ClickButton = -1, g_ClickArmed = 0;
int32_t g_KeyDown[INP_KEY_COUNT] = {};

namespace {
LPDIRECTINPUT g_DirectInput = nullptr;
LPDIRECTINPUTDEVICE g_MouseDevice = nullptr;
LPDIRECTINPUTDEVICE g_KeyboardDevice = nullptr;
// Whether each device was made with its format, cooperative level and buffer, so that it can
// bring events (a device kept after a failed step cannot).
bool g_MouseReady = false;
bool g_KeyboardReady = false;
void (*g_InpTrace)(const char*) = nullptr;

constexpr DWORD kDeviceBufferSize = 16;
// The keyboard buffers more: a frame of a loaded machine can last a quarter of a second, in which
// a quick typist or a typing tool gives far more than sixteen key events, and a key event the
// device cannot hold is a typed letter lost.
constexpr DWORD kKeyboardBufferSize = 256;
constexpr DWORD kMouseFetch = 200;
constexpr DWORD kKeyboardFetch = 16;
constexpr DWORD kPressedBit = 0x80;
// Keyboard events read from the device and not yet applied (see INP_ApplyKeyEvents). Up to four
// keyboard buffers of them wait to be shown one poll at a time; beyond that, all are applied at
// once.
constexpr size_t kKeyBacklogLimit = 4 * kKeyboardBufferSize;
std::deque<DIDEVICEOBJECTDATA> g_KeyQueue;
// Mouse events read from the device and not yet applied (see INP_PollMouse), and whether the
// press at their front has waited for the keys typed before it.
std::deque<DIDEVICEOBJECTDATA> g_MouseQueue;
bool g_MousePressWaited = false;
constexpr size_t kMouseQueueLimit = 4 * kKeyboardBufferSize;
// The keys the last poll pressed, in order (INP_GetPollPresses).
int32_t g_PollPresses[INP_KEY_COUNT];
int g_PollPressCount = 0;

void INP_Trace(const char* name, const char* format = nullptr, ...) __attribute__((format(printf, 2, 3)));
void INP_Trace(const char* name, const char* format, ...) {
    va_list list;
    va_start(list, format);
    TRC_ReportV(g_InpTrace, name, format, list);
    va_end(list);
}

HRESULT INP_SetBufferSize(LPDIRECTINPUTDEVICE device, DWORD size) {
    DIPROPDWORD property = {};
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = size;
    return device->SetProperty(DIPROP_BUFFERSIZE, &property.diph);
}

int INP_AcquireResult(LPDIRECTINPUTDEVICE device) {
    if (!device)
        return 0;
    const HRESULT result = device->Acquire();
    return (result == DIERR_OTHERAPPHASPRIO || result == DIERR_NOTACQUIRED || result == DIERR_INVALIDPARAM) ? 0 : 1;
}

void INP_MoveCursor(int32_t* value, int32_t delta, int32_t size) {
    const int64_t moved = int64_t(*value) + delta;  // the interface may have put the cursor anywhere
    *value = static_cast<int32_t>(std::clamp<int64_t>(moved, 0, std::max(size - 1, 0)));
}

// A press of button (1 left, 2 right) at the cursor.
void INP_Press(int32_t button) {
    // A click armed on the other button is forgotten. After a double click nothing is armed and
    // the age stays below -1 until the next poll, so a further press in the same poll is
    // swallowed; the next poll ages it back to -1, where a press is a new first click.
    if (g_ClickArmed && g_ClickButton != button)
        g_ClickAge = -1;
    if (g_ClickAge == 0)
        return;  // a second press within the same poll as the first
    const bool nearFirst = std::abs(int64_t(g_MouseX) - g_ClickX) < INP_DOUBLE_CLICK_PIXELS &&
                           std::abs(int64_t(g_MouseY) - g_ClickY) < INP_DOUBLE_CLICK_PIXELS;
    if (g_ClickAge == 1 || g_ClickAge < -1) {
        g_MouseButton = 0;  // too soon after a click
    } else if (g_ClickAge >= 2 && nearFirst) {
        g_MouseButton = button;
        g_DoubleClick = 1;
        g_ClickAge = -2;
        g_ClickArmed = 0;
        g_ClickButton = -1;
    } else {
        // A first click (nothing pending, or the pending one too far away).
        g_MouseButton = button;
        g_ClickAge = 0;
        g_ClickX = g_MouseX;
        g_ClickY = g_MouseY;
        g_ClickArmed = 1;
        g_ClickButton = button;
    }
}

// Moves the mouse's buffered events into the queue of events to apply.
void INP_ReadMouse() {
    for (;;) {
        DIDEVICEOBJECTDATA events[kMouseFetch];
        DWORD count = kMouseFetch;
        const HRESULT result = g_MouseDevice->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
        if (result == DIERR_INPUTLOST) {
            g_MouseDevice->Acquire();
            return;
        }
        if (FAILED(result) || count == 0)
            return;
        g_MouseQueue.insert(g_MouseQueue.end(), events, events + std::min(count, kMouseFetch));
    }
}

bool INP_IsButtonPress(const DIDEVICEOBJECTDATA& e) {
    return (e.dwOfs == DIMOFS_BUTTON0 || e.dwOfs == DIMOFS_BUTTON1) && (e.dwData & kPressedBit) != 0;
}

// Applies the waiting mouse events in order. A button press waits while a key typed before it
// (an earlier event of either device) still waits for a later poll: when the keys lag behind the
// keyboard, a click that ends a screen (the options screen's done button) comes no earlier than
// the keys typed before it, so that the name field holds every letter typed before the click. A
// press that waited is applied with what came before it; its release and what follows wait for
// the next poll, so that the click is not cancelled by a release taken in the same poll.
// `oldestKey` is the sequence number of the first key event left waiting (0: none).
void INP_PollMouse(DWORD oldestKey) {
    if (!g_MouseDevice)
        return;
    g_MouseDevice->SetDataFormat(&c_dfDIMouse);
    g_MouseButton = 0;
    INP_ReadMouse();
    // Bounded: the keys always catch up (INP_ApplyKeyEvents), and a queue that grows this long
    // anyway gives its press at once.
    const bool overdue = g_MouseQueue.size() > kMouseQueueLimit;
    while (!g_MouseQueue.empty()) {
        const DIDEVICEOBJECTDATA e = g_MouseQueue.front();
        const bool press = INP_IsButtonPress(e);
        if (press && !overdue && oldestKey != 0 && int32_t(e.dwSequence - oldestKey) > 0) {
            g_MousePressWaited = true;
            return;
        }
        g_MouseQueue.pop_front();
        switch (e.dwOfs) {
        case DIMOFS_X:
            INP_MoveCursor(&g_MouseX, static_cast<int32_t>(e.dwData), g_InputWidth);
            break;
        case DIMOFS_Y:
            INP_MoveCursor(&g_MouseY, static_cast<int32_t>(e.dwData), g_InputHeight);
            break;
        case DIMOFS_BUTTON0:
        case DIMOFS_BUTTON1:
            if (press)
                INP_Press(e.dwOfs == DIMOFS_BUTTON0 ? 1 : 2);
            else
                g_MouseButton = 0;  // a release cancels a press made earlier in this poll
            break;
        default:
            break;
        }
        if (press && g_MousePressWaited) {
            g_MousePressWaited = false;
            return;
        }
    }
}

// Applies the waiting key events in order, changing each key at most once: an event that would
// change a key already changed by this poll (the release of a key pressed since the last poll, a
// second press) and everything after it wait for the next poll. So a key pressed and released
// between two polls is held for one poll, and a reader that looks once a frame (the chat line,
// the name fields, the turning keys of a level) sees every press, in the order typed, however
// many keys one poll brings and however often one key is tapped. Typing faster than that can show
// makes the keys lag behind the keyboard, by as many polls as events wait (two a tap of one key
// tapped again and again). The lag is bounded: should the keys be more than four keyboard buffers
// behind, the whole backlog is applied at once, so the keys are as the keyboard left them; the
// taps within that backlog are then not seen by a reader that looks once a frame (a key tapped
// and released within it reads as up). `all` applies every waiting event at once whatever their
// number.
void INP_ApplyKeyEvents(bool all) {
    bool changed[INP_KEY_COUNT] = {};
    const bool backlog = all || g_KeyQueue.size() > kKeyBacklogLimit;
    g_PollPressCount = 0;
    while (!g_KeyQueue.empty()) {
        const DIDEVICEOBJECTDATA& e = g_KeyQueue.front();
        const DWORD code = e.dwOfs;
        if (code != 0 && code < INP_KEY_COUNT) {
            const bool down = (e.dwData & kPressedBit) != 0;
            if (down != (g_KeyDown[code] != 0)) {
                if (changed[code] && !backlog)
                    return;
                changed[code] = true;
                if (down && g_PollPressCount < INP_KEY_COUNT)
                    g_PollPresses[g_PollPressCount++] = int32_t(code);
            }
            g_KeyDown[code] = down ? 1 : 0;
        }
        g_KeyQueue.pop_front();
    }
}

// Moves the keyboard's buffered events into the queue of events to apply.
void INP_ReadKeyboard() {
    if (!g_KeyboardDevice)
        return;
    g_KeyboardDevice->SetDataFormat(&c_dfDIKeyboard);
    for (;;) {
        DIDEVICEOBJECTDATA events[kKeyboardFetch];
        DWORD count = kKeyboardFetch;
        const HRESULT result = g_KeyboardDevice->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
        if (result == DIERR_INPUTLOST) {
            g_KeyboardDevice->Acquire();
            break;
        }
        if (FAILED(result) || count == 0)
            break;
        g_KeyQueue.insert(g_KeyQueue.end(), events, events + std::min(count, kKeyboardFetch));
    }
}

// Applies this poll's share of the waiting key events; returns the sequence number of the first
// event left waiting for a later poll (0: none), for the mouse's presses to wait on.
DWORD INP_PollKeyboard() {
    if (!g_KeyboardDevice)
        return 0;
    INP_ReadKeyboard();
    INP_ApplyKeyEvents(false);
    return g_KeyQueue.empty() ? 0 : g_KeyQueue.front().dwSequence;
}

// Loops that run outside the message loop (the credits, key waits, waiting screens) poll input but
// dispatch no window messages: a close of the window is taken here and ends the program through
// the normal shutdown, wherever the poll runs. A quit message taken by the same look (it comes
// whatever the filter) is the same request.
void INP_ServeCloseRequest() {
    MSG message;
    if (PeekMessageA(&message, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE))
        APP_Shutdown();
}

void INP_Release(LPDIRECTINPUTDEVICE* device) {
    if (!*device)
        return;
    (*device)->Unacquire();
    (*device)->Release();
    *device = nullptr;
}

// Creates one device with its format, cooperative level and buffer; false at the first failure
// (the device, when created, is kept for INP_Shutdown).
bool INP_CreateDevice(REFGUID guid, const DIDATAFORMAT* format, HWND window, DWORD cooperation,
                      LPDIRECTINPUTDEVICE* out) {
    if (FAILED(g_DirectInput->CreateDevice(guid, out, nullptr)) || !*out)
        return false;
    if (FAILED((*out)->SetDataFormat(format)))
        return false;
    if (FAILED((*out)->SetCooperativeLevel(window, cooperation)))
        return false;
    return SUCCEEDED(INP_SetBufferSize(*out, format == &c_dfDIKeyboard ? kKeyboardBufferSize : kDeviceBufferSize));
}
}  // namespace

int INP_Init(HINSTANCE instance, HWND window, int width, int height) {
    INP_Trace("INP_Init", "%d,%d", width, height);
    // The state starts clean even when a device cannot be had: the game then runs without input.
    g_InputWidth = width;
    g_InputHeight = height;
    g_MouseX = width / 2;
    g_MouseY = height / 2;
    g_MouseButton = 0;
    g_DoubleClick = 0;
    std::fill(std::begin(g_KeyDown), std::end(g_KeyDown), 0);
    g_PollPressCount = 0;
    g_KeyQueue.clear();
    g_MouseQueue.clear();
    g_MousePressWaited = false;
    g_ClickAge = -1;
    g_ClickX = -1;
    g_ClickY = -1;
    g_ClickButton = -1;
    g_ClickArmed = 0;
    g_MouseReady = false;
    g_KeyboardReady = false;

    if (FAILED(DirectInputCreateA(instance, DIRECTINPUT_VERSION, &g_DirectInput, nullptr)) || !g_DirectInput)
        return 0;
    g_MouseReady =
        INP_CreateDevice(GUID_SysMouse, &c_dfDIMouse, window, DISCL_EXCLUSIVE | DISCL_FOREGROUND, &g_MouseDevice);
    if (!g_MouseReady)
        return 0;
    g_KeyboardReady = INP_CreateDevice(GUID_SysKeyboard, &c_dfDIKeyboard, window,
                                       DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, &g_KeyboardDevice);
    if (!g_KeyboardReady)
        return 0;
    return 1;
}

void INP_Shutdown() {
    INP_Trace("INP_Shutdown");
    INP_Release(&g_MouseDevice);
    INP_Release(&g_KeyboardDevice);
    g_MouseReady = false;
    g_KeyboardReady = false;
    if (g_DirectInput) {
        g_DirectInput->Release();
        g_DirectInput = nullptr;
    }
}

int INP_HasInputDevice() {
    return g_MouseReady || g_KeyboardReady ? 1 : 0;
}

int INP_AcquireMouse() {
    INP_Trace("INP_AcquireMouse");
    return INP_AcquireResult(g_MouseDevice);
}

int INP_AcquireKeyboard() {
    INP_Trace("INP_AcquireKeyboard");
    return INP_AcquireResult(g_KeyboardDevice);
}

int INP_Poll() {
    INP_Trace("INP_Poll");
    g_DoubleClick = 0;
    if (g_ClickAge != -1 && ++g_ClickAge == INP_DOUBLE_CLICK_POLLS + 1)
        g_ClickAge = -1;
    const DWORD oldestKey = INP_PollKeyboard();
    INP_PollMouse(oldestKey);
    INP_ServeCloseRequest();
    return 1;
}

void INP_CatchUpKeys() {
    INP_Trace("INP_CatchUpKeys");
    INP_ReadKeyboard();
    INP_ApplyKeyEvents(true);
}

int INP_GetMouseX() {
    return g_MouseX;
}

int INP_GetMouseY() {
    return g_MouseY;
}

int INP_SetMouseX(int value) {
    g_MouseX = value;
    return 1;
}

int INP_SetMouseY(int value) {
    g_MouseY = value;
    return 1;
}

int INP_GetMouseButton() {
    return g_MouseButton;
}

int INP_SetMouseButton(int value) {
    g_MouseButton = value;
    return 1;
}

int INP_GetDoubleClick() {
    return g_DoubleClick;
}

int INP_IsKeyDown(int scanCode) {
    return (scanCode >= 0 && scanCode < INP_KEY_COUNT) ? g_KeyDown[scanCode] : 0;
}

int INP_SetKeyState(int scanCode, int value) {
    if (scanCode >= 0 && scanCode < INP_KEY_COUNT)
        g_KeyDown[scanCode] = value;
    return 1;
}

int INP_GetPollPresses(int* codes, int max) {
    int n = 0;
    for (int i = 0; i < g_PollPressCount && n < max; ++i)
        codes[n++] = g_PollPresses[i];
    return n;
}

int INP_GetKeyOrder(int first, int end, int* order) {
    first = std::max(first, 0);
    end = std::min(end, INP_KEY_COUNT);
    int presses[INP_KEY_COUNT];
    bool listed[INP_KEY_COUNT] = {};
    int count = 0;
    const int polled = INP_GetPollPresses(presses, INP_KEY_COUNT);
    for (int i = 0; i < polled; ++i)
        if (presses[i] >= first && presses[i] < end && !listed[presses[i]]) {
            listed[presses[i]] = true;
            order[count++] = presses[i];
        }
    for (int code = first; code < end; ++code)
        if (!listed[code])
            order[count++] = code;
    return count;
}

int INP_AnyKeyDown() {
    return std::any_of(std::begin(g_KeyDown), std::end(g_KeyDown), [](int32_t k) { return k != 0; }) ? 1 : 0;
}

void INP_SetCallTrace(void (*trace)(const char* entry)) {
    g_InpTrace = trace;
}
