// The demo install: runs every piece of the data set in turn.
#include "datakit/demo.h"

#include <cstdio>
#include <filesystem>

#include "datakit/bytes.h"
#include "datakit/demo_steps.h"

namespace dk {

namespace {
struct DemoStep {
    const char* what;
    bool (*write)(const std::string& dir);
};
constexpr DemoStep kDemoSteps[] = {
    {"registry", DemoRegistry},
    {"title picture", DemoTitle},
    {"default palette", DemoPalette},
    {"fallback texture", DemoFallbackTexture},
    {"landscape maps", DemoMaps},
    {"waypoints", DemoWaypoints},
    {"models", DemoModels},
    {"effects", DemoEffects},
    {"sounds", DemoSounds},
    {"music", DemoMusic},
    {"interface pictures", DemoInterface},
    {"interface texts", DemoInterfaceText},
    {"movies", DemoMovies},
    {"settings", DemoSettings},
};
// The folders the kit makes in the install (the steps' folders, some packed away by the archives
// later), each below the one before where it is nested.
constexpr const char* kDemoFolders[] = {"data", "data/wp2", "data/mpwp2", "graphics", "movies",
                                        "music", "sounds", "speech"};
}  // namespace

std::string DemoRefusal(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* folder : kDemoFolders) {
        fs::path at(dir);
        for (const fs::path& step : fs::path(folder)) {
            at /= step;
            const fs::file_status status = fs::symlink_status(at, ec);
            // A folder, nothing yet, or a link (which gives way to the kit's folder) are fine.
            if (!fs::exists(status) || fs::is_directory(status) || fs::is_symlink(status)) continue;
            return at.string() + " is not a folder, and the data kit makes a folder there; move it away";
        }
    }
    return "";
}

bool WriteDemo(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "ghoulden-datakit: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    // The archives take only what the steps write: whatever dir already holds (a user's files,
    // other tools' folders and links) stays as it is, but for a link at a path that a step
    // writes, which gives way to the step's file (the file it led to is never written).
    const OutputRoot root(dir);
    DemoPriorFiles prior;
    if (!DemoListPriorFiles(dir, &prior)) {
        std::fprintf(stderr, "ghoulden-datakit: cannot list %s\n", dir.c_str());
        return false;
    }
    for (const DemoStep& step : kDemoSteps) {
        if (!step.write(dir)) {
            std::fprintf(stderr, "ghoulden-datakit: writing the %s failed\n", step.what);
            return false;
        }
    }
    if (!DemoArchives(dir, prior)) {  // last: packs what the steps above wrote
        std::fprintf(stderr, "ghoulden-datakit: writing the archives failed\n");
        return false;
    }
    return true;
}

}  // namespace dk
