// The options' display modes 0..7: which of them this machine offers (probed once at start-up on
// the software and then the hardware device) and the switch to one of them, with the device kind,
// the chosen level's 8-bit palette, texture shrinking, the view and the fog that go with it.
#include "common/calltrace.h"
#include "engine/rnd_clip.h"
#include "engine/rnd_display.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_mode.h"
#include "engine/rnd_options.h"
#include "engine/rnd_projection.h"
#include "engine/rnd_state.h"
#include "engine/rnd_states.h"

int32_t g_DisplayModeUsable[8] = {1, 1, 1, 1, 1, 1, 1, 1};
int32_t g_DisplayScreenWidth = 640;
int32_t g_DisplayScreenHeight = 480;

namespace {

struct OptionMode {
    int width, height, depth;
};
// By mode >> 1; bit 0 of the mode picks the hardware device.
constexpr OptionMode kOptionModes[4] = {{320, 240, 8}, {320, 240, 16}, {640, 480, 8}, {640, 480, 16}};
// The probe's order on each device: 320 x 240 x 8, 640 x 480 x 8, 320 x 240 x 16, 640 x 480 x 16.
constexpr int kProbeOrder[4] = {0, 4, 2, 6};

constexpr float kSwitchNear = 100.0f, kSwitchFar = 2500.0f, kSwitchFieldOfView = 0.6283f;
constexpr float kFogNear = 2000.0f, kFogFar = 2500.0f;

void ProbeDevice(HWND window, int hardware) {
    RND_SetHardwareAllowed(hardware);
    if (!DSP_CreateDevice(window))
        return;
    for (int mode : kProbeOrder) {
        const OptionMode& m = kOptionModes[mode >> 1];
        g_DisplayModeUsable[mode + hardware] = RND_IsDisplayModeSupported(m.width, m.height, m.depth) ? 1 : 0;
    }
}

}  // namespace

void APP_ProbeDisplayModes() {
    TRC_Trace("APP_ProbeDisplayModes");
    for (int32_t& usable : g_DisplayModeUsable)
        usable = 0;
    HWND window = g_DspWindow;
    DSP_Release(window);
    ProbeDevice(window, 0);
    // A device is made on a released display only.
    DSP_Release(window);
    ProbeDevice(window, 1);
}

void APP_SetDisplayMode(int mode, int forceNewDevice) {
    TRC_Trace("APP_SetDisplayMode", "%d,%d", mode, forceNewDevice);
    if (mode < 0 || mode > 7)
        return;
    const int hardware = mode & 1;
    const OptionMode& m = kOptionModes[mode >> 1];
    HWND window = g_DspWindow;
    if (RND_IsHardwareDevice() != hardware) {
        DSP_Release(window);
        RND_SetHardwareAllowed(hardware);
        DSP_CreateDevice(window);
    }
    const int set = forceNewDevice ? RND_SetDisplayMode(m.width, m.height, m.depth)
                                   : RND_SetDisplayModeEx(m.width, m.height, m.depth, 1);
    if (!set)
        RND_SetDisplayMode(640, 480, 16);
    if (g_DisplayModeHooks.chosenLevelPalette)
        if (const char* palette = g_DisplayModeHooks.chosenLevelPalette())
            DSP_SetPaletteFileName(palette);
    RND_SetTextureShrink(hardware);
    g_DisplayScreenWidth = int32_t(RND_GetScreenWidth());
    g_DisplayScreenHeight = int32_t(RND_GetScreenHeight());
    LND_SetViewProjection(kSwitchNear, kSwitchFar, kSwitchFar, kSwitchFieldOfView,
                          RND_ScaleByAspect(kSwitchFieldOfView));
    const bool fog = g_DisplayModeHooks.fogOption && g_DisplayModeHooks.fogOption();
    RND_SetFogStart(fog ? kFogNear : kFogFar);
    RND_SetFogEnabled(fog ? 1 : 0);
    for (int frame = 0; frame < 2; ++frame) {
        RND_ClearScreen();
        RND_Flip();
    }
}
