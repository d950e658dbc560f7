// The demo level's whole frames: level 0 of a fresh demo install loaded through the game's level
// load with the new campaign's team and run by the game's own frame (update, draw, flip) at
// 640 x 480 x 16 on the headless backend, beside bench_raster's fixed scene drawn in the same run.
// After the run it prints both frame times and the level frame's as a multiple of the scene's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "run_figures.h"
#include "datakit/demo.h"
#include "install.h"
#include "plat.h"
#include "raster_scene.h"

namespace {

void BM_LevelFrame(benchmark::State& state) {
    for (auto _ : state)
        InstallFrame();
    state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RasterScene16(benchmark::State& state) {
    static const benchscene::Scene scene = benchscene::MakeScene();
    benchscene::Canvas canvas(16);
    for (auto _ : state) {
        benchscene::DrawSceneFrame(scene, canvas);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterScene16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::filesystem::path dir = std::filesystem::path(plat::TempDir()) / "bench-level-install";
    std::filesystem::remove_all(dir);
    if (!dk::WriteDemo(dir.string())) {
        std::fprintf(stderr, "bench_level: cannot write the demo install in %s\n", dir.c_str());
        return 1;
    }
    setenv("PLATFORM_BACKEND", "headless", 1);
    setenv("PLATFORM_REGISTRY", (dir / "registry.ini").c_str(), 1);
    for (const char* name : {"PLATFORM_FRAMES", "PLATFORM_INPUT", "PLATFORM_SCREENSHOT", "PLATFORM_AUDIO_OUT"})
        unsetenv(name);
    InstallRun run;
    run.dir = dir.string();
    run.level = 0;
    run.mode = 6;
    if (!InstallStart(run, std::cout))
        return 1;
    benchfig::RunFigures figures;
    benchmark::RunSpecifiedBenchmarks(&figures);
    benchmark::Shutdown();
    InstallStop();
    const double level = figures.Counter("frames", "BM_LevelFrame"), scene = figures.Counter("frames", "BM_RasterScene16");
    if (level > 0 && scene > 0)
        std::printf("level frame %.3f ms, raster scene %.3f ms: a level frame costs %.2f raster scenes\n", 1000.0 / level,
                    1000.0 / scene, scene / level);
    std::filesystem::remove_all(dir);
    return 0;
}
