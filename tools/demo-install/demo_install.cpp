// Copies of one pristine demo install. The pristine install is written by the data kit into a
// folder of its own and renamed into place whole, so a reader never sees half of one; a stamp file
// inside it dates it, and a program linked after that date writes it again.
#include "demo_install.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "datakit/demo.h"
#include "datakit/demo_steps.h"

namespace tooltest {
namespace {
namespace fs = std::filesystem;

constexpr char kStamp[] = ".demo-install-stamp";

bool Current(const fs::path& pristine) {
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(pristine / kStamp, ec);
    if (ec) return false;
    const fs::file_time_type built = fs::last_write_time(fs::read_symlink("/proc/self/exe", ec), ec);
    return !ec && written >= built;
}

bool WritePristine(const fs::path& pristine) {
    std::error_code ec;
    const std::string tag = "." + std::to_string(getpid());
    const fs::path fresh = pristine.string() + ".new" + tag, old = pristine.string() + ".old" + tag;
    fs::remove_all(fresh, ec);
    if (!dk::WriteDemo(fresh.string()) || !(std::ofstream(fresh / kStamp) << "written by demo-install\n")) {
        fs::remove_all(fresh, ec);
        return false;
    }
    fs::rename(pristine, old, ec);  // nothing there is fine
    fs::rename(fresh, pristine, ec);
    if (ec) {
        // Another process put its own in place meanwhile: the same files.
        fs::remove_all(fresh, ec);
    }
    fs::remove_all(old, ec);
    return fs::exists(pristine / kStamp, ec);
}

}  // namespace

std::string PristineDemoInstall() {
    const fs::path pristine = DEMO_PRISTINE_DIR;
    if (Current(pristine) || WritePristine(pristine)) return pristine.string();
    std::fprintf(stderr, "demo-install: cannot write the pristine install %s\n", pristine.c_str());
    return {};
}

bool WriteDemoInstall(const std::string& dir) {
    const std::string pristine = PristineDemoInstall();
    if (pristine.empty()) return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const fs::directory_entry& e : fs::directory_iterator(pristine, ec)) {
        const std::string name = e.path().filename().string();
        if (name == kStamp || name == "registry.ini.lock") continue;
        fs::copy(e.path(), fs::path(dir) / name,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) break;
    }
    if (ec) {
        std::fprintf(stderr, "demo-install: cannot copy %s to %s: %s\n", pristine.c_str(), dir.c_str(),
                     ec.message().c_str());
        return false;
    }
    // The copy's registry names the copy as the install.
    return dk::DemoRegistry(dir);
}

}  // namespace tooltest
