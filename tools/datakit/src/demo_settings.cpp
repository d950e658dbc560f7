// The demo install's settings and its input script: the options file (CD music off, so that the
// demo sounds the same without a CD drive), the network options file, and "demo-input.txt", the
// headless demo's tour from the main menu through the level map into a level.
#include <filesystem>
#include <string>

#include "datakit/bytes.h"
#include "datakit/demo_steps.h"
#include "datakit/settings.h"

namespace dk {

bool DemoSettings(const std::string& dir) {
    const std::filesystem::path root(dir);
    OptionsFile options;
    options.cdMusic = 0;
    NetOptionsFile net;
    // The tour. Mouse moves are relative to the pointer's start in the middle of the screen:
    // (100, 310) is the single-player button; on the level map (448, 176) the graveyard's
    // location button and (590, 440) the start button. The level start shows 50 black frames and
    // the loading page, whose key wait Space ends; the level starts the pointer in the middle
    // again. Then the controlled member walks forward and turns (Up, Left), Enter gives control
    // back to the team, a click on the 3D view orders the team there, F2 selects the second
    // member, M swaps the radar for the eyeball and back.
    const std::string input =
        "300 mouse move -220 70\n302 mouse down 0\n303 mouse up 0\n"
        "310 mouse move 348 -134\n312 mouse down 0\n313 mouse up 0\n"
        "320 mouse move 142 264\n322 mouse down 0\n323 mouse up 0\n"
        "400 key down 57\n402 key up 57\n"
        "420 key down 200\n470 key up 200\n475 key down 203\n490 key up 203\n"
        "500 key down 28\n502 key up 28\n"
        "510 mouse move 0 -60\n512 mouse down 0\n513 mouse up 0\n"
        "530 key down 60\n532 key up 60\n"
        "540 key down 50\n542 key up 50\n560 key down 50\n562 key up 50\n";
    return WriteText((root / "data" / "if_op.dat").string(), OptionsFileText(options)) &&
           WriteText((root / "data" / "if_mpop.dat").string(), NetOptionsFileText(net)) &&
           WriteText((root / "demo-input.txt").string(), input);
}

}  // namespace dk
