// World frames of the demo level-0 landscape and waypoints (written by the data kit, headless, on
// the world harness), populated by the game's own population code, in one run: (a) 4 team members
// and 56 zombies, the full NPC pool, running every handler, the AI tick with its movement and the
// radar fill; (b) the same characters with update handlers that do nothing and no AI tick, the
// plain loop over the world; (c) the full world with 4 members and 6 zombies. After the run it
// prints the world frames per second of each (the median of its repetitions), the ratio a/b, and
// the cost per character-frame of (a) and (c) with their ratio (the throttled target search keeps
// the cost per character linear).
//
// The team members are not targets (the zombies look for them all the same, but never catch
// one), so that every frame of a long run does the same kind of work. They are set up as a level
// start sets them up (model, skins, "stand"): a member without a model has no animation and
// never moves, costs next to nothing, and, being 4 of the 10 characters of (c) but 4 of the 60 of
// (a), would make the cost per character-frame compare 6 working characters in 10 with 56 in 60.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <vector>

#include "common/game_clock.h"
#include "common/calltrace.h"
#include "datakit/map_demo.h"
#include "datakit/map_zlm.h"
#include "datakit/waypoints.h"
#include "engine/map_load.h"
#include "engine/rnd_trace.h"
#include "run_figures.h"
#include "shell/snd.h"
#include "ui/hud_records.h"
#include "world/act.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_radar.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/wp.h"
#include "world_harness.h"

namespace {

constexpr int kMembers = 4;
constexpr int32_t kFrameMs = 20;
// The character ids of the team: a team of four a campaign level starts with.
constexpr std::array<int, kMembers> kTeam = {49, 46, 42, 23};

void BenchNothing(Bod*, void*) {}

// A fresh world of the demo level 0 with the team and this many zombies; busy: the game's
// handlers and the AI, else handlers that do nothing and an empty AI list.
void BenchWorld(int zombies, bool busy) {
    WH_Reset();
    TRC_TraceEnable(false);
    SND_SetCallTrace(nullptr);
    RND_SetCallTrace(nullptr);
    GAME_SetCallTrace(nullptr);
    for (const char* model : kActModelFiles) WH_WriteCharacterBody(model);
    for (const char* skin : kActSkinFiles)
        if (skin) WH_WriteSkin(skin);
    dk::WriteZlm("bench_level0.zlm", dk::DemoMapData());
    MAP_LoadMap(nullptr, "bench_level0.zlm");
    WH_EnterLevel(0);
    // The demo waypoints, the markers replaced: the team at its starts, the zombies on a grid over
    // the landscape.
    dk::WpFile file = dk::DemoWaypointFile();
    std::vector<dk::WpMarker> markers;
    for (const dk::WpMarker& m : file.markers)
        if (m.type == 1) markers.push_back(m);
    for (int i = 0; i < zombies; ++i) {
        dk::WpMarker m;
        m.type = 3;
        m.x = 100.0f + float(i % 8) * 180.0f;
        m.z = 500.0f + float(i / 8) * 140.0f;
        m.y = m.x / 16.0f;
        markers.push_back(m);
    }
    file.markers = markers;
    const std::vector<uint8_t> bytes = dk::WaypointBytes(file);
    WP_LoadImage(bytes.data(), bytes.size(), 1);
    ACT_CreatePlayerBods();
    ACT_CreateNpcBods();
    // The members as a level start sets them up: model, skins, "stand", full health.
    for (int i = 0; i < kMembers; ++i)
        if (g_PlayerBods[i])
            GAME_SetupPlayerCharacter(g_PlayerBods[i], kTeam[size_t(i)], 100, nullptr, GAME_ANGLE_STEP);
    AI_BuildPopulation("bench", 0);
    g_FocusBod = g_PlayerBods[0];
    g_FocusAiMode = 1;
    for (AICharacter* ai = g_AiList; ai; ai = ai->next)
        if (ai->kind == AI_KIND_MEMBER) ai->targetable = 0;
    if (busy) return;
    static std::array<BodHandler, ACT_ACTION_COUNT> nothing;
    nothing.fill(&BenchNothing);
    for (AICharacter* ai = g_AiList; ai; ai = ai->next) {
        static_cast<BodControl*>(ai->bod->control)->actionTable = nothing.data();
        ai->bod->hook = nullptr;
    }
    g_AiList = nullptr;
}

// One world frame: the clock, every bod's handler, the AI tick, the radar.
void BenchFrame() {
    WH_AdvanceTicks(uint32_t(kFrameMs));
    g_GameClock.previousMs = g_GameClock.nowMs;
    g_GameClock.nowMs += kFrameMs;
    g_GameClock.deltaMs = kFrameMs;
    GAME_UpdateWorld();
    AI_Tick();
    BOD_FillRadar(&g_HudState);
}

void BenchRun(benchmark::State& state, int zombies, bool busy) {
    BenchWorld(zombies, busy);
    // A few seconds first, so that the zombies are about their business.
    for (int i = 0; i < 150; ++i) BenchFrame();
    for (auto _ : state) BenchFrame();
    state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    WP_FreeFile();
    WH_Release();
}

void BM_WorldFull(benchmark::State& state) {
    BenchRun(state, 56, true);
}
void BM_WorldIdleHandlers(benchmark::State& state) {
    BenchRun(state, 56, false);
}
void BM_WorldTen(benchmark::State& state) {
    BenchRun(state, 6, true);
}

BENCHMARK(BM_WorldFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldIdleHandlers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldTen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Five repetitions of each case, interleaved at random, and the median of each: the machine is
    // shared, and a burst of load during one case would otherwise move the scaling figure. Flags on
    // the command line come after these and win.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions, interleave});
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchfig::RunFigures figures;
    benchmark::RunSpecifiedBenchmarks(&figures);
    benchmark::Shutdown();
    const double full = figures.Counter("frames", "BM_WorldFull");
    const double idle = figures.Counter("frames", "BM_WorldIdleHandlers");
    const double ten = figures.Counter("frames", "BM_WorldTen");
    if (full <= 0 || idle <= 0 || ten <= 0) return 0;
    std::printf("world frames per second: (a) 60 characters %.0f, (b) idle handlers %.0f, (c) 10 characters %.0f\n",
                full, idle, ten);
    std::printf("(a) costs %.2f times (b)\n", idle / full);
    const double perA = 1e6 / full / 60.0, perC = 1e6 / ten / 10.0;
    std::printf("per character-frame: (a) %.3f us, (c) %.3f us; 60 characters cost %.2f times 10 per character "
                "(at most 1.5 wanted)\n",
                perA, perC, perA / perC);
    return 0;
}
