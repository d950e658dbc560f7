// bench_effects: one frame of the particle pass over a full pool of 2048 particles, 512 of them
// in front of the camera and the rest behind it, on the headless 640x480 display, against the
// renderer drawing the same 512 quads (two triangles each) directly, in the same run. Prints the
// pass's time as a multiple of the direct draws' (at most 1.5 wanted).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/game_clock.h"
#include "common/mem.h"
#include "common/muf.h"
#include "datakit/demo_steps.h"
#include "engine/rnd_batch.h"
#include "engine/rnd_display.h"
#include "engine/rnd_draw.h"
#include "plat.h"
#include "win32.h"
#include "world/ptc.h"

namespace {

// Number of particles placed in front of the camera; the setup expects to capture 2 * kInView
// triangles (1024), and both benchmarks count this many items per iteration, so their rates
// compare quad for quad.
constexpr int kInView = 512;

// Built once through S() and shared by both benchmarks; ready stays false on any failed step, and
// each benchmark then skips with an error instead of timing a half-built scene.
struct Scene {
    bool ready = false;
    Matrix34 camera;
    std::vector<RenderTriangle> direct;
    Scene() {
        setenv("PLATFORM_BACKEND", "headless", 1);
        const std::string dir = plat::TempDir() + "/bench_effects";
        std::filesystem::create_directories(dir);
        // DemoEffects is given ".", so the demo data is written into this per-benchmark temporary
        // directory.
        std::filesystem::current_path(dir);
        if (!dk::DemoEffects("."))
            return;
        WNDCLASSEXA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "BenchEffects";
        RegisterClassExA(&cls);
        HWND window = CreateWindowExA(0, "BenchEffects", "effects", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                      nullptr, nullptr);
        MUF_Init();
        MEM_ResetTracker();
        if (!window || GAME_InitGraphics(window) != 0)
            return;
        MTH_MatrixIdentity(&camera);
        plat::srand(1);
        // Now and previous are equal and fixed at 1000, and the seed is fixed, so every run starts
        // the particles from the same state.
        g_GameClock.nowMs = g_GameClock.previousMs = 1000;
        g_GameClock.gravity = 1000.0f;
        PTC_InitLevel();
        const Vec3 up = {0.0f, 1.0f, 0.0f};
        // Each call emits one particle; i selects the grid cell and kind i % 8. For i = 33: x = 1
        // * 12 - 190 = -178, y = 1 * 12 - 90 = -78, z = 300 (in view); from i = 512 on, z is -300,
        // behind the camera.
        for (int i = 0; i < PTC_POOL_SIZE; ++i) {
            const bool inView = i < kInView;
            const Vec3 at = {float(i % 32) * 12.0f - 190.0f, float((i / 32) % 16) * 12.0f - 90.0f,
                             inView ? 300.0f : -300.0f};
            PTC_EmitBurst(&at, &up, 1, i % 8);
        }
        for (Particle* p = g_PtcActive; p; p = p->next) {
            // A death time of 1 << 30 keeps every particle alive through any run length, and zero
            // velocity keeps each where it was emitted.
            p->deathTime = 1 << 30;
            p->velocity = {0.0f, 0.0f, 0.0f};
            p->kind = 9;  // not moved: every frame is the same
        }
        // The same quads as the pass makes them, for the direct draws.
        RND_SetTriangleHook([this](const RenderTriangle& t) {
            // Only triangles whose first vertex has positive z are kept, which drops the particles
            // behind the camera.
            if (t.position[0].z > 0.0f)
                direct.push_back(t);
            return 1;
        });
        // This one pass runs with the hook installed, to capture the quads; the hook is removed
        // before timing so the timed passes draw normally.
        PTC_UpdateAndDraw(&camera);
        RND_SetTriangleHook(nullptr);
        // Called here as after each timed iteration, so both benchmarks start from the state this
        // call leaves.
        RND_ResetTextureQueues();
        // Requires 1024 captured triangles (512 quads of two) and a full pool of PTC_POOL_SIZE
        // active particles.
        ready = direct.size() == size_t(2 * kInView) && PTC_ActiveCount() == PTC_POOL_SIZE;
    }
};

Scene& S() {
    static Scene s;
    return s;
}

void BM_ParticlePass(benchmark::State& state) {
    if (!S().ready) {
        state.SkipWithError("no display or particles");
        return;
    }
    for (auto _ : state) {
        PTC_UpdateAndDraw(&S().camera);
        RND_ResetTextureQueues();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInView);
}

void BM_DirectQuads(benchmark::State& state) {
    if (!S().ready) {
        state.SkipWithError("no display or particles");
        return;
    }
    for (auto _ : state) {
        // The loop variable is a copy, so passing its address to RND_DrawTriangle cannot change
        // the stored list.
        for (RenderTriangle t : S().direct)
            RND_DrawTriangle(&t);
        RND_ResetTextureQueues();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInView);
}

BENCHMARK(BM_ParticlePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectQuads)->Unit(benchmark::kMicrosecond);

// Records each successful iteration run's adjusted real time by name while printing as the console
// reporter does; Ratio reads the two times after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Ratio() const {
        auto w = times_.find("BM_ParticlePass"), d = times_.find("BM_DirectQuads");
        // Prints only when both times exist and the direct one is positive; e.g. 300 us against
        // 240 us prints 1.25.
        if (w != times_.end() && d != times_.end() && d->second > 0)
            std::printf("particle pass: %.2f times the direct quads' time (at most 1.5 wanted)\n",
                        w->second / d->second);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Called after RunSpecifiedBenchmarks, since the times are only recorded while the benchmarks
    // report.
    reporter.Ratio();
    benchmark::Shutdown();
    return 0;
}
