// The harness's working directory and the real model files the data kit writes into it.
#include <filesystem>
#include <system_error>

#include "datakit/bmp.h"
#include "datakit/bytes.h"
#include "datakit/model_qkm.h"
#include "datakit/model_qmd.h"
#include "plat.h"
#include "common/muf.h"
#include "world_harness.h"
#include "world_harness_internal.h"

namespace fs = std::filesystem;

namespace {
// Stays empty until a directory is entered; WH_LeaveWorkDirectory returns at once while it is
// empty.
fs::path g_WorkDirectory;
// The current path from before entering, restored on leaving.
fs::path g_PreviousDirectory;

// The file of a game path inside the working directory (backslashes become directories).
fs::path FileOf(const std::string& gamePath) {
    // A copy so separators can be swapped: "models\\a.qkm" becomes "models/a.qkm" below the
    // working directory.
    std::string relative = gamePath;
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    const fs::path file = g_WorkDirectory / relative;
    // Parent folders are made here so the kit's writers can open the file; this overload throws if
    // it cannot make them.
    fs::create_directories(file.parent_path());
    return file;
}
}  // namespace

void WH_EnterWorkDirectory() {
    // Entering again first leaves any earlier directory, so the saved previous path is the one
    // from before the first entry.
    WH_LeaveWorkDirectory();
    g_WorkDirectory = fs::path(plat::TempDir()) / "world-harness";
    std::error_code ec;
    // The error_code overload keeps a missing folder from an earlier run from throwing.
    fs::remove_all(g_WorkDirectory, ec);
    fs::create_directories(g_WorkDirectory);
    // Saved before the switch so WH_LeaveWorkDirectory can go back.
    g_PreviousDirectory = fs::current_path();
    fs::current_path(g_WorkDirectory);
    g_MufReady = 1;
}

void WH_LeaveWorkDirectory() {
    if (g_WorkDirectory.empty())
        return;
    // MUF_CloseAll runs before the current path moves back and the tree is deleted.
    MUF_CloseAll();
    fs::current_path(g_PreviousDirectory);
    std::error_code ec;
    fs::remove_all(g_WorkDirectory, ec);
    // Cleared so a second leave returns early.
    g_WorkDirectory.clear();
}

void WH_WriteHumanoid(const std::string& gamePath) {
    dk::WriteQkm(FileOf(gamePath).string(), dk::QkmHumanoid());
}

void WH_WriteCube(const std::string& gamePath, float half, bool packed) {
    dk::WriteQmd(FileOf(gamePath).string(), dk::QmdCube(half, 1, packed));
}

bool WH_WriteDemoHandWeapon(const std::string& gamePath) {
    // The kit names a weapon by its file's name without the folder and ".qmd".
    const size_t slash = gamePath.find_last_of("\\/");
    // "weapons\\hand.qmd" gives "hand"; with no separator the whole path is kept.
    std::string name = gamePath.substr(slash == std::string::npos ? 0 : slash + 1);
    // Requiring more than four characters keeps a bare ".qmd" as it is.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qmd") == 0)
        name.resize(name.size() - 4);
    dk::QmdModel model;
    // Short-circuit: nothing is written when the kit has no model of that name, and false is
    // returned.
    return dk::DemoHandWeaponModel(name, &model) && dk::WriteQmd(FileOf(gamePath).string(), model);
}

void WH_WriteMachineBody(const std::string& gamePath) {
    dk::WriteQkm(FileOf(gamePath).string(), dk::QkmMachineBody());
}

void WH_WriteCharacterBody(const std::string& gamePath) {
    dk::WriteQkm(FileOf(gamePath).string(), dk::QkmCharacterBody());
}

void WH_WriteSkin(const std::string& gamePath) {
    // A 16 by 16 image, every pixel palette entry 1, coloured {200, 180, 160}.
    dk::Bmp8 skin(16, 16);
    skin.palette[1] = {200, 180, 160};
    for (uint8_t& p : skin.pixels)
        p = 1;
    dk::WriteBmp8(FileOf(gamePath).string(), skin);
}
