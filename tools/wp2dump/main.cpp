// wp2dump FILE [MAP]: reads a waypoint file (an archive entry of the install named in the
// registry, or a disk file) with the game's reader and prints its header, markers and waypoints.
// With MAP the landscape map is loaded first and each waypoint shows the surface and ground height
// the game gives it; without, the values stored in the file. Exit status 0 when the file was
// taken; 1 with the game's own fatal text on stderr when the game would refuse it (or MAP cannot
// be loaded); 2 for a wrong command line.
#include <cstdio>

#include "common/mem.h"
#include "common/muf.h"
#include "engine/map_load.h"
#include "world/wp.h"

namespace {

void Dump() {
    std::printf("header version %u markers %u set0 %u set1 %u\n", WP_VERSION, g_WpMarkerCount, g_WpCounts[0],
                g_WpCounts[1]);
    for (uint32_t i = 0; i < g_WpMarkerCount; ++i) {
        const Wp2Marker& m = g_WpMarkers[i];
        std::printf("marker %u type %u flags %u position [%g, %g, %g] wotype %u radius %g reserved %u\n", i, m.type,
                    m.flags, m.x, m.y, m.z, m.woType, m.radius, m.reserved);
    }
    for (int s = 0; s < 2; ++s) {
        for (uint32_t i = 0; i < g_WpCounts[s]; ++i) {
            const Waypoint& w = g_WpSets[s][i];
            std::printf("set %d waypoint %u position [%g, %g, %g] surface %d links [", s, i, w.x, w.y, w.z, w.surface);
            for (int k = 0; k < w.linkCount; ++k) std::printf(k ? ", %d" : "%d", w.links[k]);
            std::printf("]\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: wp2dump FILE [MAP]\n");
        return 2;
    }
    MUF_Init();
    MEM_ResetTracker();
    const bool withMap = argc == 3;
    if (withMap) {
        Matrix34 camera;
        MTH_MatrixIdentity(&camera);
        if (!MAP_LoadMap(&camera, argv[2])) {
            std::fprintf(stderr, "wp2dump: %s: cannot load the map (missing or refused)\n", argv[2]);
            MUF_CloseAll();
            return 1;
        }
    }
    MufStream* stream = MUF_Open(argv[1], "rb");
    const int ok = stream ? WP_ReadStream(stream, withMap ? 1 : 0) : 0;
    MUF_Close(stream);
    int status = 0;
    if (!ok) {
        std::fprintf(stderr, "WP2 File Not found: %s\n", argv[1]);
        status = 1;
    } else {
        Dump();
        if (std::fflush(stdout) != 0) status = 1;
    }
    WP_FreeFile();
    if (withMap) MAP_UnloadMap();
    MUF_CloseAll();
    return status;
}
