// The interface over the demo install's pictures and texts on a 640 x 480 x 16 headless display:
// the fixture of the tests that draw whole interface frames. GUI_Init has run (the main menu is
// open); the tear-down shuts the interface and the display down again.
#pragma once
#include <gtest/gtest.h>

#include "common/mem.h"
#include "datakit/demo_steps.h"
#include "engine/tests/rnd_display_fixture.h"
#include "shell/inp.h"
#include "ui/gui.h"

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
};
