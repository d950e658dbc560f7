// worldsim: worldsim [--frames N] SCENARIO runs the scenario headless and prints each frame;
// worldsim install DIR [--level N] [--frames N] [--mode M] runs a level of an installed game.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "install.h"
#include "scenario.h"

namespace {

// main calls this only when argc is at least 3, so argv[2] is DIR; options are read from argv[3].
// A flag with no value after it is reported as unknown, and atoi turns a non-number into 0 (e.g.
// "--level x" selects level 0).
int InstallMain(int argc, char** argv) {
    InstallRun run;
    run.dir = argv[2];
    for (int i = 3; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--level") == 0 && hasValue) {
            run.level = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
            run.frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--mode") == 0 && hasValue) {
            run.mode = std::atoi(argv[++i]);
        } else {
            std::cerr << "worldsim: unknown argument " << argv[i] << " (see --help)\n";
            return 2;
        }
    }
    // Bounds are checked after all options are read.
    if (run.level < 0 || run.level > 16 || run.frames < 0 || run.mode < 0 || run.mode > 7) {
        std::cerr << "worldsim: level 0..16, frames from 0, mode 0..7 (see --help)\n";
        return 2;
    }
    return RunInstall(run, std::cout);
}

}  // namespace

// "install" alone, with no DIR, skips this branch, so "install" is then taken as the scenario
// path.
int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "install") == 0)
        return InstallMain(argc, argv);
    const char* path = nullptr;
    // -1 means no --frames was given, so the scenario keeps its own frame count.
    int frames = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kScenarioHelp << "\n" << kInstallHelp;
            return 0;
        }
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
            continue;
        }
        // Any other dash word, or a second path, is rejected.
        if (argv[i][0] == '-' || path) {
            std::cerr << "worldsim: unknown argument " << argv[i] << " (see --help)\n";
            return 2;
        }
        path = argv[i];
    }
    if (!path) {
        std::cerr << "usage: worldsim [--frames N] SCENARIO (see --help)\n";
        return 2;
    }
    std::ifstream in(path);
    if (!in) {
        std::cerr << "worldsim: cannot open " << path << "\n";
        return 2;
    }
    Scenario scenario;
    std::string error;
    if (!ReadScenario(in, &scenario, &error)) {
        std::cerr << "worldsim: " << path << ": " << error << "\n";
        return 2;
    }
    // A negative --frames value also leaves the scenario's own count in place.
    if (frames >= 0)
        scenario.frames = frames;
    // A waypoint file lies beside the scenario.
    if (!scenario.waypoints.empty())
        scenario.waypoints = (std::filesystem::absolute(path).parent_path() / scenario.waypoints).string();
    RunScenario(scenario, std::cout);
    return 0;
}
