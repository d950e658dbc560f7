// demo-install DIR: writes a fresh demo install into DIR, the same files as ghoulden-datakit DIR,
// copied from this build folder's pristine install. demo-install --pristine: writes the pristine
// install when it is missing or out of date and prints its folder.
#include <cstdio>
#include <cstring>

#include "demo_install.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-install DIR | demo-install --pristine\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--pristine") == 0) {
        const std::string dir = tooltest::PristineDemoInstall();
        if (dir.empty()) return 1;
        std::printf("%s\n", dir.c_str());
        return 0;
    }
    return tooltest::WriteDemoInstall(argv[1]) ? 0 : 1;
}
