// The game clock (see clk.h). Tick counts wrap after about 49.7 days: every difference is taken
// modulo 2^32, so a frame that spans the wrap advances by its true length.
#include "world/clk.h"

#include "engine/mdl.h"
#include "common/match.h"
#include "world/ptc.h"
#include "win32.h"

int32_t g_LevelMs = 0;
uint32_t g_ClockStarted = 0;
uint32_t g_ClockSkippedMs = 0;

namespace {
constexpr float kGravity = 1000.0f;

// Casting reinterprets the tick count as signed, so 0xFFFFFFFF becomes -1. The differences in
// CLK_Tick are taken in uint32_t, so the wrap cancels out.
int32_t Wrap(uint32_t ticks) {
    return static_cast<int32_t>(ticks);
}
}  // namespace

void CLK_InitLevel() {
    g_GameClock.gravity = kGravity;
    const DWORD now = GetTickCount();
    g_GameClock.nowMs = Wrap(now);
    g_GameClock.levelStartMs = Wrap(now);
    // With a time base set here, the first tick measures its real gap from the level start instead
    // of a 50 ms frame.
    g_ClockStarted = 1;
    g_ModelShadows = 0;
    g_ModelSmoothLighting = 1;
    PTC_ResetPools();
    MTH_MatrixIdentity(&g_PtcMatrix);
}

void CLK_Tick(const Matrix34* viewMatrix) {
    // previousMs is left unchanged while play is halted, so the first frame after a halt spans the
    // halt. That gap usually passes CLK_MAX_FRAME_MS and is treated as a stall.
    if (APP_IsPlayHalted())
        return;
    const uint32_t now = GetTickCount();
    g_GameClock.previousMs = g_GameClock.nowMs;
    g_GameClock.nowMs = Wrap(now);
    if (!g_ClockStarted) {
        g_ClockStarted = 1;
        g_GameClock.previousMs = Wrap(now - CLK_STALL_FRAME_MS);
        g_GameClock.levelStartMs = g_GameClock.previousMs;
    }
    // For example, a 3000 ms gap sets previousMs to now - 50, adds 2950 to g_ClockSkippedMs, and
    // the frame's delta becomes 50.
    if (const uint32_t gap = now - static_cast<uint32_t>(g_GameClock.previousMs); gap > CLK_MAX_FRAME_MS) {
        g_GameClock.previousMs = Wrap(now - CLK_STALL_FRAME_MS);
        g_ClockSkippedMs += gap - CLK_STALL_FRAME_MS;
    }
    const uint32_t delta = now - static_cast<uint32_t>(g_GameClock.previousMs);
    g_GameClock.deltaMs = Wrap(delta);
    // The sum is added in uint32_t, so that on wrap-around it wraps instead of overflowing a
    // signed value.
    g_LevelMs = Wrap(static_cast<uint32_t>(g_LevelMs) + delta);
    g_GameClock.deltaSeconds = float(g_GameClock.deltaMs) * 0.001f;
    // The particles run after the clock update, so they use this frame's delta.
    PTC_UpdateAndDraw(viewMatrix);
}
