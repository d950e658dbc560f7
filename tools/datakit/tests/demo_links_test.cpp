// The data kit run over a folder in which one of the paths it writes is a link to a file or a
// folder elsewhere, as a user may have left one: the kit writes its own file or folder in place of
// the link, never into what the link leads to, which stays as it was; the install is that of a run
// over an empty folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "datakit/demo.h"
#include "plat.h"
#include "test_files.h"

namespace {
// Its own namespace: in a unity build this test shares a batch with others of the same helpers.
namespace demo_links {

namespace fs = std::filesystem;

using datakit_test::Put;
using datakit_test::Read;

// A file's contents, short: its size and a hash.
std::string Summary(const fs::path& p) {
    const std::string text = Read(p);
    return std::to_string(text.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(text));
}

std::map<std::string, std::string> Tree(const fs::path& dir) {
    return datakit_test::Tree(dir, Summary);
}

// The regular files under dir that are not links, with their size and a hash of their contents
// (the registry file, which names its own install, by name alone).
std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        if (e.symlink_status().type() != fs::file_type::regular) continue;
        const std::string name = e.path().lexically_relative(dir).generic_string();
        files[name] = name.rfind("registry.ini", 0) == 0 ? "" : Summary(e.path());
    }
    return files;
}

enum class Link { kToFile, kToFolder, kHard };  // a symbolic link to a file or a folder, or a hard link

struct LinkCase {
    const char* path;  // relative to the install
    Link link;
    const char* what;
};

// An archive; a file under data/ that stays on disk and one that goes into data.muf; the registry
// file; a folder that stays (music/) and one whose files all go into an archive (sounds/). A hard
// link is the file elsewhere under a second name: the kit's file takes the name's place, and the
// file keeps its text.
// Two installs, each run once with all its links in place (no two links of one install share a
// path or the name of what they lead to): a kit run costs seconds, more under the sanitizers.
const std::vector<LinkCase> kInstalls[] = {
    {
        {"maps.muf", Link::kToFile, "an archive"},
        {"data/if_op.dat", Link::kToFile, "a settings file under data/"},
        {"data/if_t_eng.dat", Link::kToFile, "a file under data/ that the kit packs"},
        {"registry.ini", Link::kToFile, "the registry file"},
        {"music", Link::kToFolder, "a folder that stays"},
        {"sounds", Link::kToFolder, "a folder that the kit packs away"},
        {"sounds.muf", Link::kHard, "an archive, hard-linked"},
    },
    {
        {"data/if_op.dat", Link::kHard, "a settings file under data/, hard-linked"},
        {"music/track02.wav", Link::kHard, "a music track, hard-linked"},
        {"registry.ini", Link::kHard, "the registry file, hard-linked"},
    },
};

// One test an install: each is two kit runs, which under the sanitizers on a loaded machine take
// minutes.
class DemoInstall : public ::testing::TestWithParam<size_t> {};

TEST_P(DemoInstall, ReplacesALinkAtItsOwnPathAndLeavesWhatItLedTo) {
    // The kit run over an empty folder of this test's own: the shared pristine install may be
    // written anew by another test process while this one reads it.
    const std::string own = "demo-links-" + std::to_string(GetParam());
    const fs::path work = fs::path(plat::TempDir()) / own;
    const fs::path pristine = fs::path(plat::TempDir()) / (own + "-pristine");
    fs::remove_all(pristine);
    ASSERT_TRUE(dk::WriteDemo(pristine.string()));
    const std::map<std::string, std::string> expected = Files(pristine);
    fs::remove_all(pristine);
    {
        const std::vector<LinkCase>& install = kInstalls[GetParam()];
        fs::remove_all(work);
        const fs::path dir = work / "install";
        for (const LinkCase& c : install) {
            const fs::path elsewhere = work / "elsewhere" / fs::path(c.path).filename();
            if (c.link == Link::kToFolder) Put(elsewhere / "mine.txt", "the user's own");
            else Put(elsewhere, "the user's own");
            fs::create_directories((dir / c.path).parent_path());
            if (c.link == Link::kHard) fs::create_hard_link(elsewhere, dir / c.path);
            else fs::create_symlink(elsewhere, dir / c.path);
        }
        const std::map<std::string, std::string> outside = Tree(work / "elsewhere");

        ASSERT_TRUE(dk::WriteDemo(dir.string()));
        const std::map<std::string, std::string> after = Tree(work / "elsewhere");
        for (const LinkCase& c : install) {
            SCOPED_TRACE(std::string("a link at ") + c.path + ", " + c.what);
            const std::string name = fs::path(c.path).filename().string();
            for (const auto& [entry, summary] : outside)
                if (entry == name || entry.rfind(name + "/", 0) == 0) {
                    const auto it = after.find(entry);
                    EXPECT_TRUE(it != after.end() && it->second == summary) << "what the link led to was written";
                }
            EXPECT_FALSE(fs::is_symlink(dir / c.path)) << "the link is still there";
        }
        EXPECT_EQ(after, outside) << "nothing that a link led to was written";
        EXPECT_EQ(Files(dir), expected) << "the install differs from a run's over an empty folder";
    }
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(EachInstall, DemoInstall, ::testing::Range<size_t>(0, std::size(kInstalls)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return "install" + std::to_string(info.param); });

}  // namespace demo_links
}  // namespace
