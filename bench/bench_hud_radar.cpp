// bench_hud_radar: the radar window's draw with 256 radar entries inside its circle (the mapped
// location map, the frame and 256 keyed blips) on the headless 640x480 16-bit display, against
// the same 256 keyed blip blits made directly, in the same run. Prints the window's time as a
// multiple of the direct blits' (below 1.5 wanted).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "run_figures.h"
#include "datakit/demo_steps.h"
#include "engine/rnd_bitmap.h"
#include "engine/rnd_display.h"
#include "engine/rnd_frame.h"
#include "plat.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "win32.h"

namespace {

// Number of radar entries filled in and of blits made per iteration by each benchmark.
constexpr int kEntries = 256;
constexpr int kClasses[4] = {0, 2, 3, 4};  // class 1 is not drawn in single player

// Built once through R(): headless display, demo interface pictures, a freshly built and opened
// radar window and a filled radar view; ready only if the first blip picture loaded.
struct Radar {
    bool ready = false;
    Radar() {
        setenv("PLATFORM_BACKEND", "headless", 1);
        const std::string dir = plat::TempDir() + "/bench_hud_radar";
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        // DemoInterface is given ".", so the pictures are written into this per-benchmark
        // temporary directory.
        if (!dk::DemoInterface("."))
            return;
        WNDCLASSEXA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "BenchHudRadar";
        RegisterClassExA(&cls);
        HWND window = CreateWindowExA(0, "BenchHudRadar", "radar", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                      nullptr, nullptr);
        if (!window || DSP_CreateDevice(window) != 1)
            return;
        IMG_LoadIngameWindows(0);
        GUI_Reset();
        // The GUI and the HUD's window list are cleared before the radar window is built, so the
        // build starts from nothing.
        HUD_ForgetWindows();
        if (HUD_BuildRadarWindow() != 1)
            return;
        GUI_OpenWindow(g_RadarWindow);
        g_RadarView.count = kEntries;
        for (int i = 0; i < kEntries; ++i) {
            // A spiral of entries, every one strictly inside the radius of 50.
            const double a = i * 0.7, r = 4.0 + 44.0 * i / kEntries;
            g_RadarView.entries[i][0] = int(std::lround(r * std::cos(a)));
            g_RadarView.entries[i][1] = kClasses[i % 4];
            g_RadarView.entries[i][2] = int(std::lround(r * std::sin(a)));
        }
        // Copied as is into the view's six mapping values.
        const float mapping[6] = {0, 0, 232, 0, 0, 240};
        for (int k = 0; k < 6; ++k)
            g_RadarView.mapping[k] = mapping[k];
        ready = g_ImgRadarBlips[0][0].bitmap != nullptr;
    }
};

Radar& R() {
    static Radar r;
    return r;
}

void BM_RadarWindow(benchmark::State& state) {
    if (!R().ready) {
        state.SkipWithError("no display or pictures");
        return;
    }
    for (auto _ : state)
        HUD_DrawRadarWindow(g_RadarWindow);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

void BM_DirectBlips(benchmark::State& state) {
    if (!R().ready) {
        state.SkipWithError("no display or pictures");
        return;
    }
    // The window origin is read once, outside the timed loop.
    const int x = GUI_GetWindowX(g_RadarWindow), y = GUI_GetWindowY(g_RadarWindow);
    for (auto _ : state)
        for (int i = 0; i < kEntries; ++i) {
            // Same offsets from the window origin for every entry; e.g. entry 0 (4, 0) lands at (x
            // + 15, y - 25).
            DesignPoint at{float(x + 19 - g_RadarView.entries[i][0]), float(y - 25 - g_RadarView.entries[i][2])};
            DSP_BlitBitmapKeyed(g_ImgRadarBlips[i % 4][i % 7].bitmap, &at, 12, 14);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

BENCHMARK(BM_RadarWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectBlips)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchfig::RunFigures figures;
    benchmark::RunSpecifiedBenchmarks(&figures);
    benchmark::Shutdown();
    const double window = figures.Time("BM_RadarWindow"), direct = figures.Time("BM_DirectBlips");
    // Printed only when both ran; e.g. 90 us against 60 us prints 1.50.
    if (window > 0 && direct > 0)
        std::printf("radar window: %.2f times the direct blits' time (below 1.5 wanted)\n", window / direct);
    return 0;
}
