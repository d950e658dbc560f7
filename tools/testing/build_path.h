// Files of the build that a test program (or a tool built for the tests) opens or runs: the programs
// and libraries it starts, the golden pictures of the source tree, the folders it writes into. Each
// is compiled in as a path relative to the build folder (gx_build_paths in cmake/helpers.cmake turns
// `TOOL_PATH=$<TARGET_FILE:tool>` into `TOOL_PATH=GxBuildPath("bin/tool")`) and made absolute at run
// time from the program's own location: every program lands in <build>/bin. So the compiled code
// carries no absolute path, and two clones of the tree in different folders compile it alike, which
// lets the compiler cache answer one clone's compiles from the other's.
#pragma once

#include <limits.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

// The absolute path of RELATIVE (relative to the build folder). The text lives as long as the
// program, as the string literal it replaces did.
inline const char* GxBuildPath(const char* relative) {
    static const std::string root = [] {
        char exe[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("./bin/program");
        for (int up = 0; up < 2; ++up) {  // <build>/bin/program -> <build>
            const size_t slash = dir.rfind('/');
            dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
        }
        return dir.empty() ? std::string("/") : dir;
    }();
    static std::mutex mutex;
    static std::set<std::string> paths;
    const std::lock_guard<std::mutex> lock(mutex);
    return paths.insert(root + "/" + relative).first->c_str();
}
