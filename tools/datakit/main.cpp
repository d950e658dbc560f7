// ghoulden-datakit DIR: writes the demo install into DIR.
#include <cstdio>
#include <string>

#include "datakit/demo.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ghoulden-datakit DIR\n");
        return 2;
    }
    // A file of the user's where the kit makes a folder: refused before anything is written.
    if (const std::string refused = dk::DemoRefusal(argv[1]); !refused.empty()) {
        std::fprintf(stderr, "ghoulden-datakit: %s\n", refused.c_str());
        return 2;
    }
    if (!dk::WriteDemo(argv[1])) return 1;
    std::printf("demo data written to %s\n", argv[1]);
    return 0;
}
