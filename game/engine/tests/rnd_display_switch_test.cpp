// The options' display modes: the probe's table on machines with and without a 3D card and with
// fewer modes, and the switch: the device kind, the mode (and its fall back), the chosen level's
// palette through the hook, square textures, the fog option, and modes outside 0..7.
#include <string>
#include <vector>

#include "engine/rnd_clip.h"
#include "engine/rnd_display.h"
#include "engine/rnd_options.h"
#include "engine/rnd_state.h"
#include "engine/rnd_view.h"
#include "rnd_display_fixture.h"

namespace {

class DisplaySwitchTest : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        saved_ = g_DisplayModeHooks;
    }
    void TearDown() override {
        g_DisplayModeHooks = saved_;
        for (int32_t& usable : g_DisplayModeUsable)
            usable = 1;
        RND_SetTextureShrink(0);
        DisplayFixture::TearDown();
    }
    static std::vector<int32_t> Usable() {
        return std::vector<int32_t>(g_DisplayModeUsable, g_DisplayModeUsable + 8);
    }
    DisplayModeHooks saved_{};
};

TEST_F(DisplaySwitchTest, TheProbeTestsBothDevices) {
    plat::DisplayDriverSpec software;  // one driver without a HAL device
    software.halDevice = false;
    plat::DisplayDriverSpec few = software;
    few.modes = {{640, 480, 16}, {320, 240, 8}};
    const struct {
        const char* name;
        std::vector<plat::DisplayDriverSpec> drivers;
        std::vector<int32_t> usable;
    } cases[] = {
        // The HAL device reports no 8-bit mode.
        {"a 3D display", plat::DefaultDisplayDrivers(), {1, 0, 1, 1, 1, 0, 1, 1}},
        // Without a HAL device the hardware probe runs on the software device again.
        {"no 3D", {software}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"two modes, no 3D", {few}, {1, 1, 0, 0, 0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        plat::SetDisplayDrivers(c.drivers);
        ASSERT_EQ(DSP_CreateDevice(window), 1) << c.name;
        APP_ProbeDisplayModes();
        EXPECT_EQ(Usable(), c.usable) << c.name;
        DSP_Release(window);
    }
}

TEST_F(DisplaySwitchTest, TheSwitchSetsTheModePaletteViewAndFog) {
    static int fog = 0;
    static const char* palette = nullptr;
    g_DisplayModeHooks = {[] { return palette; }, [] { return fog; }};
    OpenDisplay(640, 480, 16);
    const struct {
        int mode;
        int fogOn;
        const char* palette;
        int width, height, bits;
        const char* paletteAfter;
    } cases[] = {
        {2, 1, "graphics\\maps\\grave.bin", 320, 240, 16, "graphics\\maps\\grave.bin"},
        {6, 0, nullptr, 640, 480, 16, "graphics\\maps\\grave.bin"},  // no level palette: kept
        {3, 0, "graphics\\maps\\town.bin", 320, 240, 16, "graphics\\maps\\town.bin"},
        {7, 1, nullptr, 640, 480, 16, "graphics\\maps\\town.bin"},
    };
    for (const auto& c : cases) {
        fog = c.fogOn;
        palette = c.palette;
        APP_SetDisplayMode(c.mode, 1);
        EXPECT_EQ(g_DspWidth, c.width) << c.mode;
        EXPECT_EQ(g_DspHeight, c.height) << c.mode;
        EXPECT_EQ(g_DspBitsPerPixel, c.bits) << c.mode;
        EXPECT_EQ(g_DisplayScreenWidth, c.width) << c.mode;
        EXPECT_EQ(RND_IsHardwareDevice(), c.mode & 1) << c.mode;
        // Square textures go with the hardware device only.
        EXPECT_EQ(RND_GetTextureShrink(), c.mode & 1) << c.mode;
        EXPECT_STREQ(DSP_GetPaletteFileName(), c.paletteAfter) << c.mode;
        EXPECT_EQ(g_RndFogEnabled, c.fogOn) << c.mode;
        EXPECT_FLOAT_EQ(g_RndFogStart, c.fogOn ? 2000.0f : 2500.0f) << c.mode;
    }
    // Outside 0..7 nothing changes.
    APP_SetDisplayMode(8, 1);
    APP_SetDisplayMode(-1, 1);
    EXPECT_EQ(g_DspWidth, 640);
    EXPECT_EQ(RND_IsHardwareDevice(), 1);
}

TEST_F(DisplaySwitchTest, AModeTheDriverLacksFallsBackTo640x480x16) {
    plat::DisplayDriverSpec only = plat::DefaultDisplayDrivers().front();
    only.modes = {{640, 480, 16}, {640, 480, 8}};
    plat::SetDisplayDrivers({only});
    OpenDisplay(640, 480, 8);
    APP_SetDisplayMode(2, 1);
    EXPECT_EQ(g_DspWidth, 640);
    EXPECT_EQ(g_DspBitsPerPixel, 16);
}

// A view made smaller in the menus' mode, then a switch as the level's end and start make them:
// to the same mode (nothing is set again, the smaller viewport stays), to the other size, or to the
// other device (a new display, its viewport the whole mode). The view size the renderer scales
// from is the viewport's, so the enlarge key brings back the whole mode and the shrink key halves
// what is shown.
TEST_F(DisplaySwitchTest, AViewMadeSmallerKeepsItsSizeWithItsViewport) {
    const struct {
        const char* name;
        int mode;
        uint32_t width, viewWidth;  // of the mode, of the viewport after the switch
    } cases[] = {
        {"the same mode", 7, 640, 320},
        {"another size", 3, 320, 320},
        {"another device", 6, 640, 640},
    };
    auto viewport = [] {
        D3DVIEWPORT2 v{};
        v.dwSize = sizeof v;
        EXPECT_EQ(g_Rnd.viewport->GetViewport2(&v), D3D_OK);
        return v;
    };
    OpenDisplay(640, 480, 16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        APP_SetDisplayMode(7, 1);
        if (viewport().dwWidth != 640u) {
            ASSERT_EQ(RND_SetViewScale(2.0f), 1);
        }
        ASSERT_EQ(viewport().dwWidth, 640u);
        ASSERT_EQ(RND_SetViewZoom(2.0f), 1);
        ASSERT_EQ(viewport().dwWidth, 320u);

        APP_SetDisplayMode(c.mode, 1);
        ASSERT_EQ(g_DspWidth, int32_t(c.width));
        EXPECT_EQ(viewport().dwWidth, c.viewWidth);
        // Enlarge: back to the whole mode, or refused when the view is whole already.
        EXPECT_EQ(RND_SetViewScale(2.0f), c.viewWidth < c.width ? 1 : 0);
        EXPECT_EQ(viewport().dwWidth, c.width);
        // Shrink: half the mode.
        EXPECT_EQ(RND_SetViewZoom(2.0f), 1);
        EXPECT_EQ(viewport().dwWidth, c.width / 2);
        EXPECT_EQ(g_Rnd.clipRect.right - g_Rnd.clipRect.left, LONG(c.width / 2));
    }
}

}  // namespace
