// The data kit run over a folder that already holds files it did not write: a user's files and a
// player folder as netgame-check makes them (its mark, links into the install). The kit packs and
// removes only what it wrote itself; every other file and link stays as it was, and the archives
// are those of a run over an empty folder, on the first run and on a second run over the install.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "datakit/demo.h"
#include "demo_install.h"
#include "plat.h"
#include "test_files.h"
#include "player_folder.h"

namespace {

namespace fs = std::filesystem;

using datakit_test::Put;
using datakit_test::Read;

using datakit_test::Tree;

// The names of the regular files under dir that are not links.
std::set<std::string> FileNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
        if (e.symlink_status().type() == fs::file_type::regular)
            names.insert(e.path().lexically_relative(dir).generic_string());
    return names;
}

// A user's files: at the top, in a folder of their own, and in folders whose files the kit packs.
const std::map<std::string, std::string> kUserFiles = {
    {"notes.txt", "a user's notes"},
    {"mine/keep.dat", "kept in a folder of the user's"},
    {"sounds/mine.aud", "a sound of the user's, beside the kit's"},
    {"graphics/maps/own.zlm", "a map of the user's"},
};

TEST(DemoInstall, KeepsWhatItDidNotWriteAndPacksWhatItDid) {
    const std::string pristine = tooltest::PristineDemoInstall();  // the kit run over an empty folder
    ASSERT_FALSE(pristine.empty());
    const fs::path dir = fs::path(plat::TempDir()) / "demo-foreign";
    fs::remove_all(dir);
    for (const auto& [name, text] : kUserFiles) Put(dir / name, text);

    std::map<std::string, std::string> kept = Tree(dir);  // grows with the player folder below
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(dk::WriteDemo(dir.string()));

        for (const char* archive : {"data.muf", "sounds.muf", "maps.muf", "patches.muf"})
            EXPECT_TRUE(Read(dir / archive) == Read(fs::path(pristine) / archive))
                << archive << " differs from the archive of a run over an empty folder";
        const std::map<std::string, std::string> now = Tree(dir);
        for (const auto& [name, what] : kept) {
            const auto found = now.find(name);
            ASSERT_NE(found, now.end()) << name << " is gone";
            EXPECT_EQ(found->second, what) << name;
        }
        // Nothing else is left loose: the install's own files are those of an empty folder's run.
        std::set<std::string> own = FileNames(dir), expected = FileNames(pristine);
        for (const auto& [name, what] : kept) own.erase(name);
        expected.erase(".demo-install-stamp");
        EXPECT_EQ(own, expected);

        if (run == 1) {
            // netgame-check uses the install: its mark, and a player folder that links it and
            // every entry of the install (files and folders) and holds its own registry file.
            ASSERT_EQ(player_folder::WriteMark(dir, player_folder::kNetgameCheck), "");
            ASSERT_EQ(player_folder::Make(dir, 1, {&player_folder::kNetgameCheck}), "");
            ASSERT_TRUE(fs::is_symlink(dir / "p1" / "graphics"));
            ASSERT_TRUE(fs::is_symlink(dir / "p1" / "netgame-check-player"));
            for (const auto& [name, what] : Tree(dir))
                if (name == "netgame-check-player" || name.rfind("p1", 0) == 0) kept[name] = what;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
