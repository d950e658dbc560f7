// The sdl backend cannot be watched here (no display), but SDL's offscreen "dummy" video driver
// still lets it open its window, take frames and pump events; this runs that path end to end.
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>

#include <string>
#include <string_view>
#include <vector>

#include "platform_fixture.h"
#include "win32.h"

namespace {
using plattest::HeadlessTest;

LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

class SdlBackendTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("PLATFORM_BACKEND", "sdl", 1);
        testing::internal::CaptureStderr();
        plat::ResetForTests();
        testing::internal::GetCapturedStderr();
        if (plat::CurrentBackend() != plat::Backend::Sdl)
            GTEST_SKIP() << "built without SDL2";
    }
    void TearDown() override {
        setenv("PLATFORM_BACKEND", "headless", 1);
        unsetenv("SDL_VIDEODRIVER");
        HeadlessTest::TearDown(); // closes the SDL window again
    }
};

TEST_F(SdlBackendTest, OpensAWindowShowsFramesAndPumpsEvents) {
    setenv("PLATFORM_FRAMES", "2", 1);
    plat::ResetForTests();
    WNDCLASSEXA cls{};
    cls.lpfnWndProc = Proc;
    cls.lpszClassName = "DirectXShell";
    ASSERT_NE(RegisterClassExA(&cls), 0);
    HWND w = CreateWindowExA(0, "DirectXShell", "Ghoulden", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(plat::CurrentBackend(), plat::Backend::Sdl) << "the dummy driver opened the window";
    EXPECT_TRUE(plat::InteractiveInput());
    std::vector<uint32_t> frame(320 * 240, 0x00336699);
    plat::PresentFrame(frame.data(), 320, 240);
    std::vector<uint32_t> bigger(640 * 480, 0x00FFFFFF);
    plat::PresentFrame(bigger.data(), 640, 480); // a new size makes a new texture
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the frame limit works on every backend";
    EXPECT_EQ(m.message, static_cast<UINT>(WM_CLOSE));
    DispatchMessageA(&m);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(plat::FrameCount(), 2u);
}

// A present in the window waits for the display's next refresh (the dummy display's 60 Hz, which is
// also the rate of a display that gives none: a refresh every 16667 us), so no two frames are shown
// within one refresh. A frame that
// comes late takes the next refresh after it, and the ones it missed are not made up for.
TEST_F(SdlBackendTest, PresentsWaitForTheDisplaysNextRefresh) {
    int64_t now = 1000000;
    std::vector<int64_t> waits; // the microseconds each wait was until
    plat::SetPresentClockForTests([&] { return now; },
                                  [&](int64_t until) {
                                      waits.push_back(until);
                                      now = std::max(now, until);
                                  });
    WNDCLASSEXA cls{};
    cls.lpfnWndProc = Proc;
    cls.lpszClassName = "DirectXShell";
    ASSERT_NE(RegisterClassExA(&cls), 0);
    ASSERT_NE(CreateWindowExA(0, "DirectXShell", "Ghoulden", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    ASSERT_EQ(plat::CurrentBackend(), plat::Backend::Sdl);
    struct Case {
        int64_t drawUs;  // how long the game takes over the frame before it flips
        int64_t shownAt; // the refresh that shows it (the wait's end)
    };
    const Case cases[] = {
        {0, 1016667},     // drawn at once: the next refresh
        {0, 1033334},     //
        {5000, 1050001},  // drawn within the refresh: still its end
        {40000, 1100002}, // late: the first refresh after it (1066668 and 1083335 are gone)
        {16667, 1116669}, // exactly one refresh's work: shown at once, at that refresh
        {16668, 1150003}, // a microsecond more: the refresh after
    };
    std::vector<uint32_t> frame(64 * 48, 0x00336699);
    plat::PresentFrame(frame.data(), 64, 48);
    EXPECT_TRUE(waits.empty()) << "the first frame is shown at once";
    for (const Case& c : cases) {
        waits.clear();
        now += c.drawUs;
        const bool due = now >= c.shownAt;
        plat::PresentFrame(frame.data(), 64, 48);
        EXPECT_EQ(now, c.shownAt) << "drawn in " << c.drawUs << " us";
        EXPECT_EQ(waits.size(), due ? 0u : 1u) << "a wait only while the refresh is still to come";
    }
    plat::SetPresentClockForTests(nullptr, nullptr);
}

TEST_F(SdlBackendTest, NoUsableVideoFallsBackToHeadless) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    WNDCLASSEXA cls{};
    cls.lpfnWndProc = Proc;
    cls.lpszClassName = "DirectXShell";
    RegisterClassExA(&cls);
    testing::internal::CaptureStderr();
    HWND w = CreateWindowExA(0, "DirectXShell", "Ghoulden", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(w, nullptr) << "the window exists even without a screen";
    EXPECT_EQ(plat::CurrentBackend(), plat::Backend::Headless);
    EXPECT_NE(err.find("headless"), std::string::npos) << err;
    const uint32_t black = 0;
    plat::PresentFrame(&black, 1, 1);
    EXPECT_EQ(GetTickCount(), plat::kHeadlessFrameMs) << "virtual time from here on";
}

// SDL is loaded when the sdl backend opens its window or sound device, not with the library: a
// headless process (every test and tool) never maps it and the fifty-odd libraries it brings.
TEST(SdlLoading, ThePlatformLibraryLoadsWithoutSdl) {
    struct Found {
        bool platform = false;
        std::vector<std::string> needed;
    } found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& f = *static_cast<Found*>(data);
            if (!info->dlpi_name || !std::string_view(info->dlpi_name).ends_with("/libplatform.so"))
                return 0;
            f.platform = true;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC)
                    continue;
                const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                ElfW(Addr) strings = 0;
                for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d)
                    if (d->d_tag == DT_STRTAB)
                        strings = d->d_un.d_ptr < info->dlpi_addr ? d->d_un.d_ptr + info->dlpi_addr : d->d_un.d_ptr;
                for (const ElfW(Dyn)* d = dynamic; strings && d->d_tag != DT_NULL; ++d)
                    if (d->d_tag == DT_NEEDED)
                        f.needed.emplace_back(reinterpret_cast<const char*>(strings + d->d_un.d_val));
            }
            return 1;
        },
        &found);
    ASSERT_TRUE(found.platform) << "libplatform.so is not loaded";
    EXPECT_FALSE(found.needed.empty()) << "its needed libraries were not found";
    for (const std::string& name : found.needed)
        EXPECT_EQ(name.find("SDL"), std::string::npos) << name;
}

}  // namespace
