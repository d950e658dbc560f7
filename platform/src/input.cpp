// The raw input queue between the backend and the DirectInput layer, and the held state of every
// key that the asynchronous key query answers from (see plat_input.h). Keys pressed with Alt held
// are also posted to the main window as system key messages.
#include <array>
#include <deque>
#include <mutex>

#include "dinput.h"
#include "internal.h"
#include "plat_input.h"

namespace plat {
namespace {
struct InputQueue {
    std::mutex lock;
    std::deque<InputEvent> events;
    std::array<bool, 256> held{};
};
InputQueue& Q() {
    static InputQueue* q = new InputQueue; // never destroyed: usable from exit handlers
    return *q;
}
}  // namespace

namespace {
constexpr uint8_t kLeftAlt = 0x38, kRightAlt = 0xB8;

// The virtual key of a DirectInput scan code, for the keys a system key message names; 0 for
// the others.
UINT VirtualKeyOf(uint8_t scanCode) {
    static constexpr char kRows[][11] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static constexpr uint8_t kRowStart[] = {0x02, 0x10, 0x1E, 0x2C};
    for (size_t row = 0; row < 4; ++row)
        for (size_t i = 0; kRows[row][i]; ++i)
            if (scanCode == kRowStart[row] + i)
                return UINT(kRows[row][i]);
    if (scanCode >= 0x3B && scanCode <= 0x44)
        return VK_F1 + (scanCode - 0x3B);  // F1-F10
    switch (scanCode) {
    case 0x57: return VK_F11;
    case 0x58: return VK_F12;
    case kLeftAlt: case kRightAlt: return VK_MENU;
    case 0x01: return VK_ESCAPE;
    case 0x0F: return VK_TAB;
    case 0x1C: case 0x9C: return VK_RETURN;
    case 0x39: return VK_SPACE;
    default: return 0;
    }
}
}  // namespace

void PushInput(const InputEvent& event) {
    const bool key = event.kind == InputKind::KeyDown || event.kind == InputKind::KeyUp;
    bool altHeld = false;
    {
        InputQueue& q = Q();
        std::lock_guard<std::mutex> guard(q.lock);
        if (key) {
            altHeld = q.held[kLeftAlt] || q.held[kRightAlt];  // before this event
            q.held[event.scanCode] = event.kind == InputKind::KeyDown;
        }
        if (q.events.size() >= kInputQueueLimit)
            q.events.pop_front();
        q.events.push_back(event);
    }
    // As on Windows, a key pressed or released while Alt is held (Alt itself included) is also a
    // system key message to the window; its default handling closes the window on Alt+F4.
    const bool altKey = event.scanCode == kLeftAlt || event.scanCode == kRightAlt;
    if (!key || !(altHeld || (altKey && event.kind == InputKind::KeyDown)))
        return;
    const UINT virtualKey = VirtualKeyOf(event.scanCode);
    HWND main = detail::MainWindow();
    if (!virtualKey || !main)
        return;
    const bool up = event.kind == InputKind::KeyUp;
    // Repeat count 1, the scan code, the extended-key flag, the context code (Alt held), and for a
    // release the previous state and the transition flags.
    const LPARAM flags = LPARAM(1) | LPARAM(event.scanCode & 0x7F) << 16 | LPARAM((event.scanCode & 0x80) != 0) << 24 |
                         LPARAM(!(altKey && up)) << 29 | LPARAM(up) << 30 | LPARAM(up) << 31;
    PostMessageA(main, up ? WM_SYSKEYUP : WM_SYSKEYDOWN, virtualKey, flags);
}

std::vector<InputEvent> DrainInput() {
    InputQueue& q = Q();
    std::lock_guard<std::mutex> guard(q.lock);
    std::vector<InputEvent> out(q.events.begin(), q.events.end());
    q.events.clear();
    return out;
}

void ClearInput() {
    InputQueue& q = Q();
    std::lock_guard<std::mutex> guard(q.lock);
    q.events.clear();
    q.held.fill(false);
}

bool IsKeyHeld(uint8_t scanCode) {
    InputQueue& q = Q();
    std::lock_guard<std::mutex> guard(q.lock);
    return q.held[scanCode];
}

}  // namespace plat

namespace {
// Virtual keys to the scan codes that stand for them.
struct VirtualKey {
    int vk;
    uint8_t scanCodes[2];  // 0: none
};
constexpr VirtualKey kVirtualKeys[] = {
    {VK_SHIFT, {0x2A, 0x36}},  // left and right Shift
    {VK_END, {0xCF, 0}},
    {VK_HOME, {0xC7, 0}},
};
}  // namespace

PLATAPI int16_t GetAsyncKeyState(int virtualKey) {
    for (const VirtualKey& k : kVirtualKeys)
        if (k.vk == virtualKey) {
            for (uint8_t code : k.scanCodes)
                if (code && plat::IsKeyHeld(code))
                    return int16_t(0x8000);
            return 0;
        }
    return 0;
}

namespace plat {

}  // namespace plat
