// Waypoint files: the input is the file, read as the level start reads it (through the archive
// layer, the name's extension replaced) and as an image; a taken file must hold its counts and
// links in range, and an agent wandering and searching over it must stay inside its sets.
#include <cstdlib>

#include "common/mem.h"
#include "common/muf.h"
#include "fuzz_support.h"
#include "registry.h"
#include "world/wp.h"

namespace {
void CheckLoaded() {
    if (!g_WpLoaded) return;
    if (g_WpMarkerCount > uint32_t(WP_MARKERS_MAX)) std::abort();
    for (int s = 0; s < 2; ++s)
        for (uint32_t i = 0; i < g_WpCounts[s]; ++i) {
            const Waypoint& w = g_WpSets[s][i];
            if (w.linkCount < 0 || w.linkCount > WP_LINKS_MAX) std::abort();
            for (int k = 0; k < w.linkCount; ++k)
                if (w.links[k] < 0 || uint32_t(w.links[k]) >= g_WpCounts[s]) std::abort();
        }
}

void Walk(uint32_t mode, int set) {
    PathAgent agent;
    WP_ResetAgent(&agent);
    agent.mode = mode;
    agent.destX = 100.0f;
    if (WP_StartAgent(&agent, set, 0) != 0) std::abort();
    for (int i = 0; i < 64; ++i) {
        const int r = WP_StepAgent(nullptr, &agent);
        if (r == 1 || r == 3 || r == 5) break;
        if (agent.start && (agent.start < g_WpSets[set] || agent.start >= g_WpSets[set] + g_WpCounts[set]))
            std::abort();
    }
    WP_FreeNodes(&agent);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        plat::SetRegistryPath(fz::Scratch() + "/registry.ini");
        MEM_ResetTracker();
        return true;
    }();
    (void)ready;
    WP_LoadImage(data, size, 0);
    CheckLoaded();
    if (!fz::Put("fuzz.wp2", data, size)) return 0;
    g_MufReady = 1;
    WP_ReadFile("fuzz.txt", 0);
    CheckLoaded();
    if (g_WpLoaded) {
        Walk(0, 0);
        Walk(1, 1);
    }
    WP_FreeFile();
    return 0;
}
