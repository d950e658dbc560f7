// The interface over the demo install's pictures and texts on a 640 x 480 x 16 headless display:
// the fixture of the tests that draw whole interface frames. GUI_Init has run (the main menu is
// open); the tear-down shuts the interface and the display down again. Its front-end variant
// runs outside a level and can rest the pointer.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "common/match.h"
#include "common/mem.h"
#include "datakit/demo_steps.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_state.h"
#include "engine/tests/rnd_display_fixture.h"
#include "frame_golden.h"
#include "shell/inp.h"
#include "ui/fe_main_menu.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"

class InterfaceFixture : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        ASSERT_TRUE(dk::DemoInterface("."));
        ASSERT_TRUE(dk::DemoInterfaceText("."));
        OpenDisplay(640, 480, 16);
        MEM_ResetTracker();
        INP_SetMouseButton(0);
        ASSERT_EQ(GUI_Init(window), 1);
    }
    void TearDown() override {
        GUI_Shutdown();
        INP_SetMouseButton(0);
        DisplayFixture::TearDown();
    }
    // Draws the interface's windows over a black frame and compares the whole 640 x 480 back
    // buffer (16-bit pixels widened to 8 bits a channel) with the golden picture `name`.
    void ExpectFrame(const std::string& name) {
        const float black[3] = {0, 0, 0};
        RND_SetBackgroundColour(black);
        RND_BeginFrame();
        RND_EndScene();
        GUI_DrawWindows();
        pngtest::Picture p;
        p.width = 640;
        p.height = 480;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t v = PixelOf(g_Rnd.backBuffer, x, y);
                const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                p.pixels.push_back((r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2));
            }
        pngtest::ExpectGoldenFrame(HUD_GOLDEN_DIR, HUD_ACTUAL_DIR, name, p);
    }
};

// The same interface for the tests of the front end's screens: outside a level.
class FrontEndInterfaceFixture : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_Match.inLevel = 0;
    }
    // Rests the pointer at (x, y), its last positions too, so that the frames read no move (off
    // every item, where the point is free of them).
    static void RestPointer(int x, int y) {
        for (int i = 0; i < 3; ++i) {
            g_MouseState.x[i] = x;
            g_MouseState.y[i] = y;
        }
        INP_SetMouseX(x);
        INP_SetMouseY(y);
    }
};
