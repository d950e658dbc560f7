// The effects seen through the renderer: a seeded particle burst, a smoke burst and an explosion
// part-way through its animation, drawn with the data kit's effect pictures on the headless
// display and compared pixel for pixel with golden/effects.png (drawn by this renderer and
// looked at before it was kept). A missing or different picture is written to the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/game_clock.h"
#include "common/mem.h"
#include "common/muf.h"
#include "datakit/demo_steps.h"
#include "engine/rnd_batch.h"
#include "engine/rnd_display.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_state.h"
#include "engine/rnd_texture.h"
#include "frame_golden.h"
#include "plat.h"
#include "tool_test.h"
#include "win32.h"
#include "world/exp.h"
#include "world/game_frame.h"
#include "world/ptc.h"

namespace {

class EffectsPictureTest : public ::testing::Test {
protected:
    std::filesystem::path dir, previous;
    HWND window = nullptr;

    void SetUp() override {
        setenv("PLATFORM_BACKEND", "headless", 1);
        plat::ResetForTests();
        dir = tooltest::FreshTestDir("effectspicture-");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        ASSERT_TRUE(dk::DemoEffects("."));
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "EffectsPicture";
        RegisterClassExA(&windowClass);
        window = CreateWindowExA(0, "EffectsPicture", "effects", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(window, nullptr);
        MUF_Init();
        MEM_ResetTracker();
        ASSERT_EQ(GAME_InitGraphics(window), 0);
    }
    void TearDown() override {
        EXP_FreeAll();
        PTC_ResetPools();
        for (RenderTexture*& t : g_PtcTextures)
            t = nullptr;
        RND_FreeAllTextures();
        g_GameClock = {};
        if (window) {
            DSP_Release(window);
            DestroyWindow(window);
        }
        MUF_CloseAll();
        MEM_FreeAll();
        std::filesystem::current_path(previous);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TEST_F(EffectsPictureTest, ABurstSmokeAndAnExplosion) {
    plat::srand(20261211);
    g_GameClock.nowMs = g_GameClock.previousMs = 100000;
    g_GameClock.gravity = 1000.0f;
    PTC_InitLevel();
    EXP_LoadFrames();
    MTH_MatrixIdentity(&g_ViewMatrix);
    const Vec3 burst = {-40.0f, -10.0f, 150.0f}, up = {0.0f, 1.0f, 0.0f}, side = {0.6f, 0.8f, 0.0f};
    PTC_EmitBurst(&burst, &side, 40, 0);
    PTC_EmitBurst(&burst, &up, 30, 8);
    for (Particle* p = g_PtcActive; p; p = p->next)
        p->deathTime = g_GameClock.nowMs + 5000;
    const Vec3 blast = {120.0f, 20.0f, 900.0f};
    ASSERT_TRUE(EXP_Spawn(1, &blast, 0, -1));
    Matrix34 view;
    MTH_MatrixIdentity(&view);
    for (int frame = 0; frame < 6; ++frame) {
        g_GameClock.previousMs = g_GameClock.nowMs;
        g_GameClock.nowMs += 40;
        const float black[3] = {0.0f, 0.0f, 0.0f};
        RND_SetBackgroundColour(black);
        RND_BeginFrame();
        PTC_UpdateAndDraw(&view);
        RND_FlushBatch();
        EXP_Update();
        RND_FlushBatch();
        RND_EndScene();
        RND_Flip();
    }
    EXPECT_GT(PTC_ActiveCount(), 0);
    EXPECT_GT(g_ExpDrawn, 0);
    pngtest::ExpectGoldenFrame(CAM_GOLDEN_DIR, CAM_ACTUAL_DIR, "effects", pngtest::ShownFrame());
}

// Blood is red on the screen, and bright enough to see, in every display mode the options offer
// (software and hardware device, 8 and 16 bits): a hit's blood jet and a stump's spray drawn
// with the data kit's particle pictures and the install's default palette, read back from the
// shown frame.
TEST_F(EffectsPictureTest, BloodIsRedInEveryDisplayMode) {
    ASSERT_TRUE(dk::DemoPalette("."));
    struct Emitter {
        const char* name;
        void (*emit)(const Vec3* at, const Vec3* direction);
    } const emitters[] = {
        {"blood jet of a hit", [](const Vec3* at, const Vec3* d) { PTC_Emit(at, d, 0.0f); }},
        {"stump spray", [](const Vec3* at, const Vec3* d) { PTC_EmitBurst(at, d, 4, 1); }},
    };
    for (int mode = 0; mode < 8; ++mode) {
        for (const Emitter& e : emitters) {
            SCOPED_TRACE(std::string(e.name) + ", display mode " + std::to_string(mode));
            // The last pictures freed as a level's end frees them, before the mode changes.
            RND_FreeAllTextures();
            APP_SetDisplayMode(mode, 1);
            plat::srand(7);
            g_GameClock.nowMs = g_GameClock.previousMs = 100000;
            g_GameClock.gravity = 0.0f;
            PTC_InitLevel();
            MTH_MatrixIdentity(&g_ViewMatrix);
            const Vec3 at = {0.0f, 0.0f, 120.0f}, up = {0.0f, 1.0f, 0.0f};
            e.emit(&at, &up);
            for (Particle* p = g_PtcActive; p; p = p->next) {
                p->deathTime = g_GameClock.nowMs + 5000;
                p->position = at;  // every particle where it was thrown from, in plain view
                p->velocity = {0.0f, 0.0f, 0.0f};
            }
            // The frame without the particles, then with them: the pixels that differ are theirs.
            // The ground's dark green behind them, so that black in a particle counts as drawn.
            Matrix34 view;
            MTH_MatrixIdentity(&view);
            pngtest::Picture frames[2];
            for (int drawn = 0; drawn < 2; ++drawn) {
                const float ground[3] = {0.1f, 0.25f, 0.1f};
                RND_SetBackgroundColour(ground);
                RND_BeginFrame();
                PTC_UpdateAndDraw(drawn ? &view : nullptr);
                RND_FlushBatch();
                RND_EndScene();
                RND_Flip();
                frames[drawn] = pngtest::ShownFrame();
                ASSERT_GT(frames[drawn].width, 0);
            }
            long lit = 0, red = 0, green = 0, blue = 0;
            for (size_t i = 0; i < frames[1].pixels.size(); ++i) {
                const uint32_t pixel = frames[1].pixels[i];
                if (pixel == frames[0].pixels[i])
                    continue;
                ++lit;
                red += (pixel >> 16) & 0xFF;
                green += (pixel >> 8) & 0xFF;
                blue += pixel & 0xFF;
            }
            EXPECT_GT(lit, 20) << "the particles show";
            EXPECT_GT(red, 2 * green) << "red " << red << ", green " << green << ", blue " << blue;
            EXPECT_GT(red, 2 * blue) << "red " << red << ", green " << green << ", blue " << blue;
            // Drawn at an eighth to seven eighths of the picture's strength, blood still shows
            // on the ground: a burst of squares with black corners reads as a dark cloud.
            EXPECT_GE(red, 36 * lit) << "bright enough to see: mean red " << red / std::max(lit, 1L);
            PTC_ResetPools();
        }
    }
}

}  // namespace
